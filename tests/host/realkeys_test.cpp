// Keys as a real keyboard sends them: the game in xterm and in kitty on a
// virtual X server, keys held down and let go with xdotool, and the frames
// that took them read from the game's --record file as it grows.
//
// A terminal sends a held key once, then, after the keyboard's repeat delay
// (660 ms here), 25 times a second: typed keys step once, pause, then step
// only in the frames that meet a repeat. kitty reports presses and releases;
// in xterm the X server tells when a key comes up; with a server that never
// sees the keys the repeats are joined. Each test prints what it measured.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TerminalGame.h"
#include "tests/support/VirtualServer.h"

namespace {

using namespace std::chrono_literals;

// The time a terminal may take to pass a key's press or release on to the
// game: several times the tens of milliseconds kitty and xterm take here.
constexpr auto kLatency = 250ms;

#define SKIP_WITHOUT(terminal)                         \
  do {                                                 \
    std::string missing = cannotRun((terminal), true); \
    if (!missing.empty()) {                            \
      GTEST_SKIP() << missing;                         \
    }                                                  \
  } while (false)

// The frames from `from` up to `to` that did not take `key` (or, with
// `took`, that did), as "index:byte" for failure messages; empty when none.
std::string framesWhere(const std::string& recording,
                        std::size_t from,
                        std::size_t to,
                        char key,
                        bool took) {
  std::string found;
  for (std::size_t i = from; i < to && i < recording.size(); ++i) {
    if ((recording[i] == key) == took) {
      found += " " + std::to_string(i) + ":" + recording[i];
    }
  }
  return found;
}

// A hold of d in a level of the game, as recorded.
struct HeldRun {
  Hold hold;
  std::string recording;
  std::vector<SteadyTime> times;  // when each frame was taken
  HoldFigures figures;

  // The frames from the press to the end of the watch, with '|' where the
  // release was sent.
  std::string frames() const {
    std::size_t from = std::min(hold.pressBefore, recording.size());
    std::size_t release = std::clamp(hold.releaseBefore, from, recording.size());
    std::size_t to = std::clamp(hold.watchedTo, release, recording.size());
    return recording.substr(from, release - from) + "|" + recording.substr(release, to - release);
  }
};

// Starts a level in `terminal`, holds d for 1.5 s, watches for a second
// more, and quits with q, checking that the game ended as asked and left the
// terminal's keyboard flags as they were. Prints what it measured.
HeldRun holdD(Terminal terminal,
              const std::vector<std::string>& options,
              const char* what,
              const std::vector<std::string>& launcher = {}) {
  HeldRun run;
  TerminalGame game(terminal, options, launcher);
  std::string why;
  bool played =
      game.startLevel(why) && game.hold({"d"}, 1500ms, 1000ms, run.hold, why) && game.end("q", why);
  EXPECT_TRUE(played) << why;
  if (!played) {
    return run;
  }
  EXPECT_EQ(game.status(), "0") << game.errors();
  EXPECT_NE(game.flagsBefore(), "silent");
  EXPECT_EQ(game.flagsAfter(), game.flagsBefore());
  run.recording = game.recording();
  run.times = game.watch().times();
  EXPECT_EQ(run.recording.empty() ? ' ' : run.recording.back(), 'q');
  run.figures = measureHold(run.recording, run.times, run.hold, 'd');
  std::string line = std::string(nameOf(terminal)) + ", " + what + ": " + describe(run.figures);
  std::printf("%s\n  %s\n", line.c_str(), run.frames().c_str());
  ::testing::Test::RecordProperty(what, line);
  return run;
}

class TypedKeys : public ::testing::TestWithParam<Terminal> {};

// Typed keys are one byte a frame, in either terminal when asked for.
TEST_P(TypedKeys, AHeldKeyStepsOncePausesThenStepsWithTheRepeats) {
  SKIP_WITHOUT(GetParam());
  std::vector<std::string> options = {"-b", "half", "--keys=typed"};
  HeldRun run = holdD(GetParam(), options, "typed d held 1.5 s");
  const HoldFigures& figures = run.figures;
  ASSERT_NE(figures.firstStep, HoldFigures::kNone) << run.frames();
  EXPECT_LT(figures.firstStep, frameAt(run.times, run.hold.pressed + kLatency)) << run.frames();
  // The repeat delay: a step, then none until the keyboard repeats. Frames
  // late under load may bunch the repeats, never bring the second step near
  // the first.
  EXPECT_GE(figures.secondStepMs, 330) << run.frames();
  // The repeats come through, but not in every frame of the hold.
  EXPECT_GE(figures.steered, 2u) << run.frames();
  EXPECT_LT(figures.steered, figures.frames) << run.frames();
}

INSTANTIATE_TEST_SUITE_P(RealKeys,
                         TypedKeys,
                         ::testing::Values(Terminal::xterm, Terminal::kitty),
                         [](const ::testing::TestParamInfo<Terminal>& info) {
                           return std::string(nameOf(info.param));
                         });

// Ctrl-C from the keyboard ends the game by the interrupt, as the shell sees
// it, and leaves the keyboard flags as they were.
void interruptLeavesTheFlags(const std::vector<std::string>& options) {
  TerminalGame game(Terminal::kitty, options);
  std::string why;
  // Past the start-up questions: the keyboard is the game's by now.
  EXPECT_TRUE(game.waitForFrames(10, why) && game.end("ctrl+c", why)) << why;
  EXPECT_EQ(game.status(), "130") << game.errors();
  EXPECT_EQ(game.flagsBefore(), "0");
  EXPECT_EQ(game.flagsAfter(), game.flagsBefore());
}

TEST(RealKeys, InterruptFromKittyLeavesTheKeyboardFlags) {
  SKIP_WITHOUT(Terminal::kitty);
  interruptLeavesTheFlags({"-b", "half"});
}

// Held keys: the kitty keyboard protocol reports each key's press and
// release, so a held key counts in every frame and two held keys together.
TEST(RealKeys, KittyHeldKeyCountsInEveryFrameOfTheHold) {
  SKIP_WITHOUT(Terminal::kitty);
  HeldRun run = holdD(Terminal::kitty, {"-b", "half", "--keys=held"}, "held d held 1.5 s");
  ASSERT_NE(run.figures.firstStep, HoldFigures::kNone) << run.frames();
  EXPECT_LT(run.figures.firstStep, frameAt(run.times, run.hold.pressed + kLatency)) << run.frames();
  EXPECT_EQ(framesWhere(run.recording, run.figures.firstStep, run.hold.releaseBefore, 'd', false),
            "")
      << "frames of the hold without d: " << run.frames();
  EXPECT_EQ(framesWhere(run.recording, frameAt(run.times, run.hold.released + kLatency),
                        run.hold.watchedTo, 'd', true),
            "")
      << "frames with d after the release: " << run.frames();
}

TEST(RealKeys, KittyTwoHeldKeysMakeAChord) {
  SKIP_WITHOUT(Terminal::kitty);
  TerminalGame game(Terminal::kitty, {"-b", "half", "--keys=held"});
  std::string why;
  Hold hold;
  EXPECT_TRUE(game.startLevel(why) && game.hold({"w", "a"}, 1000ms, 500ms, hold, why) &&
              game.end("q", why))
      << why;
  // '@' + w (1) + a (2)
  EXPECT_NE(game.recording().find('C', hold.pressBefore), std::string::npos)
      << game.recording().substr(hold.pressBefore);
}

TEST(RealKeys, KittyHeldKeysInterruptLeavesTheKeyboardFlags) {
  SKIP_WITHOUT(Terminal::kitty);
  interruptLeavesTheFlags({"-b", "half", "--keys=held"});
}

// --- xterm: no keyboard protocol; the X server it runs on tells when a key
// comes up.

// Every frame from `from` to `to` took `key`: the first frame of that run
// reaching `to`, or kNone.
std::size_t runTo(const std::string& recording, std::size_t to, char key) {
  to = std::min(to, recording.size());
  std::size_t from = to;
  while (from > 0 && recording[from - 1] == key) {
    --from;
  }
  return from == to ? HoldFigures::kNone : from;
}

TEST(RealKeys, XtermHeldKeyCountsInEveryFrameThroughTheXServer) {
  SKIP_WITHOUT(Terminal::xterm);
  HeldRun run = holdD(Terminal::xterm, {"-b", "half"}, "X server d held 1.5 s");
  ASSERT_NE(run.figures.firstStep, HoldFigures::kNone) << run.frames();
  EXPECT_LT(run.figures.firstStep, frameAt(run.times, run.hold.pressed + kLatency)) << run.frames();
  EXPECT_EQ(framesWhere(run.recording, run.figures.firstStep, run.hold.releaseBefore, 'd', false),
            "")
      << "frames of the hold without d: " << run.frames();
  EXPECT_EQ(framesWhere(run.recording, frameAt(run.times, run.hold.released + kLatency),
                        run.hold.watchedTo, 'd', true),
            "")
      << "frames with d after the release: " << run.frames();
}

TEST(RealKeys, XtermTwoHeldKeysMakeAChord) {
  SKIP_WITHOUT(Terminal::xterm);
  TerminalGame game(Terminal::xterm, {"-b", "half"});
  std::string why;
  Hold hold;
  EXPECT_TRUE(game.startLevel(why) && game.hold({"w", "a"}, 1000ms, 500ms, hold, why) &&
              game.end("q", why))
      << why;
  // '@' + w (1) + a (2)
  EXPECT_NE(game.recording().find('C', hold.pressBefore), std::string::npos)
      << game.recording().substr(hold.pressBefore);
}

TEST(RealKeys, InterruptFromXtermEndsTheGame) {
  SKIP_WITHOUT(Terminal::xterm);
  TerminalGame game(Terminal::xterm, {"-b", "half"});
  std::string why;
  EXPECT_TRUE(game.waitForFrames(10, why) && game.end("ctrl+c", why)) << why;
  EXPECT_EQ(game.status(), "130") << game.errors();
  EXPECT_EQ(game.flagsAfter(), game.flagsBefore());
}

// The game's DISPLAY names a second server, which never sees the keys typed
// in xterm's window: it is found blind, and the repeats are joined. The run
// of d begins once the keyboard repeats and lasts to the release.
TEST(RealKeys, XtermWithABlindServerJoinsTheRepeats) {
  SKIP_WITHOUT(Terminal::xterm);
  VirtualServer blind;
  ASSERT_FALSE(blind.display().empty()) << "the second Xvfb did not start";
  HeldRun run = holdD(Terminal::xterm, {"-b", "half"}, "joined repeats d held 1.5 s",
                      {"env", "DISPLAY=" + blind.display()});
  ASSERT_NE(run.figures.firstStep, HoldFigures::kNone) << run.frames();
  EXPECT_LT(run.figures.firstStep, frameAt(run.times, run.hold.pressed + kLatency)) << run.frames();
  std::size_t run_ = runTo(run.recording, run.hold.releaseBefore, 'd');
  ASSERT_NE(run_, HoldFigures::kNone) << run.frames();
  // The repeat delay (660 ms), the blind server's three repeats, and the
  // frames a loaded machine may be late by.
  EXPECT_LT(run_, frameAt(run.times, run.hold.pressed + 660ms + 120ms + 2 * kLatency))
      << run.frames();
  // Let go within 150 ms of the last repeat.
  EXPECT_EQ(framesWhere(run.recording, frameAt(run.times, run.hold.released + 150ms + kLatency),
                        run.hold.watchedTo, 'd', true),
            "")
      << "frames with d after the release: " << run.frames();
}

}  // namespace
