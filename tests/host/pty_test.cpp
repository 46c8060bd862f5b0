// The host on a real pseudo-terminal: the mode it sets, what it restores on q,
// on signals and on a stop, and frames that survive a slow reader.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a program as the foreground job of a fresh pseudo-terminal: a session
// leader owns the terminal and waits for the program, which runs in its own
// process group (so that a stop from the terminal really stops it, as under a
// shell). The test keeps a descriptor of the terminal's side that the program
// uses, sharing its file-status flags.
class PtyJob {
 public:
  explicit PtyJob(const char* path, const char* argument = nullptr) {
    struct winsize size = {60, 200, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    leader_ = fork();
    if (leader_ == 0) {
      close(master_);
      close(report[0]);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(slave_, getpid());
        signal(SIGTTOU, SIG_DFL);
        dup2(slave_, 0);
        dup2(slave_, 1);
        dup2(slave_, 2);
        close(report[1]);
        execl(path, path, argument, static_cast<char*>(nullptr));
        _exit(127);
      }
      setpgid(job, job);
      (void)!write(report[1], &job, sizeof job);
      int status = 0;
      while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
      }
      // Hand the job's end on: its exit code, or death by its signal.
      if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        kill(getpid(), WTERMSIG(status));
      }
      _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
    }
    close(report[1]);
    EXPECT_EQ(read(report[0], &job_, sizeof job_), static_cast<ssize_t>(sizeof job_));
    close(report[0]);
    saved_ = attributes();
  }

  ~PtyJob() {
    if (!ended_) {
      kill(job_, SIGKILL);
      kill(leader_, SIGKILL);
      waitpid(leader_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  struct termios attributes() const {
    struct termios t;
    tcgetattr(slave_, &t);
    return t;
  }
  bool echoing() const { return (attributes().c_lflag & (ICANON | ECHO)) == (ICANON | ECHO); }
  bool raw() const { return (attributes().c_lflag & (ICANON | ECHO)) == 0; }
  bool nonBlocking() const { return (fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0; }
  const struct termios& saved() const { return saved_; }
  pid_t job() const { return job_; }

  void type(const std::string& keys) {
    EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads what the program wrote, at most `chunk` bytes at a time with a pause
  // between reads, until `done` holds or the time runs out.
  bool pumpUntil(const std::function<bool()>& done,
                 int seconds = 20,
                 std::size_t chunk = 65536,
                 int pauseMs = 0) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (Clock::now() > end) {
        return false;
      }
      struct pollfd ready = {master_, POLLIN, 0};
      if (poll(&ready, 1, 10) > 0 && (ready.revents & POLLIN)) {
        std::string buffer(chunk, '\0');
        ssize_t n = read(master_, buffer.data(), chunk);
        if (n > 0) {
          output.append(buffer.data(), static_cast<std::size_t>(n));
        }
        if (pauseMs > 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        }
      }
    }
    return true;
  }

  // Waits for the program to end while draining its output; returns the
  // leader's wait status, which mirrors the program's.
  int finish(int seconds = 20) {
    int status = -1;
    pumpUntil(
        [&] {
          if (waitpid(leader_, &status, WNOHANG) == leader_) {
            ended_ = true;
          }
          return ended_;
        },
        seconds);
    // Take what is still buffered.
    struct pollfd ready = {master_, POLLIN, 0};
    char buffer[65536];
    while (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN)) {
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        break;
      }
      output.append(buffer, static_cast<std::size_t>(n));
    }
    return status;
  }

  std::size_t count(const std::string& what) const {
    std::size_t n = 0;
    for (std::size_t at = output.find(what); at != std::string::npos;
         at = output.find(what, at + 1)) {
      ++n;
    }
    return n;
  }

  std::string output;

 private:
  int master_ = -1, slave_ = -1;
  pid_t leader_ = -1, job_ = -1;
  bool ended_ = false;
  struct termios saved_;
};

const char kFrameStart[] = "\033[2K\033[0;0H";

bool sameAttributes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// The program ended with `code` and left the terminal as it found it.
void expectExitedRestoring(const PtyJob& job, int status, int code) {
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), code);
  EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
  EXPECT_FALSE(job.nonBlocking());
}

TEST(Terminal, RunsRawAndNonBlockingAndQuitsOnQRestoringEverything) {
  PtyJob job(HOSTPROBE_BINARY);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 3; }));
  EXPECT_TRUE(job.raw());
  EXPECT_TRUE(job.nonBlocking());
  EXPECT_NE(job.attributes().c_lflag & ISIG, 0u);  // the interrupt key still works
  EXPECT_EQ(job.output.rfind("\033[7m\033[H\033[2J", 0), 0u);

  job.type("Q");  // upper case is no key
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 8; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
  // The last frame is whole, followed only by the attribute reset.
  std::size_t last = job.output.rfind(kFrameStart);
  ASSERT_NE(last, std::string::npos);
  std::string tail = job.output.substr(last);
  EXPECT_EQ(tail.substr(tail.size() - 4), "\033[0m");
  EXPECT_EQ(job.count("\033[0m"), 1u);
}

TEST(Terminal, SignalsThatEndTheProgramRestoreTheTerminalFirst) {
  struct Case {
    const char* name;
    std::function<void(PtyJob&)> send;
    int signal;
  } cases[] = {
      {"interrupt key", [](PtyJob& j) { j.type("\x03"); }, SIGINT},
      {"SIGTERM", [](PtyJob& j) { kill(j.job(), SIGTERM); }, SIGTERM},
      {"SIGHUP", [](PtyJob& j) { kill(j.job(), SIGHUP); }, SIGHUP},
  };
  for (const Case& c : cases) {
    PtyJob job(HOSTPROBE_BINARY);
    ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 2; })) << c.name;
    ASSERT_TRUE(job.raw());
    c.send(job);
    int status = job.finish();
    ASSERT_TRUE(WIFSIGNALED(status)) << c.name << " status " << status;
    EXPECT_EQ(WTERMSIG(status), c.signal) << c.name;
    EXPECT_TRUE(sameAttributes(job.attributes(), job.saved())) << c.name;
    EXPECT_FALSE(job.nonBlocking()) << c.name;
    EXPECT_NE(job.output.find("\033[0m"), std::string::npos) << c.name;
  }
}

TEST(Terminal, AStopHandsTheTerminalBackAndContinueTakesItAgain) {
  PtyJob job(HOSTPROBE_BINARY);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= 2; }));
  job.type("\x1a");  // the suspend key
  ASSERT_TRUE(job.pumpUntil([&] { return job.echoing() && !job.nonBlocking(); }, 10));
  EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
  // Stopped: no more frames arrive.
  std::size_t frames = job.count(kFrameStart);
  job.pumpUntil([] { return false; }, 1);
  EXPECT_LE(job.count(kFrameStart), frames + 1);

  kill(job.job(), SIGCONT);
  ASSERT_TRUE(job.pumpUntil([&] { return job.raw() && job.nonBlocking(); }, 10));
  std::size_t resumed = job.count(kFrameStart);
  ASSERT_TRUE(job.pumpUntil([&] { return job.count(kFrameStart) >= resumed + 3; }));
  job.type("q");
  expectExitedRestoring(job, job.finish(), 0);
}

// Each frame after the start: the frame start, then 48 lines of 128 glyphs,
// each ended by the terminal's CR LF. Returns the number of whole frames, or
// -1 at the first damaged one.
int wholeFrames(const std::string& out) {
  const std::string start = "\033[7m\033[H\033[2J";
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
  return out.compare(at, std::string::npos, "\033[0m") == 0 ? frames : -1;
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
  PtyJob job(HOSTPROBE_BINARY, "fail");
  expectExitedRestoring(job, job.finish(), 1);
  EXPECT_NE(job.output.find("hostprobe: asked to fail"), std::string::npos);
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
