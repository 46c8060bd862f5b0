// The -b presentations on a real pseudo-terminal: what `auto` chooses from the
// window and from the terminal's answers, frames that never scroll, resizes,
// answers that are never taken as keys, and the restore.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/CellDecoder.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"
#include "vt/GraphicsEncoder.h"

namespace {

PtySetup sized(uint16_t rows, uint16_t columns) {
  PtySetup setup;
  setup.rows = rows;
  setup.columns = columns;
  return setup;
}

PtySetup typing(const std::string& keys) {
  PtySetup setup;
  setup.typedAhead = keys;
  return setup;
}

PtySetup withEnvironment(const std::vector<std::string>& environment) {
  PtySetup setup;
  setup.environment = environment;
  return setup;
}

constexpr char kFull[] = "\xE2\x96\x88";         // half blocks, all lit
constexpr char kBrailleFull[] = "\xE2\xA3\xBF";  // U+28FF, all eight dots
constexpr char kKittyAnswer[] = "\033_Gi=31;OK\033\\";
constexpr char kSixelAttributes[] = "\033[?62;4;22c";  // a VT340-like terminal
constexpr char kPlainAttributes[] = "\033[?1;2c";      // no sixel
constexpr char kSixelStart[] = "\033P";
constexpr char kKittyImage[] = "\033_Ga=T";

// The probe alternates black and white frames, so a white frame in the
// blitter's glyphs shows that frames are drawn with it.
bool showsHalfBlocks(const std::string& out, std::size_t from = 0) {
  return out.find(kFull, from) != std::string::npos;
}
bool showsBraille(const std::string& out, std::size_t from = 0) {
  return out.find(kBrailleFull, from) != std::string::npos;
}

TEST(Choice, AutoInASmallWindowUsesBrailleNeverScrollsAndFollowsResizes) {
  PtyJob job(HOSTPROBE_BINARY, {"-b", "auto"}, sized(24, 80));
  ASSERT_TRUE(job.pumpUntil([&] { return showsBraille(job.output); }));
  EXPECT_FALSE(showsHalfBlocks(job.output));

  // Whole frames so far, each starting with the colours, read by a terminal
  // of this size: nothing wraps, nothing scrolls, nothing unknown.
  std::size_t before = job.output.size();
  const std::string colours = "\033[38;5;231;48;5;16m";
  std::size_t first = job.output.find(colours);
  std::size_t last = job.output.rfind(colours);
  ASSERT_LT(first, last);
  CellDecoder small(CellBlitter::braille, 80, 24);
  small.feed(std::string_view(job.output).substr(first, last - first));
  EXPECT_TRUE(small.errors.empty()) << small.errors.front();
  EXPECT_EQ(small.clears, 1);

  job.resize(50, 130);
  ASSERT_TRUE(job.pumpUntil([&] { return showsHalfBlocks(job.output, before); }));
  // Cleared once for the new blitter.
  EXPECT_NE(job.output.find("\033[2J", before), std::string::npos);

  before = job.output.size();
  job.resize(24, 80);
  ASSERT_TRUE(job.pumpUntil([&] { return showsBraille(job.output, before); }));
  std::size_t framesEnd = job.output.size();

  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  // No frame ever wrote a line feed (it would scroll), nor does the restore,
  // which shows the cursor and leaves the alternate screen, the shell's
  // cursor coming back where it was.
  EXPECT_EQ(job.output.find('\n'), std::string::npos);
  EXPECT_GE(job.output.rfind("\033[0m"), framesEnd);
  EXPECT_EQ(job.output.substr(job.output.rfind("\033[0m")), "\033[0m\033[?25h\033[?1049l");
}

// Half blocks need 128 columns and 48 lines for the picture and one more
// line for the cursor below it; a window short of either gets braille.
TEST(Choice, AutoTakesHalfBlocksOnlyInAWindowOfTheirSize) {
  struct Case {
    uint16_t columns, lines;
    bool half;
  } cases[] = {{128, 49, true}, {128, 48, false}, {127, 49, false}};
  for (const Case& c : cases) {
    PtyJob job(HOSTPROBE_BINARY, {"-b", "auto"}, sized(c.lines, c.columns));
    ASSERT_TRUE(job.pumpUntil([&] {
      return showsHalfBlocks(job.output) || showsBraille(job.output);
    })) << c.columns
        << " x " << c.lines;
    EXPECT_EQ(showsHalfBlocks(job.output), c.half) << c.columns << " x " << c.lines;
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
  }
}

TEST(Choice, AutoChoosesAgainAcrossEachEdgeOfTheWindow) {
  PtyJob job(HOSTPROBE_BINARY, {"-b", "auto"}, sized(49, 128));
  ASSERT_TRUE(job.pumpUntil([&] { return showsHalfBlocks(job.output); }));
  const std::string colours = "\033[38;5;231;48;5;16m";
  struct Step {
    uint16_t columns, lines;
    bool half;
  } steps[] = {{128, 48, false}, {128, 49, true}, {127, 49, false}, {128, 49, true}};
  for (const Step& s : steps) {
    std::size_t mark = job.output.size();
    job.resize(s.lines, s.columns);
    auto shows = s.half ? showsHalfBlocks : showsBraille;
    auto showed = s.half ? showsBraille : showsHalfBlocks;
    ASSERT_TRUE(job.pumpUntil([&] { return shows(job.output, mark); }, 10))
        << s.columns << " x " << s.lines;
    // From the first frame drawn the new way, a few more frames, and all
    // drawn the same way.
    std::size_t first = job.output.rfind(colours);
    ASSERT_TRUE(job.pumpUntil([&] {
      std::size_t frames = 0;
      for (std::size_t at = job.output.find(colours, first); at != std::string::npos;
           at = job.output.find(colours, at + 1)) {
        ++frames;
      }
      return frames >= 4;
    }));
    EXPECT_FALSE(showed(job.output, first)) << s.columns << " x " << s.lines;
  }
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
}

TEST(Choice, AutoFollowsTheTerminalsAnswers) {
  struct Case {
    const char* name;
    std::string answers;
    const char* frameMark;  // what the first frames must contain
    bool needsKitty;
  } cases[] = {
      {"kitty", std::string(kKittyAnswer) + kPlainAttributes, kKittyImage, true},
      {"sixel", kSixelAttributes, kSixelStart, false},
      {"kitty before sixel", std::string(kKittyAnswer) + kSixelAttributes, kKittyImage, true},
      {"cells", kPlainAttributes, kFull, false},
  };
  for (const Case& c : cases) {
    if (c.needsKitty && !kittyAvailable()) {
      continue;
    }
    // The answers are already waiting when the program asks, and a key typed
    // during the wait comes after them: it must be the first frame's key
    // (typed keys: one a frame).
    PtyJob job(HOSTPROBE_BINARY, {"-b", "auto", "--keys=typed"}, typing(c.answers + "w.q"));
    int status = job.finish();
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    std::size_t asked = job.output.find("\033[c");
    ASSERT_NE(asked, std::string::npos) << c.name;
    if (c.needsKitty || c.frameMark == std::string(kFull)) {
      EXPECT_NE(job.output.find(kittyQuery), std::string::npos) << c.name;
    }
    if (c.frameMark == std::string(kFull)) {
      // Three keys, three frames: black, white, black. Only the white one
      // writes glyphs.
      EXPECT_TRUE(showsHalfBlocks(job.output, asked)) << c.name;
      EXPECT_EQ(job.output.find(kSixelStart, asked), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(job.count(c.frameMark), 3u) << c.name;
    }
    EXPECT_TRUE(sameAttributes(job.attributes(), job.saved())) << c.name;
  }
}

TEST(Choice, SixelScalesToTheWindowsPixelsAskingForThemWhenNeeded) {
  // The pseudo-terminal reports no pixel size, so the program asks; a window
  // of 1024 x 768 pixels in 60 lines has cells 12 pixels tall, and the
  // picture must end above the last line: 96 x 7 = 672 <= 59 x 12.
  struct Case {
    const char* name;
    std::string answers;
    const char* raster;
  } cases[] = {
      {"answered", "\033[4;768;1024t" + std::string(kSixelAttributes), "\"1;1;896;672"},
      {"no answer", kSixelAttributes, "\"1;1;512;384"},
  };
  for (const Case& c : cases) {
    PtyJob job(HOSTPROBE_BINARY, {"-b", "sixel", "--keys=typed"}, typing(c.answers + "wq"));
    int status = job.finish();
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    EXPECT_NE(job.output.find("\033[14t"), std::string::npos) << c.name;
    EXPECT_EQ(job.count(c.raster), 2u) << c.name;
    // The string is ended and the attributes reset on quit.
    EXPECT_NE(job.output.find("\033\\\033[0m"), std::string::npos) << c.name;
  }
}

TEST(Choice, AutoWithoutAnswersStartsWithCellsPromptly) {
  auto start = std::chrono::steady_clock::now();
  PtyJob job(HOSTPROBE_BINARY, {"-b", "auto"}, sized(24, 80));
  ASSERT_TRUE(job.pumpUntil([&] { return showsBraille(job.output); }));
  // The wait for answers is 200 ms; the first white frame follows at once.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
}

// Typed keys, a byte a frame (held keys read a and d together, a chord).
TEST(Choice, LateAnswersAreNeverTakenAsKeys) {
  Scratch scratch;
  std::string keys = scratch.file("keys");
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half", "--keys=typed", "--record", keys});
  ASSERT_TRUE(job.pumpUntil([&] { return showsHalfBlocks(job.output); }));
  job.type(std::string(kSixelAttributes) + "a" + kKittyAnswer + "\033[4;768;1024t" + "d");
  std::size_t frames = job.output.size();
  ASSERT_TRUE(job.pumpUntil([&] { return job.output.size() > frames + 20000; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  std::string recording = contentOf(keys);
  std::string taken;
  for (char key : recording) {
    if (key != '.') {
      taken += key;
    }
  }
  EXPECT_EQ(taken, "adq");
}

// An answer may reach the program in pieces. Each is typed in two, the
// second several frames (about 100 ms) after the first, in the middle of a
// run between two keys: only the keys reach the game and the recording.
TEST(Choice, AnswersInTwoPiecesAreNeverTakenAsKeys) {
  const std::string pixels = "\033[4;768;1024t";
  struct Case {
    const char* name;
    std::string answer;
    std::size_t split;  // the first piece's length
  } cases[] = {
      {"device attributes after ESC", kSixelAttributes, 1},
      {"device attributes within the parameters", kSixelAttributes, 6},
      {"kitty graphics after ESC _", kKittyAnswer, 2},
      {"kitty graphics within its ST", kKittyAnswer, sizeof kKittyAnswer - 2},
      {"window pixels after ESC [", pixels, 2},
      {"window pixels within a number", pixels, 9},
      {"keyboard flags after ESC [", "\033[?11u", 2},
      {"keyboard flags within the number", "\033[?11u", 4},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    std::string keys = scratch.file("keys");
    PtyJob job(HOSTPROBE_BINARY, {"-b", "half", "--record", keys});
    ASSERT_TRUE(job.pumpUntil([&] { return showsHalfBlocks(job.output); })) << c.name;
    // The recording grows a byte a frame: it tells which keys were taken, and
    // how many frames have passed.
    auto taken = [&](char key) { return contentOf(keys).find(key) != std::string::npos; };
    job.type("a");
    ASSERT_TRUE(job.pumpUntil([&] { return taken('a'); })) << c.name;
    job.type(c.answer.substr(0, c.split));
    std::size_t frames = contentOf(keys).size();
    ASSERT_TRUE(job.pumpUntil([&] { return contentOf(keys).size() >= frames + 7; })) << c.name;
    job.type(c.answer.substr(c.split) + "d");
    ASSERT_TRUE(job.pumpUntil([&] { return taken('d'); })) << c.name;
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
    std::string recording = contentOf(keys);
    recording.erase(std::remove(recording.begin(), recording.end(), '.'), recording.end());
    EXPECT_EQ(recording, "adq") << c.name;
  }
}

TEST(Choice, ResizesDuringASleepDoNotShortenIt) {
  // Each resize sends SIGWINCH, which cuts the sleep short; the rest of the
  // frame's two seconds must still be slept. Only a lower bound is checked: the
  // second frame cannot come sooner than its sleep, however slow the machine.
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half"}, withEnvironment({"HOSTPROBE_FRAME_MS=2000"}));
  const std::string colours = "\033[38;5;231;48;5;16m";
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(colours) >= 1; }));
  auto first = std::chrono::steady_clock::now();
  for (int i = 0; i < 6; ++i) {
    job.resize(static_cast<uint16_t>(50 + i % 2), 200);
    job.pumpUntil([] { return false; }, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(colours) >= 2; }));
  EXPECT_GE(std::chrono::steady_clock::now() - first, std::chrono::milliseconds(1500));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
}

TEST(Choice, CellFramesUseTheThemeIndependentColoursUnlessNoColor) {
  struct Case {
    std::vector<std::string> environment;
    bool colour;
  } cases[] = {{{}, true}, {{"NO_COLOR=1"}, false}};
  for (const Case& c : cases) {
    PtyJob job(HOSTPROBE_BINARY, {"-b", "braille"}, withEnvironment(c.environment));
    ASSERT_TRUE(job.pumpUntil([&] { return showsBraille(job.output); }));
    job.type("q");
    job.finish();
    // Never reverse video.
    EXPECT_EQ(job.output.find("\033[7m"), std::string::npos);
    EXPECT_EQ(job.output.find("\033[7;38"), std::string::npos);
    EXPECT_EQ(job.output.find("\033[38;5;231;48;5;16m") != std::string::npos, c.colour);
    EXPECT_EQ(job.output.find("38;5") != std::string::npos, c.colour);
  }
}

}  // namespace
