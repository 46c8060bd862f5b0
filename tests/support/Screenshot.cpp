#include "tests/support/Screenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tests/support/ChildEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kTitle[] = "asteroides-xterm-under-test";

int msLeft(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Starts `argv` with standard input and error on /dev/null, standard output
// on `outFd` (or /dev/null), and `keepFd` (if any) as descriptor 3.
pid_t spawn(std::vector<std::string> argv,
            std::vector<std::string> envp,
            int outFd,
            int keepFd = -1) {
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envpPointers = pointers(envp);
  pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // The child: only async-signal-safe calls from here on.
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(outFd >= 0 ? outFd : null, 1);
  dup2(null, 2);
  if (keepFd >= 0) {
    if (keepFd != 3) {
      dup2(keepFd, 3);
    }
    fcntl(3, F_SETFD, 0);
  }
  // Its own process group: a signal meant for it never reaches the test.
  setpgid(0, 0);
  for (int fd = keepFd >= 0 ? 4 : 3; fd < 1024; ++fd) {
    close(fd);
  }
  execvpe(argvPointers[0], argvPointers.data(), envpPointers.data());
  _exit(127);
}

// Waits for `pid` until `end`; true when it ended (its status in `status`).
bool reap(pid_t pid, Clock::time_point end, int& status) {
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) {
      return true;
    }
    if (Clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Asks `pid` to end, then makes it.
void end(pid_t pid) {
  if (pid <= 0) {
    return;
  }
  int status = 0;
  kill(pid, SIGTERM);
  if (!reap(pid, Clock::now() + std::chrono::seconds(3), status)) {
    kill(pid, SIGKILL);
    reap(pid, Clock::now() + std::chrono::seconds(10), status);
  }
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  for (;;) {
    std::size_t colon = dirs.find(':', at);
    std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    std::string file = (dir.empty() ? "." : dir) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string::npos) {
      return false;
    }
    at = colon + 1;
  }
}

}  // namespace

bool parsePpm(const std::string& bytes, Image& image, std::string& why) {
  // "P6", width, height and maximum, separated by white space (and comments),
  // then one white-space byte and the samples.
  std::size_t at = 0;
  auto skip = [&] {
    while (at < bytes.size()) {
      if (bytes[at] == '#') {
        at = bytes.find('\n', at);
        at = at == std::string::npos ? bytes.size() : at + 1;
      } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
        ++at;
      } else {
        break;
      }
    }
  };
  auto number = [&](long& value) {
    skip();
    std::size_t start = at;
    value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && value < 100000) {
      value = value * 10 + (bytes[at++] - '0');
    }
    return at > start;
  };
  if (bytes.compare(0, 2, "P6") != 0) {
    why = "not a binary PPM";
    return false;
  }
  at = 2;
  long width = 0, height = 0, maximum = 0;
  if (!number(width) || !number(height) || !number(maximum) || width <= 0 || height <= 0 ||
      maximum != 255 || at >= bytes.size()) {
    why = "a PPM header that is not W H 255";
    return false;
  }
  ++at;
  std::size_t size = static_cast<std::size_t>(width) * height * 3;
  if (bytes.size() - at < size) {
    why = "a PPM cut short";
    return false;
  }
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.rgb.assign(bytes.begin() + static_cast<long>(at),
                   bytes.begin() + static_cast<long>(at + size));
  return true;
}

std::vector<std::string> missingPrograms(const std::vector<std::string>& programs) {
  std::vector<std::string> missing;
  for (const std::string& program : programs) {
    if (!onPath(program)) {
      missing.push_back(program);
    }
  }
  return missing;
}

bool runProgram(const std::vector<std::string>& argv, std::string& output, int timeoutMs) {
  output.clear();
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    return false;
  }
  pid_t pid = spawn(argv, environmentWith({}), out[1]);
  close(out[1]);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  char buffer[65536];
  for (;;) {
    struct pollfd ready = {out[0], POLLIN, 0};
    int left = msLeft(deadline);
    if (left == 0) {
      timedOut = true;
      break;
    }
    if (poll(&ready, 1, left) < 0 && errno != EINTR) {
      break;
    }
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  int status = 0;
  if (timedOut || !reap(pid, deadline, status)) {
    end(pid);
    return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

XtermScreen::XtermScreen(const XtermSetup& setup) {
  if (!startServer()) {
    return;
  }
  std::vector<std::string> argv = {"xterm", "-display", display_, "-T",  kTitle, "-b",
                                   "0",     "-bw",      "0",      "+sb", "-u8"};
  argv.insert(argv.end(), setup.xtermArguments.begin(), setup.xtermArguments.end());
  argv.push_back("-e");
  argv.insert(argv.end(), setup.command.begin(), setup.command.end());
  std::vector<std::string> extra = {"DISPLAY=" + display_, "LC_ALL=C.UTF-8"};
  extra.insert(extra.end(), setup.environment.begin(), setup.environment.end());
  // No resources from the user's files: the test sets every one it needs.
  extra.push_back("XENVIRONMENT=/dev/null");
  extra.push_back("XAPPLRESDIR=/nonexistent");
  extra.push_back("XUSERFILESEARCHPATH=/nonexistent");
  xterm_ = spawn(argv, environmentWith(extra), -1);
  findWindow();
}

XtermScreen::~XtermScreen() {
  // xterm first, so the program inside gets its hang-up from a live server.
  end(xterm_);
  end(server_);
}

bool XtermScreen::startServer() {
  // A display number of our own, most likely free; Xvfb refuses one in use
  // (and ends), and the next is tried. It writes the number to descriptor 3
  // once it takes connections.
  auto deadline = Clock::now() + std::chrono::seconds(15);
  int first = 300 + static_cast<int>(getpid() % 3000) * 7 % 3000;
  for (int n = first; n < first + 20 && Clock::now() < deadline; ++n) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      failure_ = "no pipe for Xvfb";
      return false;
    }
    std::string display = ":" + std::to_string(n);
    server_ = spawn({"Xvfb", display, "-displayfd", "3", "-screen", "0", "1600x1200x24",
                     "-nolisten", "tcp", "-noreset"},
                    environmentWith({}), -1, ready[1]);
    close(ready[1]);
    std::string answer;
    for (;;) {
      struct pollfd p = {ready[0], POLLIN, 0};
      int left = msLeft(deadline);
      if (left == 0 || (poll(&p, 1, left) < 0 && errno != EINTR)) {
        break;
      }
      char buffer[32];
      ssize_t got = read(ready[0], buffer, sizeof buffer);
      if (got <= 0) {
        break;
      }
      answer.append(buffer, static_cast<std::size_t>(got));
      if (answer.find('\n') != std::string::npos) {
        break;
      }
    }
    close(ready[0]);
    if (answer.find('\n') != std::string::npos) {
      display_ = ":" + answer.substr(0, answer.find('\n'));
      return true;
    }
    end(server_);  // it ended, or never got ready
    server_ = -1;
  }
  failure_ = "Xvfb did not start on any display from :" + std::to_string(first);
  return false;
}

bool XtermScreen::findWindow() {
  auto deadline = Clock::now() + std::chrono::seconds(15);
  std::string listing;
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(xterm_, &status, WNOHANG) == xterm_) {
      xterm_ = -1;
      failure_ = "xterm ended at once (status " + std::to_string(status) + ")";
      return false;
    }
    if (runProgram({"xwininfo", "-display", display_, "-name", kTitle}, listing, 5000)) {
      std::size_t at = listing.find("Window id: ");
      if (at != std::string::npos && listing.find("IsViewable") != std::string::npos) {
        at += std::strlen("Window id: ");
        window_ = listing.substr(at, listing.find(' ', at) - at);
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  failure_ = "the xterm window never showed";
  return false;
}

bool XtermScreen::shoot(Image& image, std::string& why) const {
  if (!failure_.empty()) {
    why = failure_;
    return false;
  }
  std::string ppm;
  std::string pipeline =
      "xwd -display " + display_ + " -id " + window_ + " -silent | xwdtopnm 2>/dev/null";
  if (!runProgram({"sh", "-c", pipeline}, ppm, 10000)) {
    why = "xwd | xwdtopnm failed";
    return false;
  }
  return parsePpm(ppm, image, why);
}
