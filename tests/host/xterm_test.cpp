// The picture as a real terminal shows it: the probe's fixed picture in xterm
// on a virtual X server, photographed and read back pixel by pixel, in a dark
// and a light theme, as half blocks, braille and sixel.
#include <algorithm>
#include <chrono>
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

// Clearly lit, clearly unlit: font edges blur a pixel's border, never its middle.
constexpr int kBright = 160;
constexpr int kDark = 96;

// How the picture lies in the window: one cell of `across` x `down`
// framebuffer pixels per character cell (half blocks 1 x 2, braille 2 x 4),
// or one square of `scale` screen pixels per framebuffer pixel (sixel); from
// the top-left corner in the classic output, and with -b centred in whole
// cells along each axis where the window has room.
struct Layout {
  int columns = 0;  // the window in cells, for the cell's size in screen pixels
  int lines = 0;
  int across = 1;
  int down = 2;
  bool dots = false;  // braille: each pixel is a small dot somewhere in its share
  bool pixels = false;
  bool centred = false;
};

// The first cell of a picture of `size` cells along an axis of `room`.
int centredIn(int room, int size) {
  return room > size ? (room - size) / 2 : 0;
}

// What the screen shows where each framebuffer pixel should be, compared with
// the framebuffer; empty when every pixel agrees.
std::string compare(const Image& shot, const ProbePicture& expected, const Layout& layout) {
  if (shot.width % layout.columns != 0 || shot.height % layout.lines != 0) {
    return "a window of " + std::to_string(shot.width) + " x " + std::to_string(shot.height) +
           " pixels is no whole number of cells";
  }
  const int cellW = shot.width / layout.columns;
  const int cellH = shot.height / layout.lines;
  int scale = 0;
  if (layout.pixels) {
    scale = static_cast<int>(sixelScale(kWidth, kHeight, static_cast<uint16_t>(layout.lines),
                                        static_cast<uint16_t>(shot.width),
                                        static_cast<uint16_t>(shot.height)));
    if (kWidth * scale > shot.width || kHeight * scale > shot.height) {
      return "the picture at scale " + std::to_string(scale) + " is larger than the window";
    }
  }
  // Where the picture starts, in screen pixels.
  int originX = 0, originY = 0;
  if (layout.centred && layout.pixels) {
    originX = cellW * centredIn(layout.columns, (kWidth * scale + cellW - 1) / cellW);
    originY = cellH * centredIn(layout.lines, (kHeight * scale + cellH - 1) / cellH);
  } else if (layout.centred) {
    originX = cellW * centredIn(layout.columns, kWidth / layout.across);
    originY = cellH * centredIn(layout.lines, kHeight / layout.down);
  }
  std::ostringstream seen;
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool lit = expected[y][x] == '#';
      bool right = false;
      if (layout.pixels) {
        // Real pixels: exactly white or exactly black in the middle of each square.
        const uint8_t* p =
            shot.at(originX + x * scale + scale / 2, originY + y * scale + scale / 2);
        bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
        right = lit ? white : black;
        seen << (white ? '#' : black ? '.' : '?');
      } else {
        // The pixel's share of its cell.
        int left =
            originX + (x / layout.across) * cellW + (x % layout.across) * cellW / layout.across;
        int right_ =
            originX + (x / layout.across) * cellW + (x % layout.across + 1) * cellW / layout.across;
        int top = originY + (y / layout.down) * cellH + (y % layout.down) * cellH / layout.down;
        int bottom =
            originY + (y / layout.down) * cellH + (y % layout.down + 1) * cellH / layout.down;
        int value = 0;
        if (layout.dots) {
          // A dot is a few pixels near the middle of its share; its blurred
          // rim may reach the next share, so the share's own rim is left out.
          int marginX = (right_ - left) / 5;
          int marginY = (bottom - top) / 5;
          for (int sy = top + marginY; sy < bottom - marginY; ++sy) {
            for (int sx = left + marginX; sx < right_ - marginX; ++sx) {
              value = std::max(value, shot.brightness(sx, sy));
            }
          }
        } else {
          value = shot.brightness((left + right_) / 2, (top + bottom) / 2);
        }
        right = lit ? value >= kBright : value <= kDark;
        seen << (value >= kBright ? '#' : value <= kDark ? '.' : '?');
      }
      wrong += right ? 0 : 1;
    }
    seen << '\n';
  }
  if (wrong == 0) {
    return "";
  }
  return std::to_string(wrong) + " pixel(s) wrong (cells of " + std::to_string(cellW) + " x " +
         std::to_string(cellH) + "); the screen shows ('?' neither bright nor dark):\n" +
         seen.str();
}

struct Case {
  const char* name;
  std::vector<std::string> theme;
  std::vector<std::string> options;   // the probe's
  std::vector<std::string> terminal;  // xterm's own: font, geometry, terminal type
  Layout layout;
};

const std::vector<std::string> kDarkTheme = {"-bg", "black", "-fg", "white"};
const std::vector<std::string> kLightTheme = {"-bg", "white", "-fg", "black"};
const std::vector<std::string> kHalfWindow = {"-fa", "DejaVu Sans Mono", "-fs",
                                              "8",   "-geometry",        "130x50+0+0"};
const std::vector<std::string> kBrailleWindow = {"-fa", "DejaVu Sans Mono", "-fs",
                                                 "12",  "-geometry",        "66x26+0+0"};
const std::vector<std::string> kSixelWindow = {"-ti", "vt340", "-fa",       "DejaVu Sans Mono",
                                               "-fs", "8",     "-geometry", "100x50+0+0"};

const Case kCases[] = {
    {"HalfBlocksDark", kDarkTheme, {}, kHalfWindow, {130, 50, 1, 2, false, false}},
    {"HalfBlocksLight", kLightTheme, {}, kHalfWindow, {130, 50, 1, 2, false, false}},
    {"BrailleDark",
     kDarkTheme,
     {"-b", "braille"},
     kBrailleWindow,
     {66, 26, 2, 4, true, false, true}},
    {"BrailleLight",
     kLightTheme,
     {"-b", "braille"},
     kBrailleWindow,
     {66, 26, 2, 4, true, false, true}},
    {"SixelDark", kDarkTheme, {"-b", "sixel"}, kSixelWindow, {100, 50, 1, 1, false, true, true}},
    {"SixelLight", kLightTheme, {"-b", "sixel"}, kSixelWindow, {100, 50, 1, 1, false, true, true}},
};

// Names the case in test listings, rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class RealTerminal : public ::testing::TestWithParam<Case> {};

TEST_P(RealTerminal, ShowsTheProbePictureLitWhiteOnBlack) {
  std::string missing = cannotRun(Terminal::xterm, false);
  if (!missing.empty()) {
    GTEST_SKIP() << missing;
  }

  const Case& c = GetParam();
  Scratch folder;
  std::string written = folder.file("framebuffer");
  TerminalSetup setup;
  setup.arguments = c.theme;
  setup.arguments.insert(setup.arguments.end(), c.terminal.begin(), c.terminal.end());
  setup.command = {HOSTPROBE_BINARY};
  setup.command.insert(setup.command.end(), c.options.begin(), c.options.end());
  setup.environment = {"HOSTPROBE_STILL=1", "HOSTPROBE_FRAMEBUFFER=" + written};
  TerminalScreen screen(Terminal::xterm, setup);
  ASSERT_EQ(screen.failure(), "");

  // The picture is up when the screen shows it; until the deadline it may
  // still be on its way.
  auto deadline = Clock::now() + std::chrono::seconds(12);
  ProbePicture expected;
  ASSERT_TRUE(readProbePicture(written, deadline, expected)) << "the probe wrote no picture";
  ASSERT_EQ(unlikeItsMirrors(expected), "");
  EXPECT_EQ(shootUntil(screen, deadline,
                       [&](const Image& shot) { return compare(shot, expected, c.layout); }),
            "");
}

INSTANTIATE_TEST_SUITE_P(Xterm,
                         RealTerminal,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
