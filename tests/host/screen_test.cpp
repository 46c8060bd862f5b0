// The -b picture on a real pseudo-terminal's screen: the alternate screen,
// entered at start and left on every way out, so that the shell's screen
// comes back; where the picture sits in a window larger or smaller than it;
// and the line a picture the window cut leaves at the end.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CellDecoder.h"
#include "tests/support/GraphicsDecoder.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"
#include "tests/support/Screenshot.h"
#include "vt/GraphicsEncoder.h"

namespace {

const std::string kAlternateScreen = "\033[?1049h";
const std::string kMainScreen = "\033[?1049l";
const std::string kShowCursor = "\033[?25h";
const std::string kCellFrame = "\033[38;5;231;48;5;16m";  // every cell frame starts so

PtySetup window(uint16_t lines,
                uint16_t columns,
                uint16_t pixelsWide = 0,
                uint16_t pixelsHigh = 0) {
  PtySetup setup;
  setup.rows = lines;
  setup.columns = columns;
  setup.pixelsWide = pixelsWide;
  setup.pixelsHigh = pixelsHigh;
  return setup;
}

// The probe's still picture, once it has written it, in `written`.
PtySetup still(PtySetup setup, const std::string& written) {
  setup.environment = {"HOSTPROBE_STILL=1", "HOSTPROBE_FRAMEBUFFER=" + written};
  return setup;
}

bool readStill(PtyJob& job, const std::string& written, ProbePicture& picture) {
  return job.pumpUntil(
      [&] { return readProbePicture(written, std::chrono::steady_clock::now(), picture); });
}

// A screen of `columns` x `lines` cells of `blitter` as pixels, the window's
// width in whole bytes a row: the picture with its top-left cell at cell
// (column, line), cut by the window's edges, black around it.
std::vector<uint8_t> placed(const ProbePicture& picture,
                            CellBlitter blitter,
                            unsigned columns,
                            unsigned lines,
                            unsigned column,
                            unsigned line) {
  const CellShape shape = cellShape(blitter);
  const unsigned width = columns * shape.width, height = lines * shape.height;
  const unsigned rowBytes = (width + 7) / 8;
  std::vector<uint8_t> pixels(static_cast<std::size_t>(height) * rowBytes, 0);
  for (unsigned y = 0; y < 96; ++y) {
    for (unsigned x = 0; x < 128; ++x) {
      unsigned sx = column * shape.width + x, sy = line * shape.height + y;
      if (picture[y][x] == '#' && sx < width && sy < height) {
        pixels[sy * rowBytes + sx / 8] |= static_cast<uint8_t>(0x80 >> sx % 8);
      }
    }
  }
  return pixels;
}

std::vector<uint8_t> shown(const CellDecoder& terminal,
                           CellBlitter blitter,
                           unsigned columns,
                           unsigned lines) {
  const CellShape shape = cellShape(blitter);
  return terminal.pixels(lines * shape.height, (columns * shape.width + 7) / 8);
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every way the program can end, or stop, after it has entered the
// alternate screen, leaves it, and the switch back is the last thing that
// could move the cursor: after it comes, at most, one line of text.
TEST(Screen, EveryWayOutLeavesTheAlternateScreen) {
  auto key = [](const char* k) { return [k](PtyJob& j) { j.type(k); }; };
  auto send = [](int s) { return [s](PtyJob& j) { kill(j.job(), s); }; };
  auto nothing = [](PtyJob&) {};
  const std::vector<std::string> typed = {"-b", "half", "--keys=typed"};
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(PtyJob&)> end;
    int signal;  // the signal that ends it, or 0: it exits
    int code;
    bool frames;  // frames come before the end
  } cases[] = {
      {"q", typed, key("q"), 0, 0, true},
      {"interrupt key", typed, key("\x03"), SIGINT, 0, true},
      {"quit key", typed, key("\x1c"), SIGQUIT, 0, true},
      {"SIGTERM", typed, send(SIGTERM), SIGTERM, 0, true},
      {"SIGHUP", typed, send(SIGHUP), SIGHUP, 0, true},
      {"SIGPIPE", typed, send(SIGPIPE), SIGPIPE, 0, true},
      {"SIGALRM", typed, send(SIGALRM), SIGALRM, 0, true},
      {"SIGUSR1", typed, send(SIGUSR1), SIGUSR1, 0, true},
      {"SIGUSR2", typed, send(SIGUSR2), SIGUSR2, 0, true},
      {"SIGSEGV", typed, send(SIGSEGV), SIGSEGV, 0, true},
      {"SIGBUS", typed, send(SIGBUS), SIGBUS, 0, true},
      {"SIGFPE", typed, send(SIGFPE), SIGFPE, 0, true},
      {"SIGILL", typed, send(SIGILL), SIGILL, 0, true},
      {"SIGABRT", typed, send(SIGABRT), SIGABRT, 0, true},
      // No protocol answers and no X server: refused once the terminal has
      // been asked, from the alternate screen.
      {"refused at start", {"-b", "half", "-k", "held"}, nothing, 0, 2, false},
      {"failing at start", {"fail", "-b", "half", "--keys=typed"}, nothing, 0, 1, false},
  };
  for (const Case& c : cases) {
    PtyJob job(HOSTPROBE_BINARY, c.arguments, window(60, 200));
    if (c.frames) {
      ASSERT_TRUE(job.pumpUntil([&] { return job.count(kCellFrame) >= 2; })) << c.name;
    }
    c.end(job);
    int status = job.finish();
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
      EXPECT_TRUE(sameAttributes(job.attributes(), job.saved())) << c.name;
    } else {
      expectExitedRestoring(job, status, c.code);
    }
    EXPECT_EQ(job.output.rfind(kAlternateScreen, 0), 0u) << c.name << ": the first thing written";
    EXPECT_EQ(job.count(kAlternateScreen), 1u) << c.name;
    EXPECT_EQ(job.count(kMainScreen), 1u) << c.name;
    std::size_t left = job.output.rfind(kShowCursor + kMainScreen);
    ASSERT_NE(left, std::string::npos) << c.name;
    std::string after = job.output.substr(left + kShowCursor.size() + kMainScreen.size());
    EXPECT_EQ(after.find('\033'), std::string::npos) << c.name << ": " << after;
    EXPECT_EQ(after.empty(), c.code == 0) << c.name << ": " << after;
    if (!after.empty()) {
      EXPECT_EQ(after.rfind("asteroides: ", 0) == 0 || after.rfind("hostprobe: ", 0) == 0, true)
          << c.name << ": " << after;
      EXPECT_EQ(after.find('\n'), after.size() - 1) << c.name << ": one line";
    }
  }
}

// A terminal model that keeps both screens: the shell's screen and cursor
// before the game, the picture during it, and the shell's again after q,
// with the cursor where the shell left it and shown.
TEST(Screen, AfterQTheTerminalShowsTheShellsScreenAgain) {
  Scratch scratch;
  std::string written = scratch.file("framebuffer");
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half", "--keys=typed"}, still(window(52, 140), written));
  CellDecoder terminal(CellBlitter::half, 140, 52);
  // What the shell left: a few cells drawn, the cursor at line 7, column 3.
  terminal.feed("\033[2;1H\xE2\x96\x88\xE2\x96\x80\033[51;139H\xE2\x96\x84\033[7;3H");
  const CellDecoder shell = terminal;
  // Output read so far may end inside a glyph: the terminal reads it all
  // from the shell's screen each time.
  auto feed = [&] {
    terminal = shell;
    terminal.feed(job.output);
  };

  ProbePicture picture;
  ASSERT_TRUE(readStill(job, written, picture));
  std::vector<uint8_t> centred = placed(picture, CellBlitter::half, 140, 52, 6, 2);
  ASSERT_TRUE(job.pumpUntil([&] {
    feed();
    return shown(terminal, CellBlitter::half, 140, 52) == centred;
  }));
  EXPECT_TRUE(terminal.alternate);
  EXPECT_FALSE(terminal.cursorShown);

  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  feed();
  EXPECT_EQ(terminal.errors, std::vector<std::string>{});
  EXPECT_FALSE(terminal.alternate);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(shown(terminal, CellBlitter::half, 140, 52), shown(shell, CellBlitter::half, 140, 52));
  EXPECT_EQ(terminal.cursorLine(), 6u);
  EXPECT_EQ(terminal.cursorColumn(), 2u);
}

// Keys from a file, the picture on the terminal: the alternate screen all
// the same, so that the shell's screen and cursor come back after the q.
TEST(Screen, KeysFromAFileStillGiveTheShellsScreenBack) {
  Scratch scratch;
  PtySetup setup = window(52, 140);
  setup.inputFile = scratch.file("keys");
  writeFile(setup.inputFile, std::string(20, '.') + "q");
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half"}, setup);
  expectExitedRestoring(job, job.finish(), 0);
  EXPECT_EQ(job.count(kCellFrame), 21u);
  CellDecoder terminal(CellBlitter::half, 140, 52);
  terminal.feed("\033[2;1H\xE2\x96\x88\xE2\x96\x80\033[51;139H\xE2\x96\x84\033[7;3H");
  const CellDecoder shell = terminal;
  terminal.feed(job.output);
  EXPECT_EQ(terminal.errors, std::vector<std::string>{});
  EXPECT_FALSE(terminal.alternate);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(shown(terminal, CellBlitter::half, 140, 52), shown(shell, CellBlitter::half, 140, 52));
  EXPECT_EQ(terminal.cursorLine(), 6u);
  EXPECT_EQ(terminal.cursorColumn(), 2u);
}

// Standard output a file: no alternate screen, and the picture from the
// top-left corner (the window, if any, is not the file's). The restore puts
// the cursor below the picture, as before there was an alternate screen.
TEST(Screen, OutputToAFileHasNoAlternateScreenAndThePictureStaysInTheCorner) {
  Scratch scratch;
  PtySetup setup = window(52, 140);
  setup.outputFile = scratch.file("out");
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half", "--keys=typed"}, setup);
  ASSERT_TRUE(job.pumpUntil([&] { return contentOf(setup.outputFile).size() > 20000; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  std::string out = contentOf(setup.outputFile);
  EXPECT_EQ(out.find("?1049"), std::string::npos);
  EXPECT_EQ(out.rfind("\033[?25l" + kCellFrame + "\033[H\033[2J", 0), 0u) << out.substr(0, 40);
  EXPECT_TRUE(endsWith(out, "\033[0m\033[48;1H\n" + kShowCursor));
  // The first frame's second line starts at the first column.
  EXPECT_NE(out.find("\033[2H"), std::string::npos);
  EXPECT_EQ(job.output, "");  // nothing on standard error
}

// Cell blitters: centred along each axis where the window has room, from
// the edge where it has none (cut there); in a window that does not say its
// size, from the top-left corner.
TEST(Screen, CellPicturesAreCentredWhereTheWindowIsLarger) {
  struct Case {
    const char* name;
    CellBlitter blitter;
    uint16_t columns, lines;  // the window (0 x 0: not told)
    unsigned column, line;    // where the picture's top-left cell is
  } cases[] = {
      // 128 x 48 cells in 140 x 52: 12 and 4 to spare.
      {"half", CellBlitter::half, 140, 52, 6, 2},
      // 64 x 48 in 101 x 57: 37 and 9 to spare, the odd cell right and below.
      {"quadrant", CellBlitter::quadrant, 101, 57, 18, 4},
      // 64 x 32 in 70 x 30: wider than the picture, not as tall.
      {"sextant", CellBlitter::sextant, 70, 30, 3, 0},
      // 64 x 24 in 60 x 40: as tall as it twice, not as wide.
      {"braille", CellBlitter::braille, 60, 40, 0, 8},
      {"half, window size unknown", CellBlitter::half, 0, 0, 0, 0},
  };
  const char* names[] = {"half", "quadrant", "sextant", "braille"};
  for (const Case& c : cases) {
    Scratch scratch;
    std::string written = scratch.file("framebuffer");
    PtyJob job(HOSTPROBE_BINARY, {"-b", names[static_cast<unsigned>(c.blitter)], "--keys=typed"},
               still(window(c.lines, c.columns), written));
    ProbePicture picture;
    ASSERT_TRUE(readStill(job, written, picture)) << c.name;
    // An unknown window: a terminal of the picture's size reads the frames.
    const CellShape shape = cellShape(c.blitter);
    unsigned columns = c.columns > 0 ? c.columns : 128 / shape.width;
    unsigned lines = c.lines > 0 ? c.lines : 96 / shape.height;
    CellDecoder terminal(c.blitter, columns, lines);
    std::vector<uint8_t> want = placed(picture, c.blitter, columns, lines, c.column, c.line);
    bool centred = job.pumpUntil([&] {
      terminal = CellDecoder(c.blitter, columns, lines);
      terminal.feed(job.output);
      return shown(terminal, c.blitter, columns, lines) == want;
    });
    EXPECT_TRUE(centred) << c.name;
    EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << c.name;
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
  }
}

// Each resize reads the window again and centres the picture in it anew.
TEST(Screen, AResizeCentresThePictureAgain) {
  Scratch scratch;
  std::string written = scratch.file("framebuffer");
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half", "--keys=typed"}, still(window(52, 140), written));
  ProbePicture picture;
  ASSERT_TRUE(readStill(job, written, picture));
  struct Step {
    uint16_t columns, lines;
    unsigned column, line;
  } steps[] = {{140, 52, 6, 2}, {151, 60, 11, 6}, {120, 50, 0, 1}, {128, 48, 0, 0}};
  std::size_t mark = 0;
  for (const Step& s : steps) {
    if (&s != steps) {  // the first is the window it starts in
      mark = job.output.size();
      job.resize(s.lines, s.columns);
    }
    // A resize clears the screen: a terminal of the new size reads from there.
    std::vector<uint8_t> want =
        placed(picture, CellBlitter::half, s.columns, s.lines, s.column, s.line);
    bool centred = job.pumpUntil([&] {
      std::size_t clear = job.output.find("\033[2J", mark);
      if (clear == std::string::npos) {
        return false;
      }
      CellDecoder terminal(CellBlitter::half, s.columns, s.lines);
      terminal.feed(std::string_view(job.output).substr(clear));
      return terminal.errors.empty() &&
             shown(terminal, CellBlitter::half, s.columns, s.lines) == want;
    });
    EXPECT_TRUE(centred) << s.columns << " x " << s.lines;
  }
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
}

// Sixel images start at a cell, and kitty's pictures are placed at one:
// both are centred in whole cells.
TEST(Screen, GraphicsAreCentredInWholeCells) {
  struct Case {
    const char* name;
    const char* blitter;
    PtySetup window;
    unsigned column, line;  // the first cell
  } cases[] = {
      // Cells of 8 x 16: scale 7 (xterm's limit of 1000 pixels), 896 x 672
      // pixels, 112 x 42 cells of 200 x 60.
      {"sixel", "sixel", window(60, 200, 1600, 960), 44, 9},
      // Cells of 10 x 18: 100 x 42 cells of 100 x 51, 9 lines to spare.
      {"kitty, spare lines", "kitty", window(51, 100, 1000, 918), 0, 4},
      // 120 x 50 cells of 201 x 50, 81 columns to spare.
      {"kitty, spare columns", "kitty", window(50, 201, 2010, 900), 40, 0},
      // Without a pixel size: 80 columns, 30 lines of 50.
      {"kitty without pixels", "kitty", window(50, 80), 0, 10},
  };
  for (const Case& c : cases) {
    if (std::string(c.blitter) == "kitty" && !kittyAvailable()) {
      continue;
    }
    PtyJob job(HOSTPROBE_BINARY, {"-b", c.blitter, "--keys=typed"}, c.window);
    const std::string start = std::string(c.blitter) == "sixel" ? "\033P" : "\033_Ga=T";
    ASSERT_TRUE(job.pumpUntil([&] {
      std::size_t at = job.output.find(start);
      return at != std::string::npos && job.output.find("\033\\", at) != std::string::npos;
    })) << c.name;
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
    // The frame from its cursor move to the end of its last string.
    std::size_t at = job.output.find(start);
    std::size_t move = job.output.rfind("\033[", at);
    ASSERT_NE(move, std::string::npos) << c.name;
    if (std::string(c.blitter) == "sixel") {
      std::size_t end = job.output.find("\033\\", at) + 2;
      Raster raster;
      std::string error;
      ASSERT_TRUE(decodeSixel(job.output.substr(move, end - move), raster, error))
          << c.name << ": " << error;
      EXPECT_EQ(raster.width, 896u) << c.name;
      EXPECT_EQ(raster.column, c.column) << c.name;
      EXPECT_EQ(raster.line, c.line) << c.name;
    } else {
      // The chunks up to the one that says no more follow.
      std::size_t end = job.output.find("m=0", at);
      ASSERT_NE(end, std::string::npos) << c.name;
      end = job.output.find("\033\\", end) + 2;
      KittyImage image;
      std::string error;
      ASSERT_TRUE(decodeKitty(job.output.substr(move, end - move), image, error))
          << c.name << ": " << error;
      EXPECT_EQ(image.raster.column, c.column) << c.name;
      EXPECT_EQ(image.raster.line, c.line) << c.name;
    }
  }
}

// A picture the window cut leaves one line on standard error once the
// terminal is restored, after q and after a signal that ends the game; one
// that was never cut leaves nothing, and nor does the classic output.
TEST(Screen, APictureTheWindowCutSaysSoAtTheEnd) {
  const std::string autoFits = "-b auto chooses one that fits";
  const std::string larger = "a larger window or a smaller font shows it whole";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    PtySetup window;
    std::string line;  // "" none
  } cases[] = {
      {"quadrant in 80 x 24",
       {"-b", "quadrant"},
       window(24, 80),
       "asteroides: the window (80 \xC3\x97 24) was too small for -b quadrant (64 \xC3\x97 48 "
       "cells); " +
           autoFits},
      {"half in 200 x 40",
       {"-b", "half"},
       window(40, 200),
       "asteroides: the window (200 \xC3\x97 40) was too small for -b half (128 \xC3\x97 48 "
       "cells); " +
           autoFits},
      {"braille in 50 x 30",
       {"-b", "braille"},
       window(30, 50),
       "asteroides: the window (50 \xC3\x97 30) was too small for -b braille (64 \xC3\x97 24 "
       "cells); " +
           larger},
      {"auto in 50 x 20",
       {"-b", "auto"},
       window(20, 50),
       "asteroides: the window (50 \xC3\x97 20) was too small for -b braille (64 \xC3\x97 24 "
       "cells); " +
           larger},
      // Cells of 8 x 16: 80 pixels across for a picture of 128.
      {"sixel in 80 x 128 pixels",
       {"-b", "sixel"},
       window(8, 10, 80, 128),
       "asteroides: the window (80 \xC3\x97 128 pixels) was too small for -b sixel (128 \xC3\x97 "
       "96 pixels above its last line); " +
           larger},
      // Cells of 8 x 16 again: at the smallest scale the picture reaches the
      // last line, which it would scroll.
      {"sixel in 20 x 6",
       {"-b", "sixel"},
       window(6, 20, 160, 96),
       "asteroides: the window (160 \xC3\x97 96 pixels) was too small for -b sixel (128 \xC3\x97 "
       "96 pixels above its last line); " +
           larger},
      {"quadrant in 64 x 48", {"-b", "quadrant"}, window(48, 64), ""},
      {"auto in 80 x 24", {"-b", "auto"}, window(24, 80), ""},
      {"sixel in 200 x 60", {"-b", "sixel"}, window(60, 200, 1600, 960), ""},
      {"kitty in 10 x 5", {"-b", "kitty"}, window(5, 10), ""},
      {"the classic output", {}, window(49, 128), ""},
  };
  for (const Case& c : cases) {
    if (c.arguments.size() > 1 && c.arguments[1] == "kitty" && !kittyAvailable()) {
      continue;
    }
    for (bool bySignal : {false, true}) {
      const std::string name = std::string(c.name) + (bySignal ? ", SIGTERM" : ", q");
      std::vector<std::string> arguments = c.arguments;
      if (!arguments.empty()) {
        arguments.push_back("--keys=typed");
      }
      PtyJob job(HOSTPROBE_BINARY, arguments, c.window);
      ASSERT_TRUE(job.pumpUntil([&] { return job.output.size() > 2000; })) << name;
      if (bySignal) {
        kill(job.job(), SIGTERM);
        job.finish();
      } else {
        job.type("q");
        expectExitedRestoring(job, job.finish(), 0);
      }
      // The line (the terminal ends it with CR LF) comes after the restore.
      std::size_t restored =
          c.arguments.empty() ? job.output.rfind("\033[0m") : job.output.rfind(kMainScreen);
      ASSERT_NE(restored, std::string::npos) << name;
      std::string after = job.output.substr(restored + (c.arguments.empty() ? 4 : 8));
      EXPECT_EQ(after, c.line.empty() ? "" : c.line + "\r\n") << name;
      EXPECT_EQ(job.count("too small"), c.line.empty() ? 0u : 1u) << name;
    }
  }
}

// A window cut only for a while still says so: the last cut is told.
TEST(Screen, ACutBeforeAResizeIsStillTold) {
  PtyJob job(HOSTPROBE_BINARY, {"-b", "quadrant", "--keys=typed"}, window(40, 80));
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kCellFrame) >= 3; }));
  job.resize(50, 100);
  std::size_t mark = job.output.size();
  ASSERT_TRUE(job.pumpUntil([&] { return job.output.find("\033[2J", mark) != std::string::npos; }));
  ASSERT_TRUE(job.pumpUntil([&] { return job.output.size() > mark + 20000; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  EXPECT_TRUE(endsWith(job.output,
                       kMainScreen +
                           "asteroides: the window (80 \xC3\x97 40) was too small for -b quadrant "
                           "(64 \xC3\x97 48 cells); -b auto chooses one that fits\r\n"));
}

}  // namespace
