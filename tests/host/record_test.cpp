// Recording a run and playing it back, in a real pseudo-terminal: the
// recording holds every key a frame took however the run ended, a replay
// shows the very same frames, and a replay that runs out hands over to the
// keyboard.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"

namespace {

PtySetup typing(const std::string& keys) {
  PtySetup setup;
  setup.typedAhead = keys;
  return setup;
}

const std::string kFrameStart = "\033[2K\033[0;0H";

// The output from the first frame on (what came before is the terminal's echo
// of keys typed before the program started).
std::string frames(const std::string& output) {
  std::size_t first = output.find(kFrameStart);
  return first == std::string::npos ? std::string() : output.substr(first);
}

TEST(Recording, AReplayShowsTheRecordedRunFrameForFrame) {
  Scratch scratch;
  std::string keys = scratch.file("run.keys");
  // Through the start-up and the title, into a flight with some steering.
  std::string typed = "ab" + std::string(200, '.') + " " + std::string(30, '.');
  for (int i = 0; i < 8; ++i) {
    typed += "wwaassdd.";
  }
  typed += "q";

  PtyJob recorded(ASTEROIDES_BINARY, {"--record", keys}, typing(typed));
  int status = recorded.finish(120);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // b is no key of the game: it is kept as a frame without one.
  std::string expectedRecording = typed;
  expectedRecording[1] = '.';
  EXPECT_EQ(contentOf(keys), expectedRecording);

  PtyJob replayed(ASTEROIDES_BINARY, {"--replay", keys});
  status = replayed.finish(120);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::string expected = frames(recorded.output);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(recorded.count(kFrameStart), typed.size());
  EXPECT_TRUE(frames(replayed.output) == expected) << "the replay's frames differ";
}

TEST(Recording, EveryKeyTakenIsKeptHoweverTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void(PtyJob&)> end;
    int signal;  // 0: ends with status 0
  } cases[] = {
      {"q", [](PtyJob& j) { j.type("q"); }, 0},
      {"Ctrl-C", [](PtyJob& j) { j.type("\x03"); }, SIGINT},
      {"SIGTERM", [](PtyJob& j) { kill(j.job(), SIGTERM); }, SIGTERM},
      {"SIGHUP", [](PtyJob& j) { kill(j.job(), SIGHUP); }, SIGHUP},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    std::string keys = scratch.file("keys");
    PtyJob job(HOSTPROBE_BINARY, {"--record", keys}, typing("adC"));
    ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 8; })) << c.name;
    c.end(job);
    int status = job.finish();
    if (c.signal == 0) {
      ASSERT_TRUE(WIFEXITED(status)) << c.name;
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name;
      EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    }
    std::string recording = contentOf(keys);
    std::size_t taken = job.count(kFrameStart);
    // A frame is counted once its start is written; its key was kept before.
    ASSERT_GE(recording.size(), taken) << c.name;
    EXPECT_LE(recording.size(), taken + 1) << c.name;
    // A typed C is no key, and no chord either.
    EXPECT_EQ(recording.substr(0, 3), "ad.") << c.name;
    std::string rest = recording.substr(3, recording.size() - 3 - (c.signal == 0 ? 1 : 0));
    EXPECT_EQ(rest, std::string(rest.size(), '.')) << c.name;
    if (c.signal == 0) {
      EXPECT_EQ(recording.back(), 'q') << c.name;
    }
  }
}

TEST(Recording, AReplayDropsTypedKeysAndHandsOverWhenItRunsOut) {
  Scratch scratch;
  std::string keys = scratch.file("replay.keys");
  std::string taken = scratch.file("taken.keys");
  writeFile(keys, "abC.d");  // no q: the keyboard takes over after it
  PtyJob job(HOSTPROBE_BINARY, {"--replay", keys, "--record", taken}, typing("xyz"));
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 10; }));
  job.type("w");
  ASSERT_TRUE(job.pumpUntil([&] { return contentOf(taken).find('w') != std::string::npos; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  std::string recording = contentOf(taken);
  // The replay (b is no key; a replayed C is the chord of w and a), then
  // frames without keys, the key typed after it, and the q.
  ASSERT_GE(recording.size(), 12u) << recording;
  EXPECT_EQ(recording.substr(0, 5), "a.C.d");
  std::size_t w = recording.find('w');
  ASSERT_NE(w, std::string::npos);
  EXPECT_EQ(recording.substr(5, w - 5), std::string(w - 5, '.'));
  EXPECT_EQ(recording.substr(w), "w" + std::string(recording.size() - w - 2, '.') + "q");
}

TEST(Recording, QTypedDuringAReplayQuits) {
  Scratch scratch;
  std::string keys = scratch.file("long.keys");
  writeFile(keys, std::string(100000, '.'));
  PtyJob job(HOSTPROBE_BINARY, {"--replay", keys});
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 3; }));
  job.type("aq");
  expectExitedRestoring(job, job.finish(), 0);
}

}  // namespace
