// -b kitty as a real kitty shows it: the probe's fixed picture, sent through
// the kitty graphics protocol to kitty on a virtual X server, photographed,
// cropped to the picture, which must be centred, and read back pixel by
// pixel at its scale.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Scratch.h"
#include "tests/support/Screenshot.h"
#include "vt/GraphicsEncoder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 128;
constexpr int kHeight = 96;

// Clearly lit, clearly unlit: a scale that is no whole number blends a
// pixel's border with its neighbour's, never its middle.
constexpr int kBright = 160;
constexpr int kDark = 96;

// The picture's outermost rows and columns are lit (the probe draws a frame
// round it) and the window around it is black, so the smallest box round
// every bright pixel of the photograph is the picture. Each framebuffer pixel
// is then a block of (box / framebuffer) screen pixels, and the middle of
// each block must show it. The window has `columns` x `lines` cells. Empty
// when every pixel agrees.
std::string compareScaled(const Image& shot, const ProbePicture& expected, int columns, int lines) {
  int left = shot.width, right = -1, top = shot.height, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.brightness(x, y) >= kBright) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) {
    return "nothing bright in the window";
  }
  const double scaleX = (right - left + 1) / static_cast<double>(kWidth);
  const double scaleY = (bottom - top + 1) / static_cast<double>(kHeight);
  std::ostringstream box;
  box << "the picture at (" << left << ", " << top << "), " << right - left + 1 << " x "
      << bottom - top + 1 << " pixels";
  if (scaleX < 2 || scaleY < 2) {
    return box.str() + ": not even twice the framebuffer's size";
  }
  // Centred in whole cells: the margins either side differ by a cell at
  // most, and by the pixels the window has beyond its last cell.
  const int rightMargin = shot.width - 1 - right, bottomMargin = shot.height - 1 - bottom;
  const int cellW = shot.width / columns, cellH = shot.height / lines;
  if (std::abs(left - rightMargin) > cellW + shot.width % columns ||
      std::abs(top - bottomMargin) > cellH + shot.height % lines) {
    return box.str() + " in " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
           ": not centred";
  }
  // The window's cells decide the area, so the scale may differ a little
  // across and down, never by more than a line's rounding.
  if (std::abs(scaleX - scaleY) > 0.03 * scaleX) {
    return box.str() + ": not the framebuffer's shape";
  }
  std::ostringstream seen;
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      int value = shot.brightness(left + static_cast<int>((x + 0.5) * scaleX),
                                  top + static_cast<int>((y + 0.5) * scaleY));
      bool lit = expected[y][x] == '#';
      wrong += (lit ? value >= kBright : value <= kDark) ? 0 : 1;
      seen << (value >= kBright ? '#' : value <= kDark ? '.' : '?');
    }
    seen << '\n';
  }
  if (wrong == 0) {
    return "";
  }
  return std::to_string(wrong) + " pixel(s) wrong in " + box.str() +
         "; the screen shows ('?' neither bright nor dark):\n" + seen.str();
}

// A window of `columns` x `lines` cells at `points`: each gives the picture
// another area, and another scale that is no whole number.
struct Case {
  const char* name;
  int columns;
  int lines;
  int points;
};

const Case kCases[] = {
    {"WideWindow", 130, 50, 8},
    {"SmallWindow", 60, 20, 11},
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class KittyGraphics : public ::testing::TestWithParam<Case> {};

TEST_P(KittyGraphics, ShowsTheProbePictureScaledToTheWindow) {
  std::string missing = cannotRun(Terminal::kitty, false);
  if (!missing.empty()) {
    GTEST_SKIP() << missing;
  }
  if (!kittyAvailable()) {
    GTEST_SKIP() << "built without zlib and libpng: -b kitty is left out";
  }

  const Case& c = GetParam();
  Scratch folder;
  std::string written = folder.file("framebuffer");
  TerminalSetup setup;
  setup.arguments = windowArguments(Terminal::kitty, c.columns, c.lines, c.points);
  setup.command = {HOSTPROBE_BINARY, "-b", "kitty"};
  setup.environment = {"HOSTPROBE_STILL=1", "HOSTPROBE_FRAMEBUFFER=" + written};
  TerminalScreen screen(Terminal::kitty, setup);
  ASSERT_EQ(screen.failure(), "");

  // kitty draws in software: the picture may take a while to show.
  auto deadline = Clock::now() + std::chrono::seconds(20);
  ProbePicture expected;
  ASSERT_TRUE(readProbePicture(written, deadline, expected)) << "the probe wrote no picture";
  ASSERT_EQ(unlikeItsMirrors(expected), "");
  EXPECT_EQ(shootUntil(screen, deadline,
                       [&](const Image& shot) {
                         return compareScaled(shot, expected, c.columns, c.lines);
                       }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Kitty,
                         KittyGraphics,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
