// The host on a real pseudo-terminal: the mode it sets, what it restores on q,
// on signals and on a stop, and frames that survive a slow reader.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/PtyJob.h"

namespace {

// The display attributes the game sets first, and again on every continue.
const std::string kStartup = "\033[7;38;5;16;48;5;231m";
const std::string kClearScreen = "\033[H\033[2J";
const std::string kReset = "\033[0m";
const char kFrameStart[] = "\033[2K\033[0;0H";

TEST(Terminal, RunsRawAndNonBlockingAndQuitsOnQRestoringEverything) {
  PtyJob job(HOSTPROBE_BINARY);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 3; }));
  EXPECT_TRUE(job.raw());
  EXPECT_TRUE(job.nonBlocking());
  EXPECT_NE(job.attributes().c_lflag & ISIG, 0u);  // the interrupt key still works
  EXPECT_EQ(job.output.rfind(kStartup + kClearScreen, 0), 0u);

  job.type("Q");  // upper case is no key
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 8; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  // The last frame is whole, followed only by the attribute reset.
  std::size_t last = job.output.rfind(kFrameStart);
  ASSERT_NE(last, std::string::npos);
  std::string tail = job.output.substr(last);
  EXPECT_EQ(tail.substr(tail.size() - kReset.size()), kReset);
  EXPECT_EQ(job.count(kReset), 1u);
}

TEST(Terminal, SignalsThatEndTheProgramRestoreTheTerminalFirst) {
  auto key = [](const char* k) { return [k](PtyJob& j) { j.type(k); }; };
  auto send = [](int s) { return [s](PtyJob& j) { kill(j.job(), s); }; };
  struct Case {
    const char* name;
    std::function<void(PtyJob&)> send;
    int signal;
  } cases[] = {
      {"interrupt key", key("\x03"), SIGINT}, {"quit key", key("\x1c"), SIGQUIT},
      {"SIGTERM", send(SIGTERM), SIGTERM},    {"SIGHUP", send(SIGHUP), SIGHUP},
      {"SIGPIPE", send(SIGPIPE), SIGPIPE},    {"SIGALRM", send(SIGALRM), SIGALRM},
      {"SIGUSR1", send(SIGUSR1), SIGUSR1},    {"SIGUSR2", send(SIGUSR2), SIGUSR2},
      {"SIGSEGV", send(SIGSEGV), SIGSEGV},    {"SIGABRT", send(SIGABRT), SIGABRT},
  };
  for (const Case& c : cases) {
    PtyJob job(HOSTPROBE_BINARY);
    ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 2; })) << c.name;
    ASSERT_TRUE(job.raw()) << c.name;
    c.send(job);
    int status = job.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    EXPECT_TRUE(sameAttributes(job.attributes(), job.saved())) << c.name;
    EXPECT_FALSE(job.nonBlocking()) << c.name;
    EXPECT_NE(job.output.find(kReset), std::string::npos) << c.name;
  }
}

// Twice: the stop handler must be in place again after a continue.
TEST(Terminal, AStopHandsTheTerminalBackAndContinueTakesItAgain) {
  PtyJob job(HOSTPROBE_BINARY);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 2; }));
  for (int stop = 1; stop <= 2; ++stop) {
    std::size_t mark = job.output.size();
    job.type("\x1a");  // the suspend key
    ASSERT_TRUE(job.pumpUntil(
        [&] {
          return job.stopped() && job.echoing() && !job.nonBlocking() &&
                 job.output.find(kReset, mark) != std::string::npos;
        },
        10))
        << "stop " << stop;
    EXPECT_TRUE(sameAttributes(job.attributes(), job.saved())) << "stop " << stop;
    // Stopped: no more frames arrive.
    std::size_t frames = job.count(kFrameStart);
    job.pumpUntil([] { return false; }, 1);
    EXPECT_LE(job.count(kFrameStart), frames + 1) << "stop " << stop;

    mark = job.output.size();
    kill(job.job(), SIGCONT);
    ASSERT_TRUE(job.pumpUntil(
        [&] {
          return job.raw() && job.nonBlocking() &&
                 job.output.find(kStartup + kClearScreen, mark) != std::string::npos;
        },
        10))
        << "continue " << stop;
    std::size_t resumed = job.count(kFrameStart);
    ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= resumed + 3; }));
  }
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
}

TEST(Terminal, AProgramThatNeverEndsIsKilledAndFailsTheTestInTime) {
  static int status;
  EXPECT_NONFATAL_FAILURE(
      {
        PtyJob job(HOSTPROBE_BINARY);
        status = job.finish(1);
      },
      "still running after 1 s");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
}

// Each frame after the start: the frame start, then 48 lines of 128 glyphs,
// each ended by the terminal's CR LF. Returns the number of whole frames, or
// -1 at the first damaged one.
int wholeFrames(const std::string& out) {
  const std::string start = kStartup + kClearScreen;
  if (out.rfind(start, 0) != 0) {
    return -1;
  }
  std::size_t at = start.size();
  int frames = 0;
  while (out.compare(at, 10, kFrameStart) == 0) {
    at += 10;
    for (int line = 0; line < 48; ++line) {
      for (int column = 0; column < 128; ++column) {
        if (out.compare(at, 1, " ") == 0) {
          at += 1;
        } else if (out.compare(at, 3, "\xE2\x96\x88") == 0 ||
                   out.compare(at, 3, "\xE2\x96\x80") == 0 ||
                   out.compare(at, 3, "\xE2\x96\x84") == 0) {
          at += 3;
        } else {
          return -1;
        }
      }
      if (out.compare(at, 2, "\r\n") != 0) {
        return -1;
      }
      at += 2;
    }
    ++frames;
  }
  return out.compare(at, std::string::npos, kReset) == 0 ? frames : -1;
}

TEST(Terminal, EveryByteOfEveryFrameReachesASlowReader) {
  PtyJob job(HOSTPROBE_BINARY);
  // Read a little at a time with pauses, so the terminal's buffer fills and
  // the program's writes would block.
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 12; }, 60, 512, 2));
  job.type("q");
  int status = job.finish(60);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  int frames = wholeFrames(job.output);
  EXPECT_GE(frames, 12);
}

TEST(Terminal, AProgramThatCannotStartRestoresAndSaysWhy) {
  PtyJob job(HOSTPROBE_BINARY, {"fail"});
  expectExitedRestoring(job, job.finish(), 1);
  EXPECT_NE(job.output.find("hostprobe: asked to fail"), std::string::npos);
}

TEST(Terminal, KeysTypedAheadAreTakenOnePerFrameUpToTheQ) {
  PtyJob job(HOSTPROBE_BINARY, {}, {.typedAhead = "xQaq"});
  expectExitedRestoring(job, job.finish(), 0);
  EXPECT_EQ(job.count(kFrameStart), 4u);
}

TEST(Terminal, KeysFromAFileEndTheProgramAtTheQ) {
  // Standard input is a file: no terminal attributes to change, one byte per
  // frame, and the program ends with status 0 at the q.
  char path[] = "/tmp/asteroides-keysXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "xQaq", 4), 4);
  close(fd);
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  if (child == 0) {
    int in = open(path, O_RDONLY);
    dup2(in, 0);
    dup2(out[1], 1);
    close(out[0]);
    execl(HOSTPROBE_BINARY, HOSTPROBE_BINARY, static_cast<char*>(nullptr));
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
  unlink(path);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::size_t frames = 0;
  for (std::size_t at = output.find(kFrameStart); at != std::string::npos;
       at = output.find(kFrameStart, at + 1)) {
    ++frames;
  }
  EXPECT_EQ(frames, 4u);
}

}  // namespace
