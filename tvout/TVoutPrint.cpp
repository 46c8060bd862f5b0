// Text output: characters of the selected bitmap font at a text cursor, the
// line advance and scroll, and integers and floating-point numbers written as
// characters.
//
// The font header (width, height, first code) is read again for every
// character, so selecting a font is a single pointer store and fonts can be
// mixed on one line. Every character, minus signs and digits included, goes
// through write() of one character and so obeys the wrap rule.
#include <cmath>
#include <cstddef>

#include "assets/font4x6.h"
#include "assets/font6x8.h"
#include "assets/font8x8.h"
#include "assets/font8x8ext.h"
#include "tvout/TVout.h"

namespace {

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kShiftOut = 14;  // ignored, like code 0
constexpr uint8_t kSpace = 32;
constexpr uint8_t kMinus = '-';

// Zero rows for a blank cell: glyph rows are one byte, and a cell has at most
// 255 rows.
const unsigned char kBlankRows[255] = {};

// The number of glyphs of a built-in font, from its array length; 256 (every
// code) for a caller's own font, which is trusted to cover what it is given.
unsigned glyphCount(const unsigned char* font) {
  struct Known {
    const unsigned char* data;
    std::size_t length;
  };
  static const Known kBuiltIn[] = {{font4x6, sizeof font4x6},
                                   {font6x8, sizeof font6x8},
                                   {font8x8, sizeof font8x8},
                                   {font8x8ext, sizeof font8x8ext}};
  for (const Known& k : kBuiltIn) {
    if (k.data == font) {
      return static_cast<unsigned>((k.length - 3) / font[1]);
    }
  }
  return 256;
}

}  // namespace

void TVout::select_font(const unsigned char* f) {
  font = f;
}

void TVout::set_cursor(uint8_t x, uint8_t y) {
  cursor_x = x;
  cursor_y = y;
}

void TVout::print_char(uint8_t x, uint8_t y, unsigned char c) {
  if (font == nullptr) {
    return;
  }
  const uint8_t w = font[0], h = font[1], first = font[2];
  // A width or height of 0 would make bitmap read sizes from the glyph data.
  if (w == 0 || h == 0 || y >= display.rows) {
    return;
  }
  // Only the cell's rows that lie on the screen are drawn, so a cell near the
  // bottom never spills its lower rows into memory bitmap would otherwise
  // address; columns past the right edge spill into the next row as bitmap
  // does for any picture.
  uint8_t lines = h;
  if (y + h > display.rows) {
    lines = static_cast<uint8_t>(display.rows - y);
  }
  const uint8_t index = static_cast<uint8_t>(c - first);
  if (index >= glyphCount(font)) {
    // No glyph for this code: a blank cell, without reading past the array.
    bitmap(x, y, kBlankRows, 0, w, lines);
    return;
  }
  const uint16_t offset = static_cast<uint16_t>(3 + index * h);
  bitmap(x, y, font, offset, w, lines);
}

void TVout::inc_txtline() {
  if (font == nullptr) {
    return;
  }
  const uint8_t h = font[1];
  if (int{cursor_y} >= int{display.rows} - int{h}) {
    // On the last text line: scroll instead, leaving a black line to write on.
    shift(h, 0);
  } else {
    cursor_y = static_cast<uint8_t>(cursor_y + h);
  }
}

void TVout::write(uint8_t c) {
  if (font == nullptr) {
    return;
  }
  const uint8_t w = font[0];
  switch (c) {
    case 0:
    case kShiftOut:
      return;
    case kBackspace:
      cursor_x = static_cast<uint8_t>(cursor_x - w);
      print_char(cursor_x, cursor_y, kSpace);
      return;
    case kLineFeed:
      cursor_x = 0;
      inc_txtline();
      return;
    case kCarriageReturn:
      cursor_x = 0;
      return;
    default:
      break;
  }
  // Wrap before drawing, so a text that ends at the right edge does not
  // scroll the screen until something more is written.
  if (int{cursor_x} >= 8 * int{display.row_bytes} - int{w}) {
    cursor_x = 0;
    inc_txtline();
  }
  print_char(cursor_x, cursor_y, c);
  cursor_x = static_cast<uint8_t>(cursor_x + w);
}

void TVout::write(const char* str) {
  if (str == nullptr) {
    return;
  }
  for (; *str != '\0'; ++str) {
    write(static_cast<uint8_t>(*str));
  }
}

void TVout::write(const uint8_t* buffer, uint8_t size) {
  for (uint8_t i = 0; i < size; ++i) {
    write(buffer[i]);
  }
}

// ---- Numbers ----
//
// The interface's int and long are 32-bit whatever the platform's long is: a
// wider argument counts by its low 32 bits.

void TVout::printNumber(uint32_t n, uint8_t base) {
  // Bases 0 and 1 have no digits; base 10 is the useful reading of them.
  if (base < 2) {
    base = 10;
  }
  if (n == 0) {
    write('0');
    return;
  }
  uint8_t digits[32];  // a 32-bit value has at most 32 digits, in base 2
  int count = 0;
  while (n != 0) {
    digits[count++] = static_cast<uint8_t>(n % base);
    n /= base;
  }
  while (count > 0) {
    const uint8_t d = digits[--count];
    // 0-9, then A-Z from 10 to 35; beyond that the codes simply run on.
    write(static_cast<uint8_t>(d < 10 ? '0' + d : 'A' - 10 + d));
  }
}

void TVout::print(unsigned long n, int base) {
  const uint32_t value = static_cast<uint32_t>(n);
  if (base == 0) {
    write(static_cast<uint8_t>(value));
  } else {
    printNumber(value, static_cast<uint8_t>(base));
  }
}

void TVout::print(long n, int base) {
  const int32_t value = static_cast<int32_t>(n);
  if (base == 0) {
    write(static_cast<uint8_t>(value));
  } else if (base == 10) {
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
      write(kMinus);
      // Two's complement negation: the most negative value comes out right
      // as an unsigned magnitude.
      magnitude = 0u - magnitude;
    }
    printNumber(magnitude, 10);
  } else {
    // Other bases show the bits: a negative value as its two's complement.
    printNumber(static_cast<uint32_t>(value), static_cast<uint8_t>(base));
  }
}

void TVout::print(char c, int base) {
  print(static_cast<long>(static_cast<int8_t>(c)), base);
}

void TVout::print(unsigned char b, int base) {
  print(static_cast<unsigned long>(b), base);
}

void TVout::print(int n, int base) {
  print(static_cast<long>(n), base);
}

void TVout::print(unsigned int n, int base) {
  print(static_cast<unsigned long>(n), base);
}

void TVout::printFloat(double number, uint8_t digits) {
  if (std::isnan(number)) {
    write("nan");
    return;
  }
  if (number < 0.0) {  // negative zero is not below zero and prints unsigned
    write(kMinus);
    number = -number;
  }
  if (std::isinf(number)) {
    write("inf");
    return;
  }
  double rounding = 0.5;
  for (uint8_t i = 0; i < digits; ++i) {
    rounding /= 10.0;
  }
  number += rounding;
  // The integer part must fit 32 bits; larger values have no exact form here.
  if (number >= 4294967296.0) {
    write("ovf");
    return;
  }
  const uint32_t integer = static_cast<uint32_t>(number);
  double remainder = number - integer;
  print(static_cast<unsigned long>(integer), 10);
  if (digits > 0) {
    write(".");
  }
  // The decimals are truncated: the rounding above was applied once.
  for (uint8_t i = 0; i < digits; ++i) {
    remainder *= 10.0;
    const int32_t digit = static_cast<int32_t>(remainder);
    print(static_cast<int>(digit), 10);
    remainder -= digit;
  }
}

void TVout::print(double n, int digits) {
  printFloat(n, static_cast<uint8_t>(digits));
}

void TVout::print(const char* str) {
  write(str);
}

// ---- Line ends and the positioned forms ----

void TVout::println() {
  write(kCarriageReturn);
  write(kLineFeed);
}

void TVout::println(const char* str) {
  print(str);
  println();
}

void TVout::println(char c, int base) {
  print(c, base);
  println();
}

void TVout::println(unsigned char b, int base) {
  print(b, base);
  println();
}

void TVout::println(int n, int base) {
  print(n, base);
  println();
}

void TVout::println(unsigned int n, int base) {
  print(n, base);
  println();
}

void TVout::println(long n, int base) {
  print(n, base);
  println();
}

void TVout::println(unsigned long n, int base) {
  print(n, base);
  println();
}

void TVout::println(double n, int digits) {
  print(n, digits);
  println();
}

void TVout::print(uint8_t x, uint8_t y, const char* str) {
  set_cursor(x, y);
  print(str);
}

void TVout::print(uint8_t x, uint8_t y, char c, int base) {
  set_cursor(x, y);
  print(c, base);
}

void TVout::print(uint8_t x, uint8_t y, unsigned char b, int base) {
  set_cursor(x, y);
  print(b, base);
}

void TVout::print(uint8_t x, uint8_t y, int n, int base) {
  set_cursor(x, y);
  print(n, base);
}

void TVout::print(uint8_t x, uint8_t y, unsigned int n, int base) {
  set_cursor(x, y);
  print(n, base);
}

void TVout::print(uint8_t x, uint8_t y, long n, int base) {
  set_cursor(x, y);
  print(n, base);
}

void TVout::print(uint8_t x, uint8_t y, unsigned long n, int base) {
  set_cursor(x, y);
  print(n, base);
}

void TVout::print(uint8_t x, uint8_t y, double n, int digits) {
  set_cursor(x, y);
  print(n, digits);
}

void TVout::println(uint8_t x, uint8_t y, const char* str) {
  print(x, y, str);
  println();
}

void TVout::println(uint8_t x, uint8_t y, char c, int base) {
  print(x, y, c, base);
  println();
}

void TVout::println(uint8_t x, uint8_t y, unsigned char b, int base) {
  print(x, y, b, base);
  println();
}

void TVout::println(uint8_t x, uint8_t y, int n, int base) {
  print(x, y, n, base);
  println();
}

void TVout::println(uint8_t x, uint8_t y, unsigned int n, int base) {
  print(x, y, n, base);
  println();
}

void TVout::println(uint8_t x, uint8_t y, long n, int base) {
  print(x, y, n, base);
  println();
}

void TVout::println(uint8_t x, uint8_t y, unsigned long n, int base) {
  print(x, y, n, base);
  println();
}

void TVout::println(uint8_t x, uint8_t y, double n, int digits) {
  print(x, y, n, digits);
  println();
}

void TVout::printPGM(const char* str) {
  print(str);
}

void TVout::printPGM(uint8_t x, uint8_t y, const char* str) {
  print(x, y, str);
}
