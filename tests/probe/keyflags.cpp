// Asks the terminal on /dev/tty which keyboard flags are in force, and writes
// the answer to FILE: the flags as a number ("0", "11") when the terminal
// speaks the kitty keyboard protocol, "none" when only the device attributes
// answer (the terminal does not know the question), "silent" when nothing
// answers within 3 seconds. For tests that check a program leaves the
// terminal's keyboard as it found it: run before and after it.
//
// The questions are CSI ? u, then CSI c, which every terminal answers, and in
// order: once the device attributes are in, any flags would have come first.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kWaitMs = 3000;

long msSince(const struct timespec& start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// An answer "ESC [ ? parameters final" in `input` from `at`: its parameters
// (digits and ';'), or false when there is none complete there.
bool answerAt(const std::string& input, std::size_t at, char final, std::string& parameters) {
  if (input.compare(at, 3, "\033[?") != 0) {
    return false;
  }
  std::size_t end = input.find_first_not_of("0123456789;", at + 3);
  if (end == std::string::npos || input[end] != final) {
    return false;
  }
  parameters = input.substr(at + 3, end - at - 3);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: keyflags FILE\n");
    return 2;
  }
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    std::perror("keyflags: /dev/tty");
    return 2;
  }
  struct termios saved;
  bool haveSaved = tcgetattr(tty, &saved) == 0;
  if (haveSaved) {
    struct termios raw = saved;
    // No line editing, so the answers arrive without an Enter; no echo, so
    // they do not print.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSANOW, &raw);
  }
  static constexpr char kQuestions[] = "\033[?u\033[c";
  ssize_t written = write(tty, kQuestions, sizeof kQuestions - 1);

  std::string input;
  std::string flags;  // empty until the flags answer; "ESC [ ? u" means 0
  std::string result = "silent";
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (written > 0 && result == "silent") {
    long left = kWaitMs - msSince(start);
    if (left <= 0) {
      break;
    }
    struct pollfd ready = {tty, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) <= 0) {
      continue;
    }
    char buffer[256];
    ssize_t n = read(tty, buffer, sizeof buffer);
    if (n > 0) {
      input.append(buffer, static_cast<std::size_t>(n));
    }
    for (std::size_t at = input.find('\033'); at != std::string::npos;
         at = input.find('\033', at + 1)) {
      std::string parameters;
      if (answerAt(input, at, 'u', parameters)) {
        flags = parameters.empty() ? "0" : parameters;
      } else if (answerAt(input, at, 'c', parameters)) {
        result = flags.empty() ? "none" : flags;
        break;
      }
    }
  }
  if (haveSaved) {
    tcsetattr(tty, TCSANOW, &saved);
  }
  close(tty);

  FILE* file = std::fopen(argv[1], "w");
  if (file == nullptr) {
    std::perror("keyflags");
    return 2;
  }
  std::fprintf(file, "%s\n", result.c_str());
  if (std::fclose(file) != 0) {
    std::perror("keyflags");
    return 2;
  }
  return result == "silent" ? 1 : 0;
}
