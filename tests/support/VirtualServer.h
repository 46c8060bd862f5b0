// A bare virtual X server (Xvfb) for the tests that give a program a display
// to connect to, one that can be stopped or ended while the program runs.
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

// Xvfb on a free display of its own, ended (and waited for) with the object.
class VirtualServer {
 public:
  VirtualServer() {
    int first = 400 + static_cast<int>(getpid() % 3000) * 13 % 3000;
    for (int n = first; n < first + 20 && display_.empty(); ++n) {
      start(n);
    }
  }
  ~VirtualServer() { end(); }
  VirtualServer(const VirtualServer&) = delete;
  VirtualServer& operator=(const VirtualServer&) = delete;

  const std::string& display() const { return display_; }  // ":N", empty when it did not start

  bool stop() {
    int status = 0;
    return kill(pid_, SIGSTOP) == 0 && waitpid(pid_, &status, WUNTRACED) == pid_ &&
           WIFSTOPPED(status);
  }
  void end() {
    if (pid_ <= 0) {
      return;
    }
    kill(pid_, SIGKILL);
    kill(pid_, SIGCONT);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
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
      execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", "3", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ready[1]);
    std::string answer;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (answer.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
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
      end();
    }
  }

  pid_t pid_ = -1;
  std::string display_;
};
