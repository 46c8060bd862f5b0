// The bare command and the window, on a real pseudo-terminal: in a window too
// small for the classic picture it draws fitted frames that never wrap or
// scroll; where the picture fits, or the window does not say its size, the
// output is the classic one, byte for byte.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/CellDecoder.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"
#include "vt/Options.h"
#include "vt/WindowFit.h"

namespace {

const std::string kClassicStart = "\033[7;38;5;16;48;5;231m\033[H\033[2J";
const std::string kClassicFrame = "\033[2K\033[0;0H";
const std::string kCellFrame = "\033[38;5;231;48;5;16m";  // every cell frame starts so
const std::string kBrailleFull = "\xE2\xA3\xBF";          // U+28FF, all eight dots
const std::string kHalfFull = "\xE2\x96\x88";

PtySetup sized(uint16_t lines, uint16_t columns) {
  PtySetup setup;
  setup.rows = lines;
  setup.columns = columns;
  return setup;
}

std::size_t occurrences(const std::string& text, const std::string& what, std::size_t from = 0) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what, from); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

// The cell frames written so far, read by a terminal of the window's size:
// nothing may wrap, scroll or be unknown to it.
void expectFittedFrames(const std::string& output,
                        CellBlitter blitter,
                        unsigned columns,
                        unsigned lines,
                        const std::string& name) {
  std::size_t first = output.find(kCellFrame);
  std::size_t last = output.rfind(kCellFrame);
  ASSERT_LT(first, last) << name;
  CellDecoder terminal(blitter, columns, lines);
  terminal.feed(std::string_view(output).substr(first, last - first));
  EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << name;
  EXPECT_EQ(output.find('\n', first), output.rfind('\n')) << name << ": a frame wrote a line feed";
}

TEST(Fit, TheDecisionFollowsTheWindowAndTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    uint16_t columns, lines;
    Presentation presentation;
    KeysMode keys;
  } cases[] = {
      {{}, 80, 24, Presentation::automatic, KeysMode::automatic},
      {{}, 127, 49, Presentation::automatic, KeysMode::automatic},
      {{}, 128, 48, Presentation::automatic, KeysMode::automatic},
      {{}, 1, 1, Presentation::automatic, KeysMode::automatic},
      {{}, 128, 49, Presentation::classic, KeysMode::typed},
      {{}, 130, 50, Presentation::classic, KeysMode::typed},
      {{}, 0, 0, Presentation::classic, KeysMode::typed},
      {{}, 80, 0, Presentation::classic, KeysMode::typed},
      {{}, 0, 24, Presentation::classic, KeysMode::typed},
      {{"-k", "typed"}, 80, 24, Presentation::automatic, KeysMode::typed},
      {{"--keys=typed"}, 130, 50, Presentation::classic, KeysMode::typed},
      {{"-k", "auto"}, 80, 24, Presentation::automatic, KeysMode::automatic},
      {{"-k", "auto"}, 130, 50, Presentation::automatic, KeysMode::automatic},
      {{"--keys=held"}, 130, 50, Presentation::automatic, KeysMode::held},
      {{"--keys=held"}, 0, 0, Presentation::automatic, KeysMode::held},
      {{"--record", "keys"}, 80, 24, Presentation::automatic, KeysMode::automatic},
      {{"-b", "half"}, 80, 24, Presentation::half, KeysMode::automatic},
      {{"-b", "braille", "-k", "held"}, 80, 24, Presentation::braille, KeysMode::held},
      {{"-b", "sixel", "-k", "typed"}, 200, 60, Presentation::sixel, KeysMode::typed},
  };
  for (const Case& c : cases) {
    std::vector<std::string> strings{"asteroides"};
    strings.insert(strings.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv = pointers(strings);
    HostOptions options;
    std::string message;
    ASSERT_EQ(
        parseOptions(static_cast<int>(argv.size() - 1), argv.data(), nullptr, options, message),
        OptionsVerdict::run)
        << message;
    fitToWindow(options, c.columns, c.lines);
    std::string shown = std::to_string(c.columns) + " x " + std::to_string(c.lines) + ",";
    for (const std::string& a : c.arguments) {
      shown += " " + a;
    }
    EXPECT_EQ(options.presentation, c.presentation) << shown;
    EXPECT_EQ(options.keys, c.keys) << shown;
  }
}

// The game's classic output for these keys, as written where standard output
// is no terminal, with the line feeds as a terminal shows them (CR LF).
std::string classicOutput(const std::string& replay) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    close(out[0]);
    execl(ASTEROIDES_BINARY, ASTEROIDES_BINARY, "--replay", replay.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string output;
  char buffer[65536];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string shown;
  for (char c : output) {
    shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return shown;
}

// The game itself, played from a replay in windows on both sides of the
// classic picture's size.
TEST(Fit, TheGameIsClassicByteForByteOnlyWhereThePictureFits) {
  Scratch scratch;
  std::string replay = scratch.file("keys");
  writeFile(replay, std::string(40, '.') + "wwwaaasssddd" + std::string(8, '.') + "q");
  std::string classic = classicOutput(replay);
  ASSERT_EQ(classic.rfind(kClassicStart, 0), 0u);
  ASSERT_EQ(occurrences(classic, kClassicFrame), 61u);

  struct Case {
    uint16_t columns, lines;
    bool fitted;
  } cases[] = {{80, 24, true},   {127, 49, true},  {128, 48, true},
               {128, 49, false}, {130, 50, false}, {0, 0, false}};
  for (const Case& c : cases) {
    std::string name = std::to_string(c.columns) + " x " + std::to_string(c.lines);
    PtyJob job(ASTEROIDES_BINARY, {"--replay", replay}, sized(c.lines, c.columns));
    expectExitedRestoring(job, job.finish(120), 0);
    if (!c.fitted) {
      EXPECT_TRUE(job.output == classic) << name << ": not the classic output";
      continue;
    }
    EXPECT_EQ(job.output.find(kClassicStart), std::string::npos) << name;
    EXPECT_EQ(job.output.find(kClassicFrame), std::string::npos) << name;
    expectFittedFrames(job.output, CellBlitter::braille, c.columns, c.lines, name);
  }
}

// Decided once: a fitted run later enlarged goes on with half blocks, and a
// classic run later shrunk goes on with the classic frames.
TEST(Fit, TheDecisionIsMadeOnceAtStart) {
  {
    PtyJob job(HOSTPROBE_BINARY, {}, sized(24, 80));
    ASSERT_TRUE(job.pumpUntil([&] { return job.output.find(kBrailleFull) != std::string::npos; }));
    expectFittedFrames(job.output, CellBlitter::braille, 80, 24, "80 x 24");
    std::size_t mark = job.output.size();
    job.resize(50, 130);
    ASSERT_TRUE(
        job.pumpUntil([&] { return job.output.find(kHalfFull, mark) != std::string::npos; }));
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
    EXPECT_EQ(job.output.find(kClassicFrame), std::string::npos);
    EXPECT_EQ(job.output.find(kClassicStart), std::string::npos);
  }
  {
    PtyJob job(HOSTPROBE_BINARY, {}, sized(50, 130));
    ASSERT_TRUE(job.pumpUntil([&] { return occurrences(job.output, kClassicFrame) >= 3; }));
    std::size_t mark = job.output.size();
    job.resize(24, 80);
    ASSERT_TRUE(job.pumpUntil([&] { return occurrences(job.output, kClassicFrame, mark) >= 5; }));
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
    EXPECT_EQ(job.output.rfind(kClassicStart, 0), 0u);
    EXPECT_EQ(job.output.find(kCellFrame), std::string::npos);
  }
}

// Keys from a file in a small window: fitted frames, a byte a frame, and the
// terminal is asked nothing (its answers would have nowhere to go).
TEST(Fit, KeysFromAFileAreABytePerFrameAndNothingIsAsked) {
  Scratch scratch;
  std::string keys = scratch.file("keys");
  std::string recording = scratch.file("taken");
  writeFile(keys, "sxdWq");
  PtySetup setup = sized(24, 80);
  setup.inputFile = keys;
  PtyJob job(HOSTPROBE_BINARY, {"--record", recording}, setup);
  int status = job.finish();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A file's upper case is no key, as typed bytes without -b never were.
  EXPECT_EQ(contentOf(recording), "s.d.q");
  EXPECT_EQ(occurrences(job.output, kCellFrame), 5u);
  for (const char* question : {"\033[c", "\033[?u", "\033_G", "\033[14t"}) {
    EXPECT_EQ(job.output.find(question), std::string::npos) << job.output;
  }
  EXPECT_EQ(job.output.find(kClassicFrame), std::string::npos);
}

// -k auto and -k held without -b run as -b auto in any window: the terminal
// is asked how it reports keys, and here says it speaks the keyboard
// protocol (flags 0, then 11 kept after the push); the frames are the ones
// that fit.
TEST(Fit, HeldKeysWithoutBRunAsBAutoInAnyWindow) {
  const std::string kAsk = "\033[?u\033[c";
  const std::string kPush = "\033[>11u";
  const std::string kAttributes = "\033[?62;22c";
  struct Case {
    std::vector<std::string> arguments;
    uint16_t columns, lines;
    CellBlitter blitter;
  } cases[] = {
      {{"-k", "auto"}, 80, 24, CellBlitter::braille},
      {{"--keys=held"}, 80, 24, CellBlitter::braille},
      {{"-k", "held"}, 130, 50, CellBlitter::half},
      {{"--keys=auto"}, 130, 50, CellBlitter::half},
  };
  for (const Case& c : cases) {
    std::string name =
        c.arguments[0] + " in " + std::to_string(c.columns) + " x " + std::to_string(c.lines);
    PtyJob job(HOSTPROBE_BINARY, c.arguments, sized(c.lines, c.columns));
    ASSERT_TRUE(job.pumpUntil([&] { return job.output.find(kAsk) != std::string::npos; })) << name;
    job.type("\033[?0u" + kAttributes);
    ASSERT_TRUE(job.pumpUntil([&] { return job.output.find(kPush + kAsk) != std::string::npos; }))
        << name;
    job.type("\033[?11u" + kAttributes);
    ASSERT_TRUE(job.pumpUntil([&] { return occurrences(job.output, kCellFrame) >= 3; })) << name;
    job.type("q");
    expectExitedRestoring(job, job.finish(), 0);
    EXPECT_EQ(job.output.find(kClassicStart), std::string::npos) << name;
    EXPECT_EQ(job.output.find(kClassicFrame), std::string::npos) << name;
    expectFittedFrames(job.output, c.blitter, c.columns, c.lines, name);
  }
}

}  // namespace
