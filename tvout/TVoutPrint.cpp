// Text output (to be filled in).
#include "tvout/TVout.h"

void TVout::select_font(const unsigned char* f) {
  font = f;
}
void TVout::set_cursor(uint8_t x, uint8_t y) {
  cursor_x = x;
  cursor_y = y;
}
void TVout::print_char(uint8_t, uint8_t, unsigned char) {}
void TVout::inc_txtline() {}
void TVout::write(uint8_t) {}
void TVout::write(const char*) {}
void TVout::write(const uint8_t*, uint8_t) {}
void TVout::print(const char*) {}
void TVout::print(char, int) {}
void TVout::print(unsigned char, int) {}
void TVout::print(int, int) {}
void TVout::print(unsigned int, int) {}
void TVout::print(long, int) {}
void TVout::print(unsigned long, int) {}
void TVout::print(double, int) {}
void TVout::print(uint8_t, uint8_t, const char*) {}
void TVout::print(uint8_t, uint8_t, char, int) {}
void TVout::print(uint8_t, uint8_t, unsigned char, int) {}
void TVout::print(uint8_t, uint8_t, int, int) {}
void TVout::print(uint8_t, uint8_t, unsigned int, int) {}
void TVout::print(uint8_t, uint8_t, long, int) {}
void TVout::print(uint8_t, uint8_t, unsigned long, int) {}
void TVout::print(uint8_t, uint8_t, double, int) {}
void TVout::println() {}
void TVout::println(const char*) {}
void TVout::println(char, int) {}
void TVout::println(unsigned char, int) {}
void TVout::println(int, int) {}
void TVout::println(unsigned int, int) {}
void TVout::println(long, int) {}
void TVout::println(unsigned long, int) {}
void TVout::println(double, int) {}
void TVout::println(uint8_t, uint8_t, const char*) {}
void TVout::println(uint8_t, uint8_t, char, int) {}
void TVout::println(uint8_t, uint8_t, unsigned char, int) {}
void TVout::println(uint8_t, uint8_t, int, int) {}
void TVout::println(uint8_t, uint8_t, unsigned int, int) {}
void TVout::println(uint8_t, uint8_t, long, int) {}
void TVout::println(uint8_t, uint8_t, unsigned long, int) {}
void TVout::println(uint8_t, uint8_t, double, int) {}
void TVout::printPGM(const char*) {}
void TVout::printPGM(uint8_t, uint8_t, const char*) {}
void TVout::printNumber(uint32_t, uint8_t) {}
void TVout::printFloat(double, uint8_t) {}
