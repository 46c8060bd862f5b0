// One-bit raster graphics: the framebuffer, pixels, lines and shapes, bitmaps,
// scrolling, text in bitmap fonts and the frame waits.
//
// The framebuffer is `rows` x `row_bytes` bytes, row after row, row 0 at the
// top. Pixel (x, y) is bit 7 - (x mod 8) of byte y * row_bytes + x / 8: the
// most significant bit is the leftmost pixel. A set bit is white.
//
// Colour codes: 0 black, 1 white, 2 invert. Single pixels toggle for any other
// code; runs of pixels ignore it. A fill colour of 255 (-1) means no fill.
//
// Coordinates are 8-bit and drawing does not clip: a column at or beyond the
// width lands in a following row (the raw write `sp`), and nothing at or beyond
// the framebuffer's end is ever written.
#pragma once

#include <cstdint>

// The one active framebuffer, as every drawing operation and the presenter
// address it.
struct Display {
  uint8_t rows = 0;           // number of rows, the height in pixels
  uint8_t row_bytes = 0;      // bytes per row, the width in pixels / 8
  uint8_t* pixels = nullptr;  // first byte; null before the first successful begin
};
extern Display display;

// Makes the given block the active framebuffer. The mode is ignored.
void render_setup(uint8_t mode, uint8_t row_bytes, uint8_t rows, uint8_t* pixels);

// The raw pixel write: no test of x against the width, so x at or beyond the
// width marks a pixel of a following row; a byte past the end is dropped.
void sp(uint8_t x, uint8_t y, int8_t c);

// A plain record with operations. Its fields start zeroed (for the global
// `TV` by constant initialisation: no constructor runs at start-up).
class TVout {
 public:
  uint8_t* buffer = nullptr;      // the framebuffer this object allocated in begin
  uint8_t cursor_x = 0;           // text cursor column, pixels
  uint8_t cursor_y = 0;           // text cursor row, pixels
  const uint8_t* font = nullptr;  // selected font; null until one is selected

  // Framebuffer. begin returns 0 on success, 1 for a width below 8, 4 when
  // the allocation fails.
  uint8_t begin(uint8_t mode);
  uint8_t begin(uint8_t mode, uint8_t x, uint8_t y);
  void end();
  void fill(uint8_t color);
  uint16_t hres();
  uint8_t vres();
  char char_line();
  void set_pixel(uint8_t x, uint8_t y, int8_t c);
  uint8_t get_pixel(uint8_t x, uint8_t y);

  // Frame waits: each presents exactly one frame and samples one key.
  void delay(uint32_t ms);
  void delay_frame(uint32_t frames);

  // What a video device would need; here they do nothing, wait a frame, or
  // answer 0. The tones sound only where the host has a sound device.
  uint32_t millis();
  void force_vscale(int8_t sfactor);
  void force_outstart(uint8_t time);
  void force_linestart(uint8_t line);
  void set_vbi_hook(void (*func)());
  void set_hbi_hook(void (*func)());
  void tone(uint32_t frequency);
  void tone(uint32_t frequency, uint32_t duration_ms);
  void noTone();

  // Lines and shapes.
  void draw_line(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, int8_t c);
  void draw_row(uint8_t line, uint16_t x0, uint16_t x1, uint8_t c);
  void draw_column(uint8_t row, uint16_t y0, uint16_t y1, uint8_t c);
  void draw_rect(uint8_t x0, uint8_t y0, uint8_t w, uint8_t h, int8_t c, int8_t fc = -1);
  void draw_circle(uint8_t x0, uint8_t y0, uint8_t radius, int8_t c, int8_t fc = -1);

  // Bitmaps and scrolling. A width or height of 0 is read from the stream.
  void bitmap(uint8_t x,
              uint8_t y,
              const unsigned char* bmp,
              uint16_t i = 0,
              uint8_t width = 0,
              uint8_t lines = 0);
  void shift(uint8_t distance, uint8_t direction);

  // Text.
  void select_font(const unsigned char* f);
  void set_cursor(uint8_t x, uint8_t y);
  void print_char(uint8_t x, uint8_t y, unsigned char c);
  void inc_txtline();

  void write(uint8_t c);
  // An int code is taken as its low 8 bits; this form also keeps write(0)
  // from being read as a null string.
  void write(int c) { write(static_cast<uint8_t>(c)); }
  void write(const char* str);
  void write(const uint8_t* buffer, uint8_t size);

  // int, long and their unsigned forms count as 32-bit values, whatever the
  // platform's long is. A char prints as itself by default (base 0 writes the
  // character whose code is the value).
  void print(const char* str);
  void print(char c, int base = 0);
  void print(unsigned char b, int base = 10);
  void print(int n, int base = 10);
  void print(unsigned int n, int base = 10);
  void print(long n, int base = 10);
  void print(unsigned long n, int base = 10);
  void print(double n, int digits = 2);

  void print(uint8_t x, uint8_t y, const char* str);
  void print(uint8_t x, uint8_t y, char c, int base = 0);
  void print(uint8_t x, uint8_t y, unsigned char b, int base = 10);
  void print(uint8_t x, uint8_t y, int n, int base = 10);
  void print(uint8_t x, uint8_t y, unsigned int n, int base = 10);
  void print(uint8_t x, uint8_t y, long n, int base = 10);
  void print(uint8_t x, uint8_t y, unsigned long n, int base = 10);
  void print(uint8_t x, uint8_t y, double n, int digits = 2);

  void println();
  void println(const char* str);
  void println(char c, int base = 0);
  void println(unsigned char b, int base = 10);
  void println(int n, int base = 10);
  void println(unsigned int n, int base = 10);
  void println(long n, int base = 10);
  void println(unsigned long n, int base = 10);
  void println(double n, int digits = 2);

  void println(uint8_t x, uint8_t y, const char* str);
  void println(uint8_t x, uint8_t y, char c, int base = 0);
  void println(uint8_t x, uint8_t y, unsigned char b, int base = 10);
  void println(uint8_t x, uint8_t y, int n, int base = 10);
  void println(uint8_t x, uint8_t y, unsigned int n, int base = 10);
  void println(uint8_t x, uint8_t y, long n, int base = 10);
  void println(uint8_t x, uint8_t y, unsigned long n, int base = 10);
  void println(uint8_t x, uint8_t y, double n, int digits = 2);

  void printPGM(const char* str);
  void printPGM(uint8_t x, uint8_t y, const char* str);

  void printNumber(uint32_t n, uint8_t base);
  void printFloat(double number, uint8_t digits);
};

extern TVout TV;
