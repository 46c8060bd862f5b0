/*
 * Checks the bitmap compositing calls by comparing the framebuffer with pictures written as text,
 * where '#' is a white pixel and '.' a black one. Table-driven tests hand their rows to one
 * helper, which resets the screen, applies any preparation, draws and then compares, so cases do
 * not depend on each other's pixels. Bitmap bytes are read with the most significant bit leftmost.
 * The tables fix what happens at the screen edges: which calls wrap, which clip and which draw
 * nothing.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Picture.h"
#include "tvout/Overlay.h"
#include "tvout/TVout.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The strings are held as bare pointers, so a picture built at run time has to be a local that
// outlives the table. px and py give the screen position of the picture's top left corner.
struct Case {
  const char* what;
  bool white;
  std::function<void()> before;  // what is on the framebuffer beforehand
  std::function<void()> draw;
  const char* picture;
  int px, py;
};

void check(const Case& c) {
  SCOPED_TRACE(c.what);
  freshScreen(c.white);
  // A case that passes nullptr leaves this std::function empty, and calling an empty one would
  // throw std::bad_function_call.
  if (c.before) {
    c.before();
  }
  c.draw();
  // The starting colour is passed again as the background, so stray pixels outside the picture
  // fail the case too.
  EXPECT_TRUE(screenIs(c.picture, c.px, c.py, c.white));
}

// A whole framebuffer of one colour with the listed pixels the other colour.
std::string except(bool white, std::initializer_list<std::pair<int, int>> points) {
  std::vector<std::string> rows(96, std::string(128, white ? '#' : '.'));
  for (auto [x, y] : points) {
    // Points are x first, while rows are indexed y first. Nothing checks the range, so x must stay
    // within 0 to 127 and y within 0 to 95.
    rows[y][x] = white ? '.' : '#';
  }
  std::string out;
  for (const std::string& row : rows) {
    out += row + "\n";
  }
  return out;
}

// Streams live as long as the test, so that reading past them is caught.
const Bytes kF0 = {0xF0}, kE0 = {0xE0}, kFF = {0xFF}, kStairs = {0x80, 0x40, 0x20, 0x10};

TEST(Overlay, SetsAndClearsOnlyUnderTheSetBits) {
  // Four rows drawn from y = 94 land on 94, 95, 0 and 1, and each kStairs row sets one bit further
  // right than the row before.
  const std::string wrapped = except(true, {{0, 94}, {1, 95}, {2, 0}, {3, 1}});
  const Case cases[] = {
      {"overlay ORs in", false, [] { TV.draw_row(0, 4, 8, 1); },
       [] { overlaybitmap(0, 0, kF0.data(), 0, 8, 1); }, "########", 0, 0},
      {"erase clears", true, nullptr, [] { erasebitmap(0, 0, kF0.data(), 0, 8, 1); }, "....####", 0,
       0},
      {"erase leaves the pixels right of a narrow picture", true, nullptr,
       [] { erasebitmap(2, 0, kE0.data(), 0, 3, 1); }, "##...###", 0, 0},
      {"erase reaches into the next byte when the picture does", true, nullptr,
       [] { erasebitmap(6, 0, kE0.data(), 0, 3, 1); }, "######...#######", 0, 0},
      {"erase never clears for spare bits alone past the picture's byte", true, nullptr,
       [] {
         // 0xE1 is 11100001: three picture bits and a stray last bit. At x = 5 the picture ends
         // exactly at x = 7, so the stray bit, which would shift to x = 12, must leave the next
         // byte alone.
         static const Bytes spare = {0xE1};
         erasebitmap(5, 0, spare.data(), 0, 3, 1);
       },
       "#####...########", 0, 0},
      {"overlay wraps to the left edge of the same row", false, nullptr,
       [] { overlaybitmap(124, 0, kFF.data(), 0, 8, 1); },
       "####....................................................................................."
       "...................................####",
       0, 0},
      {"overlay skips rows above the top", false, nullptr,
       [] { overlaybitmap(0, -2, kStairs.data(), 0, 8, 4); }, "..#.\n...#", 0, 0},
      {"erase wraps rows below the bottom to the top", true, nullptr,
       [&] { erasebitmap(0, 94, kStairs.data(), 0, 8, 4); }, wrapped.c_str(), 0, 0},
      {"overlay far below wraps too", false, nullptr,
       [] { overlaybitmap(0, 200, kFF.data(), 0, 8, 1); }, "########", 0, 200 % 96},
      {"overlay merges bits across two bytes", false, [] { TV.set_pixel(0, 0, 1); },
       [] { overlaybitmap(5, 0, kFF.data(), 0, 8, 1); }, "#....########", 0, 0},
  };
  for (const Case& c : cases) {
    check(c);
  }
}

TEST(Overlay, AStreamWidthOfZeroIsEightForDrawnRowsAndNothingForSkippedOnes) {
  // Width 0, height 3: the row above the top passes over no bytes, so the
  // two drawn rows take the first two row bytes.
  const Bytes stream = {0, 3, 0xAA, 0xBB, 0xCC};
  freshScreen();
  // With no size arguments, the first two stream bytes are taken as width and height. 0xAA and
  // 0xBB then appear on rows 0 and 1, and 0xCC stays unused.
  overlaybitmap(0, -1, stream.data());
  EXPECT_TRUE(screenIs("#.#.#.#.\n#.###.##"));
}

// An overlay starting at x = 124 wraps, but one starting left of 0 or at 128 and beyond does not.
// At x = -20 a 32-pixel row keeps its last 12 columns.
TEST(Overlay, PositionsOffTheRowClipInsteadOfWrapping) {
  const Bytes wide(17, 0xFF);  // 136 pixels
  const Bytes wideOnes = {136,  1,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The mask's two leading bytes are zero and the 8 by 1 image is still drawn, so the size comes
  // from the image alone.
  const Bytes ones = {8, 1, 0xFF}, onesMask = {0, 0, 0xFF};
  const std::string fullRow = std::string(128, '#');
  const Case cases[] = {
      {"negative x drops the columns left of 0", false, nullptr,
       [] { overlaybitmap(-3, 0, kFF.data(), 0, 8, 1); }, "#####...", 0, 0},
      {"far left keeps only what reaches column 0", false, nullptr,
       [] {
         static const Bytes four(4, 0xFF);
         overlaybitmap(-20, 0, four.data(), 0, 32, 1);
       },
       "############....", 0, 0},
      {"negative x and wider than the row: no wrap at either edge", false, nullptr,
       [&] { overlaybitmap(-1, 0, wide.data(), 0, 136, 1); }, fullRow.c_str(), 0, 0},
      {"overlay at the width draws nothing", false, nullptr,
       [] { overlaybitmap(128, 0, kFF.data(), 0, 8, 1); }, "", 0, 0},
      {"overlay far right draws nothing", false, nullptr,
       [] { overlaybitmap(32767, 5, kFF.data(), 0, 8, 1); }, "", 0, 0},
      {"erase past the width draws nothing", true, nullptr,
       [] { erasebitmap(200, 0, kFF.data(), 0, 8, 1); }, "", 0, 0},
      {"alpha past the width draws nothing", false, nullptr,
       [&] { alphabitmap(128, 0, ones.data(), onesMask.data()); }, "", 0, 0},
      {"alpha stops at the right edge", false, nullptr,
       [&] { alphabitmap(124, 0, ones.data(), onesMask.data()); }, "####", 124, 0},
      {"alpha wider than the row stops at its end", false, nullptr,
       [&] { alphabitmap(0, 95, wideOnes.data(), wideOnes.data()); }, fullRow.c_str(), 0, 95},
  };
  for (const Case& c : cases) {
    check(c);
  }
}

TEST(Alpha, TheMaskChoosesWhereTheImageShows) {
  // Under the mask's four set bits the image replaces the screen, black pixels included: 1010
  // turns white into "#.#.". The other four pixels keep the background.
  const Bytes image = {8, 1, 0xA0}, mask = {0, 0, 0xF0};
  const Bytes image16 = {16, 1, 0xA0, 0x0F}, mask16 = {0, 0, 0xF0, 0xFF};
  // Image rows 010 and 101 drawn at x = 6 cross a byte boundary. On white they leave black at 6
  // and 8 on row 95, then at 7 on row 0.
  const Bytes tall = {3, 2, 0x40, 0xA0}, tallMask = {0, 0, 0xE0, 0xE0};
  const std::string wrapped = except(true, {{6, 95}, {8, 95}, {7, 0}});
  const Case cases[] = {
      {"aligned", true, nullptr, [&] { alphabitmap(0, 0, image.data(), mask.data()); }, "#.#.####",
       0, 0},
      {"three columns right", true, nullptr, [&] { alphabitmap(3, 0, image.data(), mask.data()); },
       "####.#.####", 0, 0},
      {"two bytes, spilling into a third", false, nullptr,
       [&] { alphabitmap(3, 0, image16.data(), mask16.data()); }, "...#.#.........####", 0, 0},
      {"rows below the bottom wrap to the top", true, nullptr,
       [&] { alphabitmap(6, 95, tall.data(), tallMask.data()); }, wrapped.c_str(), 0, 0},
  };
  for (const Case& c : cases) {
    check(c);
  }
}

TEST(Compositing, DoesNothingWithoutAFramebuffer) {
  TV.end();
  overlaybitmap(0, 0, kFF.data(), 0, 8, 1);
  erasebitmap(0, 0, kFF.data(), 0, 8, 1);
  const Bytes ones = {8, 1, 0xFF};
  alphabitmap(0, 0, ones.data(), ones.data());
  // The framebuffer is set up again before the comparison, so the three calls above are tested
  // mainly for returning without harm.
  freshScreen();
  EXPECT_TRUE(screenIs(""));
}

}  // namespace
