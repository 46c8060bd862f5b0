// Held keys in a real pseudo-terminal, with the test playing a terminal that
// speaks the kitty keyboard protocol: it answers the questions, then sends
// press, repeat and release events. The recording (a byte a frame) shows what
// each frame took.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"

namespace {

const std::string kAsk = "\033[?u\033[c";
const std::string kPush = "\033[>11u";
const std::string kPop = "\033[<u";
const std::string kFocusOn = "\033[?1004h";
const std::string kFocusOff = "\033[?1004l";
const std::string kReset = "\033[0m";
const std::string kHideCursor = "\033[?25l";
const std::string kAttributes = "\033[?62;22c";

constexpr int kPress = 1, kRepeat = 2, kRelease = 3;
constexpr int kCtrl = 5;  // 1 + the Ctrl bit

// A key event as the protocol sends it.
std::string key(int code, int event = kPress, int modifiers = 1) {
  if (event == kPress && modifiers == 1) {
    return "\033[" + std::to_string(code) + "u";
  }
  return "\033[" + std::to_string(code) + ";" + std::to_string(modifiers) + ":" +
         std::to_string(event) + "u";
}

enum class Answers { protocol, onlyAttributes };

// The program with -b and a recording, on a terminal the test plays.
struct Pad {
  Scratch scratch;
  std::string recording = scratch.file("keys");
  std::unique_ptr<PtyJob> job;

  explicit Pad(const std::string& program = HOSTPROBE_BINARY, std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"-b", "half", "--record", recording};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    job = std::make_unique<PtyJob>(program, arguments);
  }

  std::string keys() const { return contentOf(recording); }
  bool waitFor(const std::function<bool()>& done) { return job->pumpUntil(done, 30); }
  // Waits for `n` more frames.
  bool frames(std::size_t n) {
    std::size_t wanted = keys().size() + n;
    return waitFor([&] { return keys().size() >= wanted; });
  }
  // Waits until a frame after the `mark`-th has taken `byte`.
  bool takes(char byte, std::size_t mark) {
    return waitFor([&] {
      std::string k = keys();
      return k.size() > mark && k.find(byte, mark) != std::string::npos;
    });
  }
  bool found(const std::string& bytes, std::size_t from = 0) const {
    return job->output.find(bytes, from) != std::string::npos;
  }

  // Answers the questions at start: the flags (0) and, after the push, those
  // the terminal keeps; or the device attributes alone, as xterm does.
  void answer(Answers answers, int kept = 11) {
    ASSERT_TRUE(waitFor([&] { return found(kAsk); })) << "no question";
    if (answers == Answers::onlyAttributes) {
      job->type(kAttributes);
      return;
    }
    job->type("\033[?0u" + kAttributes);
    ASSERT_TRUE(waitFor([&] { return found(kPush + kAsk); })) << "no push";
    job->type("\033[?" + std::to_string(kept) + "u" + kAttributes);
  }

  void answerAndWaitForFrames(Answers answers, int kept = 11) {
    answer(answers, kept);
    ASSERT_TRUE(waitFor([&] { return found(kHideCursor); }));
    ASSERT_TRUE(frames(3));
  }
};

// The run of `byte` from its first frame: whole, and how long.
std::size_t runOf(const std::string& keys, char byte) {
  std::size_t first = keys.find(byte);
  std::size_t last = keys.rfind(byte);
  if (first == std::string::npos) {
    return 0;
  }
  std::size_t length = last - first + 1;
  return keys.substr(first, length) == std::string(length, byte) ? length : 0;
}

TEST(HeldKeysInATerminal, KeysCountEveryFrameTheyAreDownAndTogether) {
  Pad run;
  run.answerAndWaitForFrames(Answers::protocol);
  EXPECT_TRUE(run.found(kPush + kAsk));
  EXPECT_TRUE(run.found(kFocusOn));

  // Held across frames: d from the press in every frame, repeats or not, and
  // none after the release.
  std::size_t mark = run.keys().size();
  run.job->type(key('d'));
  ASSERT_TRUE(run.takes('d', mark));
  ASSERT_TRUE(run.frames(10));
  run.job->type(key('d', kRepeat) + key('d', kRepeat));
  ASSERT_TRUE(run.frames(5));
  mark = run.keys().size();
  run.job->type(key('d', kRelease));
  ASSERT_TRUE(run.takes('.', mark));
  ASSERT_TRUE(run.frames(5));
  std::string keys = run.keys();
  EXPECT_GE(runOf(keys, 'd'), 15u) << keys;
  EXPECT_EQ(keys.find('d', keys.rfind('d') + 1), std::string::npos);

  // A tap inside one frame counts once.
  mark = run.keys().size();
  run.job->type(key('a') + key('a', kRelease));
  ASSERT_TRUE(run.takes('a', mark));
  ASSERT_TRUE(run.frames(5));
  keys = run.keys();
  EXPECT_EQ(std::count(keys.begin(), keys.end(), 'a'), 1) << keys;

  // A chord: w and a together are 'C' in every frame they are both down.
  mark = run.keys().size();
  run.job->type(key('w') + key('a'));
  ASSERT_TRUE(run.takes('C', mark));
  ASSERT_TRUE(run.frames(8));
  mark = run.keys().size();
  run.job->type(key('w', kRelease) + key('a', kRelease));
  ASSERT_TRUE(run.takes('.', mark));
  keys = run.keys();
  EXPECT_GE(runOf(keys, 'C'), 9u) << keys;

  // Focus lost lets every key go; the release comes in another window.
  mark = run.keys().size();
  run.job->type(key('s'));
  ASSERT_TRUE(run.takes('s', mark));
  ASSERT_TRUE(run.frames(3));
  mark = run.keys().size();
  run.job->type("\033[O");
  ASSERT_TRUE(run.takes('.', mark));
  ASSERT_TRUE(run.frames(5));
  keys = run.keys();
  EXPECT_GE(runOf(keys, 's'), 4u) << keys;

  // Ctrl-L still redraws the whole screen.
  std::size_t output = run.job->output.size();
  run.job->type(key('l', kPress, kCtrl));
  ASSERT_TRUE(run.waitFor([&] { return run.found("\033[H\033[2J", output); }));

  // q quits when pressed; the flags are popped and focus reporting is off
  // again before the rest of the restore.
  run.job->type(key('q'));
  expectExitedRestoring(*run.job, run.job->finish(), 0);
  EXPECT_EQ(run.keys().back(), 'q');
  const std::string& out = run.job->output;
  std::size_t pop = out.rfind(kPop + kFocusOff);
  ASSERT_NE(pop, std::string::npos);
  EXPECT_LT(pop, out.rfind(kReset));
  EXPECT_EQ(run.job->count(kPush), 1u);
  EXPECT_EQ(run.job->count(kPop), 1u);
}

// Ctrl-C and Ctrl-\ as key events end the program as the terminal's own
// keys would: by SIGINT and SIGQUIT (a shell's status 130 and 131), with the
// terminal restored and the flags popped.
TEST(HeldKeysInATerminal, CtrlCAndCtrlBackslashEndAsTheirKeysWouldWithTheFlagsPopped) {
  struct {
    const char* name;
    int code;
    int signal;
  } cases[] = {{"Ctrl-C", 'c', SIGINT}, {"Ctrl-\\", '\\', SIGQUIT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pad run;
    run.answerAndWaitForFrames(Answers::protocol);
    run.job->type(key(c.code, kPress, kCtrl));
    int status = run.job->finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_TRUE(sameAttributes(run.job->attributes(), run.job->saved()));
    EXPECT_FALSE(run.job->nonBlocking());
    EXPECT_EQ(run.job->count(kPop), 1u);
    EXPECT_LT(run.job->output.rfind(kPop), run.job->output.rfind(kReset));
  }
}

// A stop by the Ctrl-Z key or by a SIGTSTP from elsewhere (kill -TSTP): the
// flags popped while stopped, pushed again on the continue, and the key that
// was down then is down no more.
TEST(HeldKeysInATerminal, AStopPopsAndContinuePushesAgainWithNoKeyHeld) {
  struct {
    const char* name;
    std::function<void(PtyJob&)> stop;
  } stops[] = {
      {"Ctrl-Z", [](PtyJob& j) { j.type(key('z', kPress, kCtrl)); }},
      {"kill -TSTP", [](PtyJob& j) { kill(j.job(), SIGTSTP); }},
  };
  for (const auto& s : stops) {
    SCOPED_TRACE(s.name);
    Pad run;
    run.answerAndWaitForFrames(Answers::protocol);
    std::size_t mark = run.keys().size();
    run.job->type(key('d'));
    ASSERT_TRUE(run.takes('d', mark));

    std::size_t output = run.job->output.size();
    s.stop(*run.job);
    // Really stopped, not only restored: a continue sent in between would be
    // taken before the stop, which then lasts for good.
    ASSERT_TRUE(run.waitFor(
        [&] { return run.job->echoing() && run.found(kPop, output) && run.job->stopped(); }));
    EXPECT_TRUE(sameAttributes(run.job->attributes(), run.job->saved()));
    std::size_t stoppedAt = run.keys().size();

    output = run.job->output.size();
    kill(run.job->job(), SIGCONT);
    ASSERT_TRUE(
        run.waitFor([&] { return run.found(kPush, output) && run.found(kFocusOn, output); }));
    ASSERT_TRUE(run.frames(8));
    std::string after = run.keys().substr(stoppedAt);
    EXPECT_EQ(after, std::string(after.size(), '.')) << "d still held after the continue";

    // A continue without a stop pushes nothing more.
    output = run.job->output.size();
    kill(run.job->job(), SIGCONT);
    ASSERT_TRUE(run.frames(8));
    EXPECT_FALSE(run.found(kPush, output));
    EXPECT_EQ(run.job->count(kPush), 2u);

    run.job->type(key('q'));
    expectExitedRestoring(*run.job, run.job->finish(), 0);
    EXPECT_EQ(run.job->count(kPop), 2u);
  }
}

// Terminals that do not keep the flags, or do not speak the protocol (xterm,
// tmux, screen), with no X server to ask: typed bytes, their repeats joined,
// and focus reported. A tap steers once; with --keys=typed, a byte a frame.
TEST(HeldKeysInATerminal, WithoutTheProtocolKeysAreTypedBytes) {
  struct {
    const char* name;
    Answers answers;
    int kept;
    bool typed;
  } cases[] = {{"keeps only flag 1", Answers::protocol, 1, false},
               {"keeps 2 without 8", Answers::protocol, 3, false},
               {"does not answer", Answers::onlyAttributes, 0, false},
               {"does not answer, typed asked for", Answers::onlyAttributes, 0, true}};
  for (const auto& c : cases) {
    Pad run(HOSTPROBE_BINARY,
            c.typed ? std::vector<std::string>{"--keys=typed"} : std::vector<std::string>{});
    if (c.typed) {
      // Nothing is asked: -b half needs no answer, typed keys none either.
      ASSERT_TRUE(run.waitFor([&] { return run.found(kHideCursor); })) << c.name;
      ASSERT_TRUE(run.frames(3)) << c.name;
      EXPECT_FALSE(run.found("\033[c")) << c.name;
    } else {
      run.answerAndWaitForFrames(c.answers, c.kept);
    }
    EXPECT_EQ(run.found(kFocusOn), !c.typed) << c.name;
    if (c.answers == Answers::protocol) {
      EXPECT_TRUE(run.found(kPush + kAsk)) << c.name;
      EXPECT_EQ(run.job->count(kPop), 1u) << c.name;
    } else {
      EXPECT_FALSE(run.found(kPush)) << c.name;
    }
    std::size_t mark = run.keys().size();
    run.job->type(c.typed ? "dd" : "d");
    ASSERT_TRUE(run.takes('d', mark)) << c.name;
    ASSERT_TRUE(run.frames(5)) << c.name;
    std::string keys = run.keys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 'd'), c.typed ? 2 : 1) << c.name << ": " << keys;
    run.job->type("q");
    expectExitedRestoring(*run.job, run.job->finish(), 0);
    EXPECT_EQ(run.job->count(kFocusOff), c.typed ? 0u : 1u) << c.name;
  }
}

TEST(HeldKeysInATerminal, KeysHeldIsRefusedWhereTheTerminalCannotGiveThem) {
  for (int kept : {-1, 1}) {
    Pad run(HOSTPROBE_BINARY, {"--keys=held"});
    run.answer(kept < 0 ? Answers::onlyAttributes : Answers::protocol, kept);
    int status = run.job->finish();
    expectExitedRestoring(*run.job, status, 2);
    EXPECT_EQ(access(run.recording.c_str(), F_OK), -1) << "the empty recording stays";
    std::size_t line = run.job->output.find("asteroides: --keys=held");
    ASSERT_NE(line, std::string::npos) << kept;
    EXPECT_EQ(run.job->output.find('\n', line), run.job->output.size() - 1);
    EXPECT_EQ(run.job->count(kPush), run.job->count(kPop)) << kept;
  }
}

// The game itself, steered with held keys and a chord, then replayed from its
// recording: the same frames.
TEST(HeldKeysInATerminal, AHeldRunReplaysFrameForFrame) {
  Pad held(ASTEROIDES_BINARY);
  held.answerAndWaitForFrames(Answers::protocol);
  ASSERT_TRUE(held.waitFor([&] { return held.keys().size() >= 205; }));  // the title
  auto hold = [&](const std::string& press, const std::string& release, std::size_t frames) {
    std::size_t mark = held.keys().size();
    held.job->type(press);
    ASSERT_TRUE(held.waitFor(
        [&] { return held.keys().find_first_not_of('.', mark) != std::string::npos; }));
    ASSERT_TRUE(held.frames(frames));
    held.job->type(release);
  };
  hold(key(' '), key(' ', kRelease), 20);
  hold(key('w') + key('a'), key('w', kRelease) + key('a', kRelease), 25);
  hold(key('d'), key('d', kRelease), 15);
  ASSERT_TRUE(held.frames(10));
  held.job->type(key('q'));
  expectExitedRestoring(*held.job, held.job->finish(), 0);
  std::string recording = held.keys();
  ASSERT_NE(recording.find('C'), std::string::npos) << recording;

  Pad replayed(ASTEROIDES_BINARY, {"--replay", held.recording});
  replayed.answer(Answers::onlyAttributes);
  expectExitedRestoring(*replayed.job, replayed.job->finish(), 0);
  EXPECT_EQ(replayed.keys(), recording);

  // The frames, from the first on, up to the restore.
  auto frames = [](const std::string& output) {
    std::size_t from = output.find(kHideCursor);
    std::size_t to = output.rfind(kReset);
    std::string shown = output.substr(from, to - from);
    // Where the keys came from is no part of the frames: the held run popped
    // the protocol's flags, the replayed one had only focus reporting.
    for (const std::string& undo : {kPop + kFocusOff, kFocusOff}) {
      std::size_t at = shown.rfind(undo);
      if (at != std::string::npos) {
        return shown.erase(at, undo.size());
      }
    }
    return shown;
  };
  EXPECT_TRUE(frames(held.job->output) == frames(replayed.job->output)) << "the frames differ";
}

}  // namespace
