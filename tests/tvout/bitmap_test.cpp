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

TEST(Bitmap, TheStreamOffsetWrapsAtSixteenBits) {
  Bytes stream(65536, 0);
  stream[65535] = 0xFF;
  stream[0] = 0x0F;
  stream[1] = 0xF0;
  freshScreen();
  TV.bitmap(0, 0, stream.data(), 65535, 24, 1);
  EXPECT_TRUE(screenIs("########....########...."));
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

namespace {

// An irregular test pattern, so that any misplaced pixel shows.
bool pattern(int x, int y) {
  return (x * 7 + y * 13 + (x ^ y)) % 5 < 2;
}

void drawPattern() {
  freshScreen();
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128; ++x) {
      TV.set_pixel(x, y, pattern(x, y));
    }
  }
}

// The whole framebuffer as a picture, from a rule giving each pixel: 1 white,
// 0 black, -1 the pattern's own pixel (left as it was).
template <typename Rule>
std::string pictureOf(Rule rule) {
  std::string out;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 128; ++x) {
      int v = rule(x, y);
      out += (v < 0 ? pattern(x, y) : v == 1) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

// The pattern moved by (dx, dy); what comes in from outside is black.
auto moved(int dx, int dy) {
  return [dx, dy](int x, int y) {
    int sx = x - dx, sy = y - dy;
    return sx >= 0 && sx < 128 && sy >= 0 && sy < 96 ? static_cast<int>(pattern(sx, sy)) : 0;
  };
}

TEST(Shift, MovesThePictureAndBlackensWhatItLeaves) {
  struct Case {
    uint8_t distance, direction;
    int dx, dy;
  } cases[] = {
      {8, 0, 0, -8},   {1, 0, 0, -1}, {48, 0, 0, -48}, {1, 1, 0, 1},
      {48, 1, 0, 48},  {1, 2, -1, 0}, {12, 2, -12, 0}, {8, 2, -8, 0},
      {71, 2, -71, 0}, {0, 2, 0, 0},  {3, 3, 3, 0},    {16, 3, 16, 0},
      {71, 3, 71, 0},  {0, 3, 0, 0},  {5, 4, 0, 0},    {5, 255, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift(" << +c.distance << ", " << +c.direction << ")");
    drawPattern();
    TV.shift(c.distance, c.direction);
    EXPECT_TRUE(screenIs(pictureOf(moved(c.dx, c.dy))));
  }
}

TEST(Shift, DistancesBeyondHalfTheFramebufferLeaveTheMiddleAlone) {
  struct Case {
    uint8_t distance, direction;
    int (*rule)(int x, int y);
  } cases[] = {
      // Up or down by 0: every byte is its own source and is cleared.
      {0, 0, [](int, int) { return 0; }},
      {0, 1, [](int, int) { return 0; }},
      // Up by 60: rows 36 to 59 are neither source nor destination.
      {60, 0, [](int x, int y) { return y < 36   ? moved(0, -60)(x, y)
                                        : y < 60 ? -1
                                                 : 0; }},
      {60, 1, [](int x, int y) { return y >= 60   ? moved(0, 60)(x, y)
                                        : y >= 36 ? -1
                                                  : 0; }},
      {200, 0, [](int, int) { return -1; }},
      // Left by 100 (12 bytes and 4 bits): bytes 0 to 3 receive, bytes 12 to
      // 15 are cleared, bytes 4 to 11 keep their pixels.
      {100, 2, [](int x, int y) { return x < 32   ? moved(-100, 0)(x, y)
                                         : x < 96 ? -1
                                                  : 0; }},
      {100, 3, [](int x, int y) { return x >= 96   ? moved(100, 0)(x, y)
                                         : x >= 32 ? -1
                                                   : 0; }},
      // A whole row or more: rows never exchange pixels, so nothing moves.
      {128, 2, [](int, int) { return -1; }},
      {255, 3, [](int, int) { return -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift(" << +c.distance << ", " << +c.direction << ")");
    drawPattern();
    TV.shift(c.distance, c.direction);
    EXPECT_TRUE(screenIs(pictureOf(c.rule)));
  }
}

TEST(Shift, DoesNothingWithoutAFramebuffer) {
  TV.end();
  for (uint8_t direction = 0; direction < 4; ++direction) {
    TV.shift(1, direction);
  }
  freshScreen();
  EXPECT_TRUE(screenIs(""));
}

}  // namespace
