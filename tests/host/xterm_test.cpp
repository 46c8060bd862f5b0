// The picture as a real terminal shows it: the probe's fixed picture in xterm
// on a virtual X server, photographed and read back pixel by pixel, in a dark
// and a light theme, as half blocks, braille and sixel.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host/GraphicsEncoder.h"
#include "tests/support/Screenshot.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 128;
constexpr int kHeight = 96;

// Clearly lit, clearly unlit: font edges blur a pixel's border, never its middle.
constexpr int kBright = 160;
constexpr int kDark = 96;

// The probe's picture as it wrote it: '#' white, '.' black.
using Framebuffer = std::vector<std::string>;

bool readFramebuffer(const std::string& path, Framebuffer& rows) {
  std::ifstream file(path);
  rows.clear();
  for (std::string line; std::getline(file, line);) {
    rows.push_back(line);
  }
  return rows.size() == kHeight && std::all_of(rows.begin(), rows.end(), [](const std::string& r) {
           return r.size() == kWidth;
         });
}

struct TemporaryFolder {
  std::string path;
  TemporaryFolder() {
    std::string name = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    name += "/asteroides-xterm-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) {
      path = name;
    }
  }
  ~TemporaryFolder() {
    if (!path.empty()) {
      std::remove((path + "/framebuffer").c_str());
      std::remove((path + "/framebuffer.part").c_str());
      rmdir(path.c_str());
    }
  }
};

// How the picture lies in the window: from the top-left corner, one cell of
// `across` x `down` framebuffer pixels per character cell (half blocks 1 x 2,
// braille 2 x 4), or one square of `scale` screen pixels per framebuffer
// pixel (sixel).
struct Layout {
  int columns = 0;  // the window in cells, for the cell's size in screen pixels
  int lines = 0;
  int across = 1;
  int down = 2;
  bool dots = false;  // braille: each pixel is a small dot somewhere in its share
  bool pixels = false;
};

// What the screen shows where each framebuffer pixel should be, compared with
// the framebuffer; empty when every pixel agrees.
std::string compare(const Image& shot, const Framebuffer& expected, const Layout& layout) {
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
  std::ostringstream seen;
  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      bool lit = expected[y][x] == '#';
      bool right = false;
      if (layout.pixels) {
        // Real pixels: exactly white or exactly black in the middle of each square.
        const uint8_t* p = shot.at(x * scale + scale / 2, y * scale + scale / 2);
        bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
        right = lit ? white : black;
        seen << (white ? '#' : black ? '.' : '?');
      } else {
        // The pixel's share of its cell.
        int left = (x / layout.across) * cellW + (x % layout.across) * cellW / layout.across;
        int right_ = (x / layout.across) * cellW + (x % layout.across + 1) * cellW / layout.across;
        int top = (y / layout.down) * cellH + (y % layout.down) * cellH / layout.down;
        int bottom = (y / layout.down) * cellH + (y % layout.down + 1) * cellH / layout.down;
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
    {"BrailleDark", kDarkTheme, {"-b", "braille"}, kBrailleWindow, {66, 26, 2, 4, true, false}},
    {"BrailleLight", kLightTheme, {"-b", "braille"}, kBrailleWindow, {66, 26, 2, 4, true, false}},
    {"SixelDark", kDarkTheme, {"-b", "sixel"}, kSixelWindow, {100, 50, 1, 1, false, true}},
    {"SixelLight", kLightTheme, {"-b", "sixel"}, kSixelWindow, {100, 50, 1, 1, false, true}},
};

// Names the case in test listings, rather than its bytes.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class RealTerminal : public ::testing::TestWithParam<Case> {};

TEST_P(RealTerminal, ShowsTheProbePictureLitWhiteOnBlack) {
  std::vector<std::string> missing =
      missingPrograms({"Xvfb", "xterm", "xwd", "xwdtopnm", "xwininfo"});
  if (!missing.empty()) {
    std::string names;
    for (const std::string& m : missing) {
      names += " " + m;
    }
    GTEST_SKIP() << "needs xterm under Xvfb; missing:" << names
                 << " (apt-get install xterm xvfb x11-apps x11-utils netpbm fonts-dejavu-core)";
  }

  const Case& c = GetParam();
  TemporaryFolder folder;
  ASSERT_FALSE(folder.path.empty());
  std::string written = folder.path + "/framebuffer";
  XtermSetup setup;
  setup.xtermArguments = c.theme;
  setup.xtermArguments.insert(setup.xtermArguments.end(), c.terminal.begin(), c.terminal.end());
  setup.command = {HOSTPROBE_BINARY};
  setup.command.insert(setup.command.end(), c.options.begin(), c.options.end());
  setup.environment = {"HOSTPROBE_STILL=1", "HOSTPROBE_FRAMEBUFFER=" + written};
  XtermScreen screen(setup);
  ASSERT_EQ(screen.failure(), "");

  // The picture is up when the screen shows it; until the deadline it may
  // still be on its way.
  auto deadline = Clock::now() + std::chrono::seconds(12);
  Framebuffer expected;
  while (!readFramebuffer(written, expected) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kHeight)) << "the probe wrote no picture";
  // A picture that a flip, a shift or an inversion would change.
  std::size_t lit = 0;
  for (const std::string& row : expected) {
    lit += static_cast<std::size_t>(std::count(row.begin(), row.end(), '#'));
  }
  EXPECT_GT(lit, std::size_t{kWidth * kHeight / 10});
  EXPECT_LT(lit, std::size_t{kWidth * kHeight / 2});
  EXPECT_NE(expected, Framebuffer(expected.rbegin(), expected.rend()));
  Framebuffer mirrored = expected;
  for (std::string& row : mirrored) {
    std::reverse(row.begin(), row.end());
  }
  EXPECT_NE(expected, mirrored);
  std::string verdict;
  for (;;) {
    Image shot;
    std::string why;
    verdict = screen.shoot(shot, why) ? compare(shot, expected, c.layout) : why;
    if (verdict.empty() || Clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(verdict, "");
}

INSTANTIATE_TEST_SUITE_P(Xterm,
                         RealTerminal,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
