/*
 * Starts a program on a new pseudo-terminal and lets a test type to it, read its output and wait
 * for its end. The constructor forks a leader, which forks the job and sends its pid back through
 * a pipe; from then on the leader only waits and repeats the job's end as its own. Text reaches
 * `output` through pumpUntil and drain, which read the master side, and finish combines both with
 * reaping the leader. finish may run once; the destructor kills and reaps what was not finished.
 */
#include "tests/support/PtyJob.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/ChildEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PtyJob::PtyJob(const std::string& path,
               const std::vector<std::string>& arguments,
               const PtySetup& setup) {
  struct winsize size = {setup.rows, setup.columns, setup.pixelsWide, setup.pixelsHigh};
  EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
  // The reference for every "restored" check: the terminal as set up here,
  // read before the program can change it.
  EXPECT_EQ(tcgetattr(slave_, &saved_), 0);
  if (!setup.typedAhead.empty()) {
    // Queued without echo or line editing, and waited for: the line discipline
    // takes input asynchronously, and would otherwise see some of it under the
    // program's mode and some under ours.
    struct termios quiet = saved_;
    // Without ICANON the bytes count in FIONREAD before any newline, and without ISIG a typed
    // Ctrl-C stays a byte instead of raising a signal.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    tcsetattr(slave_, TCSANOW, &quiet);
    type(setup.typedAhead);
    auto end = Clock::now() + std::chrono::seconds(5);
    int queued = 0;
    while (ioctl(slave_, FIONREAD, &queued) == 0 &&
           queued < static_cast<int>(setup.typedAhead.size()) && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(queued, static_cast<int>(setup.typedAhead.size()));
    // TCSANOW keeps the queued bytes; a flushing change would throw them away.
    tcsetattr(slave_, TCSANOW, &saved_);
  }

  std::vector<std::string> argv = {path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envp = environmentWith(setup.environment);
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envpPointers = pointers(envp);

  int report[2];
  EXPECT_EQ(pipe(report), 0);
  leader_ = fork();
  if (leader_ == 0) {
    close(master_);
    close(report[0]);
    // A new session has no controlling terminal, and only its leader can take one with TIOCSCTTY,
    // so setsid comes first.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // The signal tests end programs by SIGQUIT, SIGSEGV and SIGABRT: no cores.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      // tcsetpgrp from a background group raises SIGTTOU, which would stop the child here. The
      // default is put back because an ignored signal stays ignored across execve.
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(slave_, getpid());
      signal(SIGTTOU, SIG_DFL);
      int in = setup.inputFile.empty() ? slave_ : open(setup.inputFile.c_str(), O_RDONLY);
      if (in < 0) {
        _exit(127);
      }
      dup2(in, 0);
      if (in != slave_) {
        close(in);
      }
      int out = setup.outputFile.empty()
                    ? slave_
                    : open(setup.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) {
        _exit(127);
      }
      dup2(out, 1);
      if (out != slave_) {
        close(out);
      }
      dup2(slave_, 2);
      if (slave_ > 2) {
        close(slave_);
      }
      close(report[1]);
      execve(path.c_str(), argvPointers.data(), envpPointers.data());
      _exit(127);
    }
    // Set on both sides of the fork, so the group exists whichever process runs first.
    setpgid(job, job);
    (void)!write(report[1], &job, sizeof job);
    int status = 0;
    // WUNTRACED makes waitpid return for a stop as well; the empty body goes back to waiting, so a
    // stopped job does not end the leader.
    while (waitpid(job, &status, WUNTRACED) == job && WIFSTOPPED(status)) {
    }
    // Hand the job's end on: its exit code, or death by its signal.
    if (WIFSIGNALED(status)) {
      signal(WTERMSIG(status), SIG_DFL);
      kill(getpid(), WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
  }
  // With our write end closed, read returns short instead of hanging if the leader dies before it
  // sends the pid.
  close(report[1]);
  EXPECT_EQ(read(report[0], &job_, sizeof job_), static_cast<ssize_t>(sizeof job_));
  close(report[0]);
}

PtyJob::~PtyJob() {
  if (!ended_) {
    kill(job_, SIGKILL);
    kill(leader_, SIGKILL);
    waitpid(leader_, nullptr, 0);
  }
  close(master_);
  close(slave_);
}

struct termios PtyJob::attributes() const {
  struct termios t = {};
  tcgetattr(slave_, &t);
  return t;
}

bool PtyJob::echoing() const {
  return (attributes().c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
}

bool PtyJob::raw() const {
  return (attributes().c_lflag & (ICANON | ECHO)) == 0;
}

bool PtyJob::nonBlocking() const {
  return (fcntl(slave_, F_GETFL) & O_NONBLOCK) != 0;
}

bool PtyJob::stopped() const {
  // The state follows the command's name, which is in parentheses and may
  // hold anything, so it is found from the last ')'.
  std::ifstream file("/proc/" + std::to_string(job_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::size_t close = stat.rfind(')');
  // In "12 (a b) T 1" the state is two places after the last ')'. A process already gone gives an
  // empty text and so false.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T';
}

void PtyJob::type(const std::string& keys) {
  // Input written to the master passes through the line discipline, so a Ctrl-C byte becomes
  // SIGINT while ISIG is on.
  EXPECT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void PtyJob::resize(uint16_t rows, uint16_t columns, uint16_t pixelsWide, uint16_t pixelsHigh) {
  struct winsize size = {rows, columns, pixelsWide, pixelsHigh};
  EXPECT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
}

bool PtyJob::pumpUntil(const std::function<bool()>& done,
                       int seconds,
                       std::size_t chunk,
                       int pauseMs) {
  auto end = Clock::now() + std::chrono::seconds(seconds);
  std::string buffer(chunk, '\0');
  // `done` is asked before the clock and before any read; the 10 ms poll lets it be asked again
  // while the program is silent.
  while (!done()) {
    if (Clock::now() > end) {
      return false;
    }
    struct pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, 10) > 0 && (ready.revents & POLLIN)) {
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

int PtyJob::finish(int seconds) {
  int status = -1;
  if (ended_) {
    ADD_FAILURE() << "finish called twice";
    return status;
  }
  // Reading goes on while waiting, since a program blocked on a full terminal would never exit.
  // The condition does the reaping itself, and ended_ keeps the leader from being waited for or
  // killed again.
  bool ended = pumpUntil(
      [&] {
        if (waitpid(leader_, &status, WNOHANG) == leader_) {
          ended_ = true;
        }
        return ended_;
      },
      seconds);
  if (!ended) {
    ADD_FAILURE() << "the program was still running after " << seconds << " s, and was killed";
    kill(job_, SIGKILL);
    kill(leader_, SIGKILL);
    waitpid(leader_, &status, 0);
    ended_ = true;
  }
  drain();
  return status;
}

// Takes what is still buffered once nothing writes any more.
void PtyJob::drain() {
  struct pollfd ready = {master_, POLLIN, 0};
  char buffer[65536];
  // slave_ is still open here, so no hangup marks the end; 50 ms without input does.
  while (poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN)) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      break;
    }
    output.append(buffer, static_cast<std::size_t>(n));
  }
}

std::size_t PtyJob::count(const std::string& what) const {
  std::size_t n = 0;
  // The search moves on by one character, so overlapping matches count: "aa" is found twice in
  // "aaa".
  for (std::size_t at = output.find(what); at != std::string::npos;
       at = output.find(what, at + 1)) {
    ++n;
  }
  return n;
}

bool sameAttributes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

void expectExitedRestoring(const PtyJob& job, int status, int code) {
  // ASSERT_TRUE leaves this function on failure, since WEXITSTATUS means something only after a
  // normal exit; the calling test still goes on.
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), code);
  EXPECT_TRUE(sameAttributes(job.attributes(), job.saved()));
  EXPECT_FALSE(job.nonBlocking());
}
