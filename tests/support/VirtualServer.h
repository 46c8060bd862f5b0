// A bare virtual X server (Xvfb) for the tests that give a program a display
// to connect to, one that can be stopped or ended while the program runs, and
// xdotool to press keys on it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Screenshot.h"

// Xvfb on a free display of its own, ended (and waited for) with the object.
class VirtualServer {
 public:
  // `authority`: an authority file whose cookie every client must show.
  explicit VirtualServer(const std::string& authority = "") : authority_(authority) {
    int first = 300 + static_cast<int>(getpid() % 3000) * 11 % 3000;
    for (int n = first; n < first + 20 && display_.empty(); ++n) {
      start(n);
    }
  }
  ~VirtualServer() { kill(SIGTERM); }
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;

  // Ends it and waits until it has ended.
  void end() { kill(SIGTERM); }

  const std::string& display() const { return display_; }  // ":N", empty when it did not start
  pid_t pid() const { return pid_; }

  // Stops it, and waits until it has stopped.
  bool stop() {
    int status = 0;
    return ::kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ &&
           WIFSTOPPED(status);
  }
  // Ends it with `signal` (stopped or not), and waits until it has ended;
  // one that is still there after a few seconds is killed.
  void kill(int signal) {
    if (pid_ <= 0) {
      return;
    }
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
  }

  // xdotool on this server; false when it failed.
  bool xdotool(const std::vector<std::string>& arguments) const {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    return runProgram(argv, output, 10000, {"DISPLAY=" + display_});
  }

 private:
  // Xvfb writes its display number to descriptor 3 once it takes connections,
  // or ends when the display is taken.
  void start(int n) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      return;
    }
    std::string display = ":" + std::to_string(n);
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) {
        _exit(127);
      }
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      dup2(ready[1], 3);
      setpgid(0, 0);
      if (authority_.empty()) {
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      } else {
        execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-nolisten", "tcp", "-noreset",
               "-auth", authority_.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(ready[1]);
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (pid_ > 0 && answer.find('\n') == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      struct pollfd p = {ready[0], POLLIN, 0};
      if (poll(&p, 1, 100) < 0 && errno != EINTR) {
        break;
      }
      char buffer[32];
      ssize_t got =
          (p.revents & (POLLIN | POLLHUP)) != 0 ? read(ready[0], buffer, sizeof buffer) : -1;
      if (got == 0) {
        break;
      }
      if (got > 0) {
        answer.append(buffer, static_cast<std::size_t>(got));
      }
    }
    close(ready[0]);
    if (answer.find('\n') != std::string::npos) {
      display_ = ":" + answer.substr(0, answer.find('\n'));
    } else {
      kill(SIGKILL);
    }
  }

  std::string authority_;
  pid_t pid_ = -1;
  std::string display_;
};
