// Extreme arguments for every drawing operation. Nothing here checks pixels:
// these runs are for the sanitizer build, which fails on any read or write
// outside the framebuffer or a stream, and for termination. Every stream is a
// vector exactly as long as its sizes describe, so an overrun is caught.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Picture.h"
#include "tvout/Overlay.h"
#include "tvout/TVout.h"

namespace {

using Bytes = std::vector<unsigned char>;

const int8_t kColours[] = {0, 1, 2, 3, -1, -128};  // -1 is 255
const uint8_t kEdges[] = {0, 1, 7, 8, 95, 96, 97, 127, 128, 129, 200, 254, 255};
const uint16_t kRunEnds[] = {0, 1, 7, 8, 127, 128, 129, 255, 256, 1000, 65534, 65535};

// The framebuffer sizes to run over: the game's, the smallest, the largest.
struct Geometry {
  uint8_t width, height;
};
const Geometry kGeometries[] = {{128, 96}, {8, 1}, {255, 255}};

void begin(const Geometry& g) {
  TV.end();
  ASSERT_EQ(TV.begin(1, g.width, g.height), 0);
}

int bytesPerRow(int width) {
  return width == 0 ? 1 : (width + 7) / 8;
}

// A stream of `lines` rows of `width` pixels, preceded by the size bytes
// that a 0 argument reads, with a varied bit pattern.
Bytes stream(int width, int lines, bool withSizes) {
  Bytes out;
  if (withSizes) {
    out.push_back(static_cast<unsigned char>(width));
    out.push_back(static_cast<unsigned char>(lines));
  }
  for (int k = 0; k < bytesPerRow(width) * lines; ++k) {
    out.push_back(static_cast<unsigned char>(k * 37 + 11));
  }
  return out;
}

TEST(Sweep, LinesAndRuns) {
  for (const Geometry& g : kGeometries) {
    begin(g);
    for (int8_t c : kColours) {
      for (uint8_t x0 : kEdges) {
        for (uint8_t y0 : kEdges) {
          for (uint8_t x1 : kEdges) {
            for (uint8_t y1 : kEdges) {
              TV.draw_line(x0, y0, x1, y1, c);
            }
          }
        }
      }
      for (uint8_t at : kEdges) {
        for (uint16_t from : kRunEnds) {
          for (uint16_t to : kRunEnds) {
            TV.draw_row(at, from, to, static_cast<uint8_t>(c));
            TV.draw_column(at, from, to, static_cast<uint8_t>(c));
          }
        }
      }
    }
  }
}

TEST(Sweep, RectanglesAndCirclesOfEverySize) {
  const int8_t pairs[][2] = {{2, 2}, {3, -1}, {0, 3}, {-1, 1}};
  const uint8_t cornersX[] = {0, 127, 128, 255}, cornersY[] = {0, 96, 255};
  for (const Geometry& g : kGeometries) {
    begin(g);
    for (int size = 0; size < 256; ++size) {
      for (int other = 0; other < 256; other += g.width == 128 ? 3 : 17) {
        TV.draw_rect(100, 40, size, other, 2, 2);
      }
      for (const auto& p : pairs) {
        for (uint8_t x : cornersX) {
          for (uint8_t y : cornersY) {
            TV.draw_rect(x, y, size, size, p[0], p[1]);
            TV.draw_circle(x, y, size, p[0], p[1]);
          }
        }
      }
    }
  }
}

TEST(Sweep, ShiftsByEveryDistanceInEveryDirection) {
  for (const Geometry& g : kGeometries) {
    begin(g);
    TV.fill(1);
    for (int direction = 0; direction < 256; ++direction) {
      for (int distance = 0; distance < 256; ++distance) {
        TV.shift(distance, direction);
        if (distance % 16 == 0) {
          TV.fill(2);  // keep something to move
        }
      }
    }
  }
}

TEST(Sweep, BitmapsOfEveryWidthAtTheEdges) {
  const uint8_t tallX[] = {0, 1, 127, 129, 255}, tallY[] = {0, 95, 255};
  for (const Geometry& g : kGeometries) {
    begin(g);
    for (int width = 1; width < 256; ++width) {
      for (int lines : {1, 3, 255}) {
        const Bytes plain = stream(width, lines, false);
        const Bytes sized = stream(width, lines, true);
        auto draw = [&](uint8_t x, uint8_t y) {
          TV.bitmap(x, y, plain.data(), 0, width, lines);
          TV.bitmap(x, y, sized.data(), 0, 0, 0);
          TV.bitmap(x, y, sized.data() + 1, 0, width, 0);
        };
        if (lines == 255) {  // tall ones at fewer places, for time
          for (uint8_t x : tallX) {
            for (uint8_t y : tallY) {
              draw(x, y);
            }
          }
          continue;
        }
        for (uint8_t x : kEdges) {
          for (uint8_t y : {0, 94, 95, 96, 255}) {
            draw(x, y);
          }
        }
      }
    }
    // Every position for a few widths, and a stream width of 0.
    const Bytes zeroWidth = {0, 2, 0xAA, 0x55};
    for (int width : {1, 9, 128, 255}) {
      const Bytes rows = stream(width, 2, false);
      for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; y += 5) {
          TV.bitmap(x, y, rows.data(), 0, width, 2);
          TV.bitmap(x, y, zeroWidth.data(), 0, 0, 0);
        }
      }
    }
    // The 16-bit start offset wraps to the start of the same stream.
    Bytes big(65536, 0x5A);
    TV.bitmap(3, 5, big.data(), 65530, 128, 2);
    TV.bitmap(3, 5, big.data(), 65535, 0, 0);
  }
}

TEST(Sweep, CompositingAtEveryPosition) {
  const int16_t wideX[] = {-32768, -300, -129, -128, -9,  -8,  -7,  -1,   0,
                           1,      7,    120,  127,  128, 255, 256, 32767};
  const int16_t wideY[] = {-32768, -255, -1, 0, 95, 96, 255, 32767};
  for (const Geometry& g : kGeometries) {
    begin(g);
    for (int width = 1; width < 256; ++width) {
      for (int lines : {1, 2}) {
        const Bytes plain = stream(width, lines, false);
        const Bytes sized = stream(width, lines, true);
        Bytes mask = sized;
        for (unsigned char& b : mask) {
          b = static_cast<unsigned char>(~b);
        }
        for (int16_t x : wideX) {
          for (int16_t y : wideY) {
            overlaybitmap(x, y, plain.data(), 0, width, lines);
            overlaybitmap(x, y, sized.data(), 0, 0, 0);
          }
        }
        for (uint8_t x : kEdges) {
          for (uint8_t y : kEdges) {
            erasebitmap(x, y, plain.data(), 0, width, lines);
            erasebitmap(x, y, sized.data(), 0, 0, 0);
            alphabitmap(x, y, sized.data(), mask.data());
          }
        }
      }
    }
    // Every position for a few widths, rows taller than the framebuffer, and
    // a stream width of 0.
    for (int width : {1, 9, 128, 255}) {
      const Bytes tall = stream(width, 255, true);
      for (int x = -300; x < 300; ++x) {
        overlaybitmap(x, -100, tall.data(), 0, 0, 0);
        if (x >= 0 && x < 256) {
          erasebitmap(x, 200, tall.data(), 0, 0, 0);
          alphabitmap(x, 200, tall.data(), tall.data());
        }
      }
    }
    const Bytes zeroWidth = {0, 3, 0xAA, 0x55, 0xF0};
    for (int x = -8; x < 256; ++x) {
      overlaybitmap(x, -1, zeroWidth.data(), 0, 0, 0);
      overlaybitmap(x, 0, zeroWidth.data(), 0, 0, 0);
      erasebitmap(x, 0, zeroWidth.data(), 0, 0, 0);
      alphabitmap(x, 0, zeroWidth.data(), zeroWidth.data());
    }
  }
}

TEST(Sweep, EverythingWithoutAFramebuffer) {
  const Bytes rows = stream(255, 255, true);
  for (int round = 0; round < 2; ++round) {
    TV.end();
    if (round == 1) {
      // A failed begin keeps the object without a block.
      ASSERT_EQ(TV.begin(1, 7, 96), 1);
    }
    TV.draw_line(0, 0, 0, 0, 1);
    TV.draw_row(0, 0, 65535, 1);
    TV.draw_column(0, 0, 65535, 2);
    TV.draw_rect(0, 0, 255, 255, 2, 2);
    TV.draw_circle(0, 0, 255, 2, 2);
    TV.bitmap(0, 0, rows.data(), 0, 0, 0);
    TV.shift(1, 0);
    TV.shift(1, 3);
    overlaybitmap(0, 0, rows.data(), 0, 0, 0);
    erasebitmap(0, 0, rows.data(), 0, 0, 0);
    alphabitmap(0, 0, rows.data(), rows.data());
  }
  freshScreen();
  EXPECT_TRUE(screenIs(""));
}

}  // namespace
