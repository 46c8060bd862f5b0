// The framebuffer, the display record and single pixels.
#include <gtest/gtest.h>

#include "tests/support/Picture.h"
#include "tvout/TVout.h"

namespace {

class Framebuffer : public ::testing::Test {
 protected:
  void SetUp() override { TV.end(); }
  void TearDown() override { TV.end(); }
};

TEST_F(Framebuffer, BeginChecksTheWidthAndRoundsItDownToBytes) {
  EXPECT_EQ(TV.begin(1, 7, 96), 1);
  EXPECT_EQ(display.pixels, nullptr);
  EXPECT_EQ(display.rows, 0);
  EXPECT_EQ(display.row_bytes, 0);

  struct Case {
    uint8_t width, height;
    uint8_t rowBytes;
    uint16_t hres;
  } cases[] = {{8, 96, 1, 8}, {128, 96, 16, 128}, {130, 96, 16, 128}, {255, 96, 31, 248}};
  for (const Case& c : cases) {
    EXPECT_EQ(TV.begin(1, c.width, c.height), 0) << int(c.width);
    EXPECT_EQ(display.row_bytes, c.rowBytes);
    EXPECT_EQ(display.rows, c.height);
    EXPECT_EQ(display.pixels, TV.buffer);
    EXPECT_EQ(TV.hres(), c.hres);
    EXPECT_EQ(TV.vres(), c.height);
  }
  // A failed begin leaves the active framebuffer as it was.
  uint8_t* active = display.pixels;
  EXPECT_EQ(TV.begin(1, 3, 96), 1);
  EXPECT_EQ(display.pixels, active);
}

TEST_F(Framebuffer, BeginGivesABlackPictureAndHomesTheCursor) {
  TV.cursor_x = 17;
  TV.cursor_y = 40;
  ASSERT_EQ(TV.begin(1), 0);  // the one-argument form takes the presented size
  EXPECT_EQ(TV.hres(), 128);
  EXPECT_EQ(TV.vres(), 96);
  EXPECT_EQ(TV.cursor_x, 0);
  EXPECT_EQ(TV.cursor_y, 0);
  EXPECT_EQ(TV.char_line(), 0);
  EXPECT_TRUE(screenIs(""));
}

TEST_F(Framebuffer, ZeroRowsAreAcceptedAndHoldNoPixels) {
  uint8_t status = TV.begin(1, 128, 0);
  ASSERT_TRUE(status == 0 || status == 4);
  TV.set_pixel(0, 0, 1);
  sp(0, 0, 1);
  TV.fill(1);
  EXPECT_EQ(TV.get_pixel(0, 0), 0);
}

TEST_F(Framebuffer, SetPixelIgnoresPointsOutsideAndTogglesForOddColours) {
  freshScreen();
  TV.set_pixel(127, 95, 1);
  EXPECT_EQ(display.pixels[1535], 0x01);
  TV.set_pixel(127, 95, 0);
  TV.set_pixel(128, 0, 1);
  TV.set_pixel(0, 96, 1);
  TV.set_pixel(255, 255, 1);
  TV.set_pixel(3, 2, 1);
  TV.set_pixel(3, 2, 0);
  TV.set_pixel(5, 2, 2);
  TV.set_pixel(6, 2, 3);
  TV.set_pixel(7, 2, -1);
  TV.set_pixel(8, 2, -1);
  TV.set_pixel(8, 2, 3);  // two toggles restore
  EXPECT_TRUE(screenIs(art(R"(
    ........
    ........
    .....###
  )")));
}

TEST_F(Framebuffer, RawWriteLandsInTheNextRowPastTheWidth) {
  freshScreen();
  sp(128, 0, 1);   // column 0 of row 1
  sp(200, 10, 1);  // column 72 of row 11
  sp(130, 95, 1);  // past the last byte: dropped
  sp(0, 96, 1);    // below the last row: dropped
  sp(255, 94, 2);  // column 127 of row 95
  EXPECT_EQ(TV.get_pixel(0, 1), 1);
  EXPECT_EQ(TV.get_pixel(72, 11), 1);
  EXPECT_EQ(TV.get_pixel(127, 95), 1);
  int lit = 0;
  for (int i = 0; i < 1536; ++i) {
    lit += __builtin_popcount(display.pixels[i]);
  }
  EXPECT_EQ(lit, 3);
}

TEST_F(Framebuffer, GetPixelAnswersZeroOutsideEvenOnWhite) {
  freshScreen(true);
  EXPECT_EQ(TV.get_pixel(0, 0), 1);
  EXPECT_EQ(TV.get_pixel(127, 95), 1);
  EXPECT_EQ(TV.get_pixel(128, 0), 0);
  EXPECT_EQ(TV.get_pixel(0, 96), 0);
}

TEST_F(Framebuffer, FillColoursAndTheCursor) {
  freshScreen();
  TV.set_pixel(1, 1, 1);
  TV.cursor_x = 9;
  TV.cursor_y = 9;
  TV.fill(3);  // not a fill colour: nothing at all
  EXPECT_TRUE(screenIs("..\n.#\n"));
  EXPECT_EQ(TV.cursor_x, 9);
  TV.fill(2);
  TV.fill(2);  // inverting twice restores, and leaves the cursor
  EXPECT_TRUE(screenIs("..\n.#\n"));
  EXPECT_EQ(TV.cursor_y, 9);
  TV.fill(2);
  EXPECT_TRUE(screenIs("##\n#.\n", 0, 0, 1));
  TV.fill(1);
  EXPECT_TRUE(screenIs("", 0, 0, 1));
  EXPECT_EQ(TV.cursor_x, 0);
  TV.cursor_x = 5;
  TV.fill(0);
  EXPECT_TRUE(screenIs(""));
  EXPECT_EQ(TV.cursor_x, 0);
}

TEST_F(Framebuffer, WithoutAFramebufferPixelsAreHarmless) {
  // Before any begin, and after end: nothing is written or read, and a black
  // or white fill still homes the cursor.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      ASSERT_EQ(TV.begin(1, 128, 96), 0);
      TV.end();
      EXPECT_EQ(TV.buffer, nullptr);
    }
    EXPECT_EQ(display.pixels, nullptr);
    TV.cursor_x = 4;
    TV.set_pixel(0, 0, 1);
    sp(0, 0, 1);
    TV.fill(1);
    TV.fill(2);
    EXPECT_EQ(TV.cursor_x, 0);
    EXPECT_EQ(TV.get_pixel(0, 0), 0);
    EXPECT_EQ(TV.hres(), 0);
    EXPECT_EQ(TV.vres(), 0);
  }
}

}  // namespace
