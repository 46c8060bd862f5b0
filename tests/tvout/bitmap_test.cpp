#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Picture.h"
#include "tvout/TVout.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One row of the framebuffer as a picture: `fill` everywhere except the
// columns listed in `other`.
std::string fullRow(char fill, std::initializer_list<int> other) {
  std::string row(128, fill);
  for (int column : other) {
    row[column] = fill == '#' ? '.' : '#';
  }
  return row + "\n";
}

TEST(Bitmap, ReplacesTheCoveredPixelsAndMergesTheEdgeBytes) {
  struct Case {
    const char* what;
    bool white;
    uint8_t x, y;
    Bytes stream;
    uint16_t start;
    uint8_t width, lines;
    const char* picture;  // placed at the top-left corner
  } cases[] = {
      {"five pixels straddling two bytes", true, 6, 0, {0xA8}, 0, 5, 1, "#######.#.######"},
      {"spare bits set the pixels they land on", false, 6, 0, {0xAF}, 0, 5, 1, "......#.#.####.."},
      {"width and height from the stream, width 0 meaning 8",
       true,
       3,
       0,
       {0, 1, 0x81},
       0,
       0,
       0,
       "####......######"},
      {"only the height from the stream",
       false,
       0,
       0,
       {2, 0xF0, 0x0F},
       0,
       8,
       0,
       R"(####....
          ....####)"},
      {"a start offset skips the bytes before it",
       false,
       0,
       1,
       {0xFF, 0xFF, 0xC0},
       2,
       2,
       1,
       R"(........
          ##......)"},
      {"two-byte rows ending inside their last byte",
       true,
       3,
       0,
       {0, 0},
       0,
       10,
       1,
       "###..........###"},
      {"two-byte rows spilling into a third byte",
       false,
       5,
       0,
       {0xFF, 0xF0, 0x80, 0x0F},
       0,
       12,
       2,
       R"(.....############....
          .....#...........####)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshScreen(c.white);
    TV.bitmap(c.x, c.y, c.stream.data(), c.start, c.width, c.lines);
    EXPECT_TRUE(screenIs(c.picture, 0, 0, c.white ? 1 : 0));
  }
}

TEST(Bitmap, RowsBelowTheLastAreNotWritten) {
  freshScreen();
  Bytes stream(10, 0xFF);  // exactly ten rows, so reading past them is caught
  TV.bitmap(0, 90, stream.data(), 0, 8, 10);
  EXPECT_TRUE(screenIs(R"(########
                          ########
                          ########
                          ########
                          ########
                          ########)",
                       0, 90));
}

TEST(Bitmap, AFullWidthPictureOneColumnRightSpillsIntoTheNextRow) {
  // Each row: its first and last pixel white. Drawn at x = 1, the last pixel
  // lands on column 0 of the next row, which keeps it since that row's own
  // drawing starts at column 1. The bottom row's last pixel falls off.
  Bytes stream;
  for (int row = 0; row < 3; ++row) {
    Bytes bytes(16, 0);
    bytes.front() = 0x80;
    bytes.back() = 0x01;
    stream.insert(stream.end(), bytes.begin(), bytes.end());
  }
  freshScreen();
  TV.set_pixel(0, 93, 1);  // left of x on the first row: kept
  TV.bitmap(1, 93, stream.data(), 0, 128, 3);
  EXPECT_TRUE(screenIs(R"(##
                          ##
                          ##)",
                       0, 93));

  // Black pixels of the picture replace white ones the same way.
  for (int row = 0; row < 3; ++row) {
    stream[row * 16] = 0;
  }
  freshScreen(true);
  TV.bitmap(1, 93, stream.data(), 0, 128, 3);
  std::string rows = fullRow('#', {}) + fullRow('.', {0}) + fullRow('.', {0}) + fullRow('.', {0});
  EXPECT_TRUE(screenIs(rows, 0, 92, 1));
}

TEST(Bitmap, AGlyphOnTheLastCellChangesOnlyThatCell) {
  freshScreen(true);
  Bytes glyph(8, 0);
  TV.bitmap(120, 88, glyph.data(), 0, 8, 8);
  std::string cell;
  for (int row = 0; row < 8; ++row) {
    cell += "........\n";
  }
  EXPECT_TRUE(screenIs(cell, 120, 88, 1));
}

TEST(Bitmap, DrawsNothingWithoutItsOwnFramebuffer) {
  Bytes stream = {0xFF};
  freshScreen();
  // An object whose block is not the active framebuffer must not write it,
  // nor its own block with the active geometry.
  uint8_t block[4] = {};
  TVout other{};
  other.buffer = block;
  other.bitmap(0, 0, stream.data(), 0, 8, 1);
  EXPECT_TRUE(screenIs(""));
  EXPECT_EQ(block[0], 0);

  TV.end();
  TV.bitmap(0, 0, stream.data(), 0, 8, 1);  // no framebuffer: nothing, no crash
  freshScreen();
  EXPECT_TRUE(screenIs(""));
}

}  // namespace
