#include <string>

#include <gtest/gtest.h>

#include "vt/CellEncoder.h"

namespace {

constexpr char kFull[] = "\xE2\x96\x88";
constexpr char kUpper[] = "\xE2\x96\x80";
constexpr char kLower[] = "\xE2\x96\x84";

// Builds the expected frame from its lines: each line's glyphs given as a
// function of the column.
template <typename GlyphAt>
std::string frameOf(GlyphAt glyphAt) {
  std::string out = "\033[2K\033[0;0H";
  for (int line = 0; line < 48; ++line) {
    for (int column = 0; column < 128; ++column) {
      out += glyphAt(line, column);
    }
    out += "\n";
  }
  return out;
}

std::string encode(const uint8_t* pixels, uint8_t rows = 96, uint8_t rowBytes = 16) {
  static char buffer[frameCapacity(128, 96)];
  std::size_t size = encodeFrame(pixels, rows, rowBytes, 128, 96, buffer);
  return std::string(buffer, size);
}

TEST(Presenter, BlackAndWhiteFramesHaveTheirExtremeSizes) {
  uint8_t black[1536] = {};
  uint8_t white[1536];
  std::fill(std::begin(white), std::end(white), 0xFF);
  EXPECT_EQ(encode(black), frameOf([](int, int) { return " "; }));
  EXPECT_EQ(encode(black).size(), 6202u);
  EXPECT_EQ(encode(white), frameOf([](int, int) { return kFull; }));
  EXPECT_EQ(encode(white).size(), 18490u);
}

TEST(Presenter, CornerPixelsPickTheHalfBlocks) {
  struct Case {
    int x, y;
    int line, column;
    const char* glyph;
  } cases[] = {
      {0, 0, 0, 0, kUpper},       {0, 1, 0, 0, kLower},   {127, 0, 0, 127, kUpper},
      {127, 95, 47, 127, kLower}, {0, 94, 47, 0, kUpper},
  };
  for (const Case& c : cases) {
    uint8_t pixels[1536] = {};
    pixels[c.y * 16 + c.x / 8] = static_cast<uint8_t>(0x80 >> (c.x % 8));
    EXPECT_EQ(encode(pixels), frameOf([&](int line, int column) {
                return line == c.line && column == c.column ? c.glyph : " ";
              }))
        << "pixel (" << c.x << ", " << c.y << ")";
  }
}

TEST(Presenter, PairsOfRowsMapToTheFourGlyphs) {
  // Column groups of the first text line: both set, upper only, lower only, none.
  uint8_t pixels[1536] = {};
  pixels[0] = 0xC0;   // row 0: columns 0, 1
  pixels[16] = 0xA0;  // row 1: columns 0, 2
  std::string want = frameOf([](int line, int column) -> const char* {
    if (line != 0) {
      return " ";
    }
    switch (column) {
      case 0:
        return kFull;
      case 1:
        return kUpper;
      case 2:
        return kLower;
      default:
        return " ";
    }
  });
  EXPECT_EQ(encode(pixels), want);
}

TEST(Presenter, NoFramebufferOrASmallOneReadsAsBlackBeyondItsEnd) {
  EXPECT_EQ(encode(nullptr, 0, 0), frameOf([](int, int) { return " "; }));
  // An 8-pixel-wide, 2-row framebuffer: the presenter walks 128 columns with
  // the rows' stride, so it shows the following row's byte after the first
  // eight columns, and nothing past the block's end.
  uint8_t tiny[2] = {0xFF, 0x00};
  std::string frame = encode(tiny, 2, 1);
  EXPECT_EQ(frame,
            frameOf([](int line, int column) { return line == 0 && column < 8 ? kUpper : " "; }));
}

}  // namespace
