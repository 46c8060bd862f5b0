// How each -b presentation hands the terminal back, on a real
// pseudo-terminal: the restore's bytes to the last one on q, on a signal that
// ends the program and on Ctrl-Z, ending on the way back from the alternate
// screen; and after a continue, the alternate screen again, cleared and
// drawn whole.
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CellDecoder.h"
#include "tests/support/GraphicsDecoder.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"
#include "vt/GraphicsEncoder.h"

namespace {

// The pieces of a restore, in the order it writes them. A sixel or kitty
// string cut off by a signal mid-frame is ended first; the alternate screen
// is left last, bringing back the shell's screen and cursor.
const std::string kEndString = "\033\\";
const std::string kReset = "\033[0m";
const std::string kShowCursor = "\033[?25h";
const std::string kAlternateScreen = "\033[?1049h";
const std::string kMainScreen = "\033[?1049l";
const std::string kLeave = kReset + kShowCursor + kMainScreen;

const std::string kCellFrame = "\033[38;5;231;48;5;16m";  // every cell frame starts so
const std::string kSixelFrame = "\033P";
const std::string kKittyFrame = "\033_Ga=T";

PtySetup window(uint16_t lines, uint16_t columns, uint16_t pixelsWide, uint16_t pixelsHigh) {
  PtySetup setup;
  setup.rows = lines;
  setup.columns = columns;
  setup.pixelsWide = pixelsWide;
  setup.pixelsHigh = pixelsHigh;
  return setup;
}

struct Presented {
  const char* name;
  const char* blitter;
  PtySetup window;
  std::string frameMark;  // found once in every frame
  std::string restore;    // the restore's bytes, all of them
  bool kitty = false;     // needs kitty graphics in this build
};

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The probe alternates black and white frames, each written whole: 96
// pixel rows in lines of 2, 3 or 4 rows; a sixel picture at the window's
// largest scale whose lines' pixel height need not divide it; a kitty
// picture in the cells that keep its 4:3 shape, with and without the
// window's pixels.
std::vector<Presented> presentations() {
  const std::string graphics = kEndString + kLeave;
  const std::string kitty = kEndString + kittyDelete + kLeave;
  std::vector<Presented> all = {
      {"half", "half", window(60, 200, 0, 0), kCellFrame, kLeave},
      {"quadrant", "quadrant", window(60, 200, 0, 0), kCellFrame, kLeave},
      {"sextant", "sextant", window(60, 200, 0, 0), kCellFrame, kLeave},
      {"braille", "braille", window(60, 200, 0, 0), kCellFrame, kLeave},
      {"sixel in 12-pixel lines", "sixel", window(60, 200, 1024, 768), kSixelFrame, graphics},
      {"sixel in 11-pixel lines", "sixel", window(50, 100, 1000, 550), kSixelFrame, graphics},
      {"kitty without pixels", "kitty", window(50, 80, 0, 0), kKittyFrame, kitty, true},
      {"kitty in 18-pixel lines", "kitty", window(50, 100, 1000, 900), kKittyFrame, kitty, true},
  };
  return all;
}

TEST(Ending, EachPresentationsRestoreEndsTheOutputOnQSignalsAndStops) {
  struct Ending {
    const char* name;
    std::function<void(PtyJob&)> end;
  } endings[] = {
      {"q", [](PtyJob& j) { j.type("q"); }},
      {"SIGTERM", [](PtyJob& j) { kill(j.job(), SIGTERM); }},
      {"Ctrl-Z", [](PtyJob& j) { j.type("\x1a"); }},
  };
  for (const Presented& p : presentations()) {
    if (p.kitty && !kittyAvailable()) {
      continue;
    }
    for (const Ending& e : endings) {
      const std::string name = std::string(p.name) + ", " + e.name;
      // Typed keys: no focus reporting to turn off among the restore's bytes.
      PtyJob job(HOSTPROBE_BINARY, {"-b", p.blitter, "--keys=typed"}, p.window);
      ASSERT_TRUE(job.pumpUntil([&] { return job.count(p.frameMark) >= 3; })) << name;
      EXPECT_EQ(job.output.rfind(kAlternateScreen, 0), 0u) << name;
      std::size_t mark = job.output.size();
      e.end(job);
      if (std::string(e.name) == "Ctrl-Z") {
        ASSERT_TRUE(job.pumpUntil(
            [&] {
              return job.stopped() && job.output.find(kMainScreen, mark) != std::string::npos;
            },
            10))
            << name;
        // Stopped, with everything of the restore written.
        EXPECT_TRUE(job.echoing()) << name;
        EXPECT_TRUE(endsWith(job.output, p.restore))
            << name << ": ends with " << job.output.substr(job.output.size() - 60);
        mark = job.output.size();
        kill(job.job(), SIGCONT);
        ASSERT_TRUE(job.pumpUntil(
            [&] { return job.raw() && job.output.find(p.frameMark, mark) != std::string::npos; },
            10))
            << name;
        EXPECT_EQ(job.output.find(kAlternateScreen, mark), mark) << name << ": back at once";
        job.type("q");
      }
      int status = job.finish();
      EXPECT_EQ(job.count(kAlternateScreen), job.count(kMainScreen)) << name;
      if (std::string(e.name) == "SIGTERM") {
        ASSERT_TRUE(WIFSIGNALED(status)) << name;
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << name;
      } else {
        expectExitedRestoring(job, status, 0);
      }
      // A signal may cut a frame short; the restore ends whatever it began.
      EXPECT_TRUE(endsWith(job.output, p.restore))
          << name << ": ends with " << job.output.substr(job.output.size() - 60);
      if (std::string(e.name) != "SIGTERM") {
        // After q the last frame is whole: a picture's own string end, and
        // then the restore's.
        const std::string whole = p.frameMark == kCellFrame ? "" : kEndString;
        EXPECT_TRUE(endsWith(job.output, whole + p.restore)) << name;
      }
      if (p.frameMark == kCellFrame) {
        EXPECT_EQ(job.count(kEndString), 0u) << name << ": cells open no string to end";
      }
    }
  }
}

// The probe's still picture, as it wrote it ('#' white), in the framebuffer's
// layout: 96 rows of 16 bytes.
bool readStill(const std::string& path, std::vector<uint8_t>& pixels) {
  std::string text = contentOf(path);
  pixels.assign(1536, 0);
  std::size_t at = 0;
  for (unsigned y = 0; y < 96; ++y, ++at) {
    for (unsigned x = 0; x < 128; ++x, ++at) {
      if (at >= text.size()) {
        return false;
      }
      if (text[at] == '#') {
        pixels[y * 16 + x / 8] |= static_cast<uint8_t>(0x80 >> x % 8);
      }
    }
  }
  return true;
}

// Whether the output from `from` on, read by a terminal that starts blank,
// shows the picture: the cells of a whole frame, or one whole sixel image
// at `scale`.
bool showsPicture(const std::string& output,
                  std::size_t from,
                  const char* blitter,
                  const PtySetup& window,
                  uint32_t scale,
                  const std::vector<uint8_t>& still) {
  if (std::string(blitter) == "braille") {
    CellDecoder terminal(CellBlitter::braille, window.columns, window.rows);
    terminal.feed(std::string_view(output).substr(from));
    return terminal.pixels(96, 16) == still;
  }
  // The image from the cursor move that places it.
  std::size_t image = output.find("\033P", from);
  std::size_t start = image == std::string::npos ? image : output.rfind("\033[", image);
  std::size_t end = image == std::string::npos ? image : output.find(kEndString, image);
  if (end == std::string::npos) {
    return false;
  }
  Raster raster;
  std::string error;
  if (!decodeSixel(output.substr(start, end + 2 - start), raster, error) ||
      raster.width != 128 * scale || raster.height != 96 * scale) {
    return false;
  }
  for (uint32_t y = 0; y < raster.height; ++y) {
    for (uint32_t x = 0; x < raster.width; ++x) {
      bool white = still[y / scale * 16 + x / scale / 8] >> (7 - x / scale % 8) & 1;
      if (raster.at(x, y) != (white ? 0xFFFFFFu : 0x000000u)) {
        return false;
      }
    }
  }
  return true;
}

// A picture that does not change is written once; after a stop the shell
// may have written over it, so a continue clears the screen and draws it
// whole again.
TEST(Ending, AContinueClearsAndDrawsThePictureWhole) {
  struct Case {
    const char* blitter;
    PtySetup window;
    uint32_t scale;  // sixel: lines of 8 pixels, 59 of them above the last
  } cases[] = {
      {"braille", window(24, 64, 0, 0), 0},  // the picture's size: nothing to centre
      {"sixel", window(60, 200, 640, 480), 4},
  };
  for (Case& c : cases) {
    Scratch scratch;
    std::string written = scratch.file("framebuffer");
    c.window.environment = {"HOSTPROBE_STILL=1", "HOSTPROBE_FRAMEBUFFER=" + written};
    PtyJob job(HOSTPROBE_BINARY, {"-b", c.blitter, "--keys=typed"}, c.window);
    std::vector<uint8_t> still;
    ASSERT_TRUE(job.pumpUntil([&] { return readStill(written, still); })) << c.blitter;
    ASSERT_TRUE(job.pumpUntil([&] {
      return showsPicture(job.output, 0, c.blitter, c.window, c.scale, still);
    })) << c.blitter;

    for (int stop = 1; stop <= 2; ++stop) {
      std::size_t mark = job.output.size();
      job.type("\x1a");
      ASSERT_TRUE(job.pumpUntil(
          [&] { return job.stopped() && job.output.find(kMainScreen, mark) != std::string::npos; },
          10))
          << c.blitter << ", stop " << stop;
      EXPECT_TRUE(job.echoing()) << c.blitter;
      mark = job.output.size();
      kill(job.job(), SIGCONT);
      ASSERT_TRUE(job.pumpUntil(
          [&] {
            return job.raw() && showsPicture(job.output, mark, c.blitter, c.window, c.scale, still);
          },
          10))
          << c.blitter << ", continue " << stop;
      // Back on the alternate screen, the cursor hidden again, then black
      // around the picture and the screen cleared before anything is drawn.
      std::string resumed = job.output.substr(mark);
      EXPECT_EQ(resumed.rfind(kAlternateScreen + "\033[?25l" + kCellFrame + "\033[H\033[2J", 0), 0u)
          << c.blitter << ": " << resumed.substr(0, 40);
    }
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
  }
}

}  // namespace
