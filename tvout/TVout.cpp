#include "tvout/TVout.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/Host.h"

constinit Display display;
constinit TVout TV;

namespace {

constexpr uint32_t kFrameMs = 15;

std::size_t framebufferSize() {
  return static_cast<std::size_t>(display.rows) * display.row_bytes;
}

}  // namespace

void render_setup(uint8_t, uint8_t row_bytes, uint8_t rows, uint8_t* pixels) {
  display.pixels = pixels;
  display.row_bytes = row_bytes;
  display.rows = rows;
}

void sp(uint8_t x, uint8_t y, int8_t c) {
  std::size_t index = static_cast<std::size_t>(y) * display.row_bytes + x / 8;
  if (display.pixels == nullptr || index >= framebufferSize()) {
    return;
  }
  uint8_t mask = static_cast<uint8_t>(0x80 >> (x % 8));
  if (c == 1) {
    display.pixels[index] |= mask;
  } else if (c == 0) {
    display.pixels[index] &= static_cast<uint8_t>(~mask);
  } else {
    display.pixels[index] ^= mask;
  }
}

uint8_t TVout::begin(uint8_t mode) {
  return begin(mode, static_cast<uint8_t>(viewWidth), static_cast<uint8_t>(viewHeight));
}

uint8_t TVout::begin(uint8_t mode, uint8_t x, uint8_t y) {
  if (x < 8) {
    return 1;
  }
  uint8_t rowBytes = x / 8;
  uint8_t* earlier = buffer;
  buffer = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(rowBytes) * y));
  if (buffer == nullptr) {
    return 4;
  }
  cursor_x = 0;
  cursor_y = 0;
  render_setup(mode, rowBytes, y, buffer);
  fill(0);
  // The fresh block replaces this object's earlier one everywhere, so the
  // earlier one is released rather than leaked.
  std::free(earlier);
  return 0;
}

void TVout::end() {
  // Detach the record from the block being released, so that pixel operations
  // and frame waits afterwards find no framebuffer instead of freed memory.
  if (buffer != nullptr && display.pixels == buffer) {
    display = Display{};
  }
  std::free(buffer);
  buffer = nullptr;
}

void TVout::fill(uint8_t color) {
  uint8_t* pixels = display.pixels;
  std::size_t size = pixels == nullptr ? 0 : framebufferSize();
  switch (color) {
    case 0:
      cursor_x = 0;
      cursor_y = 0;
      if (size > 0) {
        std::memset(pixels, 0x00, size);
      }
      break;
    case 1:
      cursor_x = 0;
      cursor_y = 0;
      if (size > 0) {
        std::memset(pixels, 0xFF, size);
      }
      break;
    case 2:
      for (std::size_t i = 0; i < size; ++i) {
        pixels[i] = static_cast<uint8_t>(~pixels[i]);
      }
      break;
    default:
      break;
  }
}

uint16_t TVout::hres() {
  return static_cast<uint16_t>(display.row_bytes * 8);
}

uint8_t TVout::vres() {
  return display.rows;
}

char TVout::char_line() {
  return 0;
}

void TVout::set_pixel(uint8_t x, uint8_t y, int8_t c) {
  if (x < display.row_bytes * 8 && y < display.rows) {
    sp(x, y, c);
  }
}

uint8_t TVout::get_pixel(uint8_t x, uint8_t y) {
  if (display.pixels == nullptr || x >= display.row_bytes * 8 || y >= display.rows) {
    return 0;
  }
  return (display.pixels[y * display.row_bytes + x / 8] >> (7 - x % 8)) & 1;
}

void TVout::delay(uint32_t ms) {
  TVrefresh();
  TVsleep(ms * 1000u);  // wraps modulo 2^32, as an unsigned product does
}

void TVout::delay_frame(uint32_t frames) {
  TV.delay(frames * kFrameMs);
}

uint32_t TVout::millis() {
  return 0;
}

void TVout::force_vscale(int8_t) {
  delay_frame(1);
}

void TVout::force_outstart(uint8_t) {
  delay_frame(1);
}

void TVout::force_linestart(uint8_t) {
  delay_frame(1);
}

void TVout::set_vbi_hook(void (*)()) {}

void TVout::set_hbi_hook(void (*)()) {}

void TVout::tone(uint32_t frequency) {
  tone(frequency, 0);
}

// The host plays them with --sound; otherwise they are silent.
void TVout::tone(uint32_t frequency, uint32_t duration_ms) {
  TVtone(frequency, duration_ms);
}

void TVout::noTone() {
  TVnoTone();
}

// ---- Lines and shapes; bitmaps and scrolling ----

namespace {

// Applies a run colour to the masked bits of one byte: 1 sets, 0 clears,
// 2 toggles. Callers have already dropped every other colour.
inline void paint(uint8_t& byte, uint8_t mask, uint8_t c) {
  if (c == 1) {
    byte |= mask;
  } else if (c == 0) {
    byte &= static_cast<uint8_t>(~mask);
  } else {
    byte ^= mask;
  }
}

}  // namespace

void TVout::draw_line(uint8_t x0, uint8_t y0, uint8_t x1, uint8_t y1, int8_t c) {
  // Strict tests: an end one column past the right edge or one row below the
  // bottom is still drawn (through sp it wraps or falls off).
  const int width = display.row_bytes * 8;
  if (x0 > width || y0 > display.rows || x1 > width || y1 > display.rows) {
    return;
  }
  if (x0 == x1) {
    draw_column(x0, y0, y1, static_cast<uint8_t>(c));
    return;
  }
  if (y0 == y1) {
    draw_row(y0, x0, x1, static_cast<uint8_t>(c));
    return;
  }
  int dx = x1 > x0 ? x1 - x0 : x0 - x1;
  int dy = y1 > y0 ? y1 - y0 : y0 - y1;
  const int sx = x1 > x0 ? 1 : -1;
  const int sy = y1 > y0 ? 1 : -1;
  const bool steep = dy > dx;
  if (steep) {
    std::swap(dx, dy);
  }
  int e = 2 * dy - dx;
  int x = x0, y = y0;
  for (int step = 0; step <= dx; ++step) {
    sp(static_cast<uint8_t>(x), static_cast<uint8_t>(y), c);
    if (e >= 0) {
      if (steep) {
        x += sx;
      } else {
        y += sy;
      }
      e -= 2 * dx;
    }
    if (steep) {
      y += sy;
    } else {
      x += sx;
    }
    e += 2 * dy;
  }
}

void TVout::draw_row(uint8_t line, uint16_t x0, uint16_t x1, uint8_t c) {
  if (x0 == x1) {
    set_pixel(static_cast<uint8_t>(x0), line, static_cast<int8_t>(c));
    return;
  }
  if (x0 > x1) {
    // The larger end keeps only its low 8 bits: this is how a left end that
    // wrapped below 0 becomes a column near the right edge.
    const uint16_t larger = x0;
    x0 = x1;
    x1 = larger & 0xFF;
  }
  if (c > 2 || buffer == nullptr || buffer != display.pixels) {
    return;
  }
  // The run covers x0 up to but not including x1.
  uint8_t left = static_cast<uint8_t>(0xFF >> (x0 % 8));
  uint8_t right = static_cast<uint8_t>(~(0xFF >> (x1 % 8)));
  const uint16_t rowStart = static_cast<uint16_t>(line * display.row_bytes);
  const uint16_t first = static_cast<uint16_t>(rowStart + x0 / 8);
  const uint16_t last = static_cast<uint16_t>(rowStart + x1 / 8);
  if (first == last) {
    left &= right;
    right = 0;
  }
  const std::size_t size = framebufferSize();
  if (first < size) {
    paint(buffer[first], left, c);
  }
  // Whole bytes strictly between the two ends; none at or past the end.
  const std::size_t from = static_cast<std::size_t>(first) + 1;
  const std::size_t to = std::min<std::size_t>(last, size);
  if (from < to) {
    if (c == 2) {
      // A local pointer: stores through a byte pointer could otherwise alias
      // the member and force it to be reloaded on every byte.
      uint8_t* const pixels = buffer;
      for (std::size_t k = from; k < to; ++k) {
        pixels[k] = static_cast<uint8_t>(~pixels[k]);
      }
    } else {
      std::memset(buffer + from, c == 1 ? 0xFF : 0x00, to - from);
    }
  }
  if (first != last && last < size) {
    paint(buffer[last], right, c);
  }
}

void TVout::draw_column(uint8_t row, uint16_t y0, uint16_t y1, uint8_t c) {
  if (y0 == y1) {
    set_pixel(row, static_cast<uint8_t>(y0), static_cast<int8_t>(c));
    return;
  }
  if (y1 < y0) {
    const uint16_t larger = y0;
    y0 = y1;
    y1 = larger & 0xFF;
  }
  if (c > 2 || buffer == nullptr || buffer != display.pixels) {
    return;
  }
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (row % 8));
  const std::size_t size = framebufferSize();
  std::size_t index = static_cast<std::size_t>(y0) * display.row_bytes + row / 8;
  // A 32-bit counter, so an end of 65535 ends after that row; once the index
  // is past the framebuffer every later row is too.
  for (uint32_t y = y0; y <= y1 && index < size; ++y, index += display.row_bytes) {
    paint(buffer[index], mask, c);
  }
}

void TVout::draw_rect(uint8_t x, uint8_t y, uint8_t w, uint8_t h, int8_t c, int8_t fc) {
  if (fc != -1) {
    // The end y + h is not wrapped; the row counter is 8 bits, so the fill
    // stops after row 255 rather than count for ever.
    const unsigned end = std::min(static_cast<unsigned>(y) + h, 256u);
    const uint16_t right = static_cast<uint16_t>(x + w);
    for (unsigned i = y; i < end; ++i) {
      draw_row(static_cast<uint8_t>(i), x, right, static_cast<uint8_t>(fc));
    }
  }
  const uint8_t x1 = static_cast<uint8_t>(x + w);
  const uint8_t y1 = static_cast<uint8_t>(y + h);
  draw_line(x, y, x1, y, c);
  draw_line(x, y, x, y1, c);
  draw_line(x1, y, x1, y1, c);
  draw_line(x, y1, x1, y1, c);
}

void TVout::draw_circle(uint8_t x0, uint8_t y0, uint8_t radius, int8_t c, int8_t fc) {
  // Points wrap at 8 bits; run ends are full integers passed on as 16 bits,
  // so a left end below 0 is swapped into a column past the right edge.
  auto point = [c](int x, int y) { sp(static_cast<uint8_t>(x), static_cast<uint8_t>(y), c); };
  auto run = [this, fc](int y, int from, int to) {
    draw_row(static_cast<uint8_t>(y), static_cast<uint16_t>(from), static_cast<uint16_t>(to),
             static_cast<uint8_t>(fc));
  };
  const bool filled = fc != -1;
  const int r = radius;
  int f = 1 - r;
  int a = 1;
  int b = -2 * r;
  int u = 0;
  int v = r;
  int pv = r;

  if (filled) {
    run(y0, x0 - r, x0 + r);
  }
  point(x0, y0 + r);
  point(x0, y0 - r);
  point(x0 + r, y0);
  point(x0 - r, y0);

  while (u < v) {
    if (f >= 0) {
      --v;
      b += 2;
      f += b;
    }
    ++u;
    a += 2;
    f += a;
    if (filled) {
      // Rows y0 +- v only when v has just moved, and y0 +- u unless the two
      // pairs are the same rows; near the diagonal a row can still be filled
      // twice, which colour 2 shows.
      if (v != pv) {
        run(y0 + v, x0 - u, x0 + u);
        run(y0 - v, x0 - u, x0 + u);
      }
      if (u != v) {
        run(y0 + u, x0 - v, x0 + v);
        run(y0 - u, x0 - v, x0 + v);
      }
      pv = v;
    }
    point(x0 + u, y0 + v);
    point(x0 - u, y0 + v);
    point(x0 + u, y0 - v);
    point(x0 - u, y0 - v);
    point(x0 + v, y0 + u);
    point(x0 - v, y0 + u);
    point(x0 + v, y0 - u);
    point(x0 - v, y0 - u);
  }
}

void TVout::bitmap(uint8_t x,
                   uint8_t y,
                   const unsigned char* bmp,
                   uint16_t i,
                   uint8_t width,
                   uint8_t lines) {
  // bitmap writes through our own block with display's geometry; the two only
  // describe the same memory while display refers to that block.
  if (buffer == nullptr || buffer != display.pixels) {
    return;
  }
  if (width == 0) {
    width = bmp[i++];
  }
  if (lines == 0) {
    lines = bmp[i++];
  }
  // A width of 0 from the stream is one full byte a row.
  const uint8_t rowBytes = width == 0 ? 1 : static_cast<uint8_t>((width + 7) / 8);
  const uint8_t last = width % 8 == 0 ? 8 : width % 8;
  const uint8_t xs = x % 8;
  const uint8_t e = xs + last;  // end of the picture, counted in bits from byte d
  const std::size_t size = framebufferSize();
  const uint8_t keepLeft = static_cast<uint8_t>(0xFF00 >> xs);  // the xs pixels left of x
  const uint8_t keepRight = e >= 8 ? 0 : static_cast<uint8_t>(0xFF >> e);

  for (uint8_t l = 0; l < lines; ++l, i = static_cast<uint16_t>(i + rowBytes)) {
    const std::size_t d = (static_cast<std::size_t>(y) + l) * display.row_bytes + x / 8;
    if (d >= size) {
      break;  // this row and every later one lie past the end
    }
    uint8_t* out = buffer + d;
    const std::size_t room = size - d;  // bytes from d to the end of the framebuffer
    // Stream byte k of the row; the offset wraps at 16 bits. Destination
    // byte k takes the low bits of stream byte k - 1 and the high bits of k.
    auto in = [&](int k) { return static_cast<uint8_t>(bmp[static_cast<uint16_t>(i + k)]); };
    auto aligned = [xs](uint8_t previous, uint8_t current) {
      return static_cast<uint8_t>(static_cast<uint8_t>(previous << (8 - xs)) | (current >> xs));
    };
    const int n = rowBytes;
    const int inside = room < rowBytes ? static_cast<int>(room) : n;

    if (n == 1) {
      out[0] = static_cast<uint8_t>((out[0] & (keepLeft | keepRight)) | (in(0) >> xs));
    } else {
      out[0] = static_cast<uint8_t>((out[0] & keepLeft) | (in(0) >> xs));
      const int middleEnd = inside < n - 1 ? inside : n - 1;
      if (i + n <= 0x10000) {  // the common case: the row's bytes do not wrap
        const unsigned char* src = bmp + i;
        for (int k = 1; k < middleEnd; ++k) {
          out[k] = aligned(src[k - 1], src[k]);
        }
      } else {
        for (int k = 1; k < middleEnd; ++k) {
          out[k] = aligned(in(k - 1), in(k));
        }
      }
      if (inside == n) {
        out[n - 1] = static_cast<uint8_t>(aligned(in(n - 2), in(n - 1)) | (out[n - 1] & keepRight));
      }
    }
    // The spill byte: the picture's last pixels past its last byte (when
    // e > 8), and any spare bits that land there.
    if (xs != 0 && static_cast<std::size_t>(n) < room) {
      uint8_t value = out[n];
      if (e > 8) {
        value &= static_cast<uint8_t>(0xFF >> (e - 8));
      }
      out[n] = static_cast<uint8_t>(value | static_cast<uint8_t>(in(n - 1) << (8 - xs)));
    }
  }
}

void TVout::shift(uint8_t distance, uint8_t direction) {
  // In place, in one pass: every byte that moves is read before anything is
  // written over it, and each source is cleared as it is left, which is what
  // blackens the vacated area. Distances beyond half the framebuffer leave the
  // bytes that are neither source nor destination as they were; left and
  // right never cross from one row into another, so a distance of a whole row
  // or more changes nothing.
  uint8_t* pixels = display.pixels;
  if (pixels == nullptr) {
    return;
  }
  const int rowBytes = display.row_bytes;
  const int size = static_cast<int>(framebufferSize());
  const int q = distance / 8;
  const int s = distance % 8;
  switch (direction) {
    case 0: {  // up, by rows
      const int step = distance * rowBytes;
      for (int j = step; j < size; ++j) {
        pixels[j - step] = pixels[j];
        pixels[j] = 0;
      }
      break;
    }
    case 1: {  // down, by rows
      const int step = distance * rowBytes;
      for (int j = size - step - 1; j >= 0; --j) {
        pixels[j + step] = pixels[j];
        pixels[j] = 0;
      }
      break;
    }
    case 2:  // left, by pixels
      for (uint8_t* row = pixels; row < pixels + size; row += rowBytes) {
        for (int k = 0; k + q < rowBytes; ++k) {
          uint8_t value = static_cast<uint8_t>(row[k + q] << s);
          if (k + q + 1 < rowBytes) {
            value |= static_cast<uint8_t>(row[k + q + 1] >> (8 - s));
          }
          row[k + q] = 0;
          row[k] = value;
        }
      }
      break;
    case 3:  // right, by pixels
      for (uint8_t* row = pixels; row < pixels + size; row += rowBytes) {
        for (int k = rowBytes - 1; k >= q; --k) {
          uint8_t value = static_cast<uint8_t>(row[k - q] >> s);
          if (k - q - 1 >= 0) {
            value |= static_cast<uint8_t>(row[k - q - 1] << (8 - s));
          }
          row[k - q] = 0;
          row[k] = value;
        }
      }
      break;
    default:
      break;
  }
}
