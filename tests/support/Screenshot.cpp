/*
 * Puts xterm or kitty on a private Xvfb server, finds its window, and then photographs it or sends
 * it keys by running command-line X tools. The TerminalScreen constructor starts the server, then
 * the terminal, then polls for the window; startServer and findWindow leave the reason for a
 * failure in failure_, which shoot and xdotool check before they run anything. A picture travels
 * from xwd and xwdtopnm through runProgram's pipe into parsePpm, and shootUntil hands the
 * resulting Image to the caller's verdict. The waits are bounded by deadlines on the steady clock,
 * so a change of the system time does not stretch them.
 */
#include "tests/support/Screenshot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "tests/support/ChildEnvironment.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both terminals are started with this title and findWindow asks xwininfo for it by name, so the
// two uses must agree.
constexpr char kTitle[] = "asteroides-terminal-under-test";

// The milliseconds until `end`, rounded down and never negative: poll would take a negative
// timeout as "wait for ever". Callers treat 0 as time run out.
int msLeft(Clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Starts `argv` with standard input on /dev/null, standard output on `outFd`
// and standard error on `errFd` (or /dev/null), and `keepFd` (if any) as
// descriptor 3.
pid_t spawn(std::vector<std::string> argv,
            std::vector<std::string> envp,
            int outFd,
            int keepFd = -1,
            int errFd = -1) {
  // Built before the fork, because the child may not allocate memory.
  std::vector<char*> argvPointers = pointers(argv);
  std::vector<char*> envpPointers = pointers(envp);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) {
    return pid;
  }
  // The child: only async-signal-safe calls from here on. It ends with the
  // test, even one killed before its destructors ran (by a timeout, a
  // sanitizer or a closed pipe), so that no X server or terminal outlives it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // A parent that died between the fork and the prctl would never trigger the signal; a changed
  // parent pid gives that case away.
  if (getppid() != parent) {
    _exit(127);
  }
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(outFd >= 0 ? outFd : null, 1);
  dup2(errFd >= 0 ? errFd : null, 2);
  if (keepFd >= 0) {
    // dup2 clears close-on-exec on the copy, but a descriptor that already is 3 needs no copy and
    // keeps the flag that pipe2 gave it. Clearing it afterwards covers both cases.
    if (keepFd != 3) {
      dup2(keepFd, 3);
    }
    fcntl(3, F_SETFD, 0);
  }
  // Its own process group: a signal meant for it never reaches the test.
  setpgid(0, 0);
  // Drops whatever else the test had open below 1024. A pipe end inherited by accident would keep
  // its reader from ever seeing the end of the data.
  for (int fd = keepFd >= 0 ? 4 : 3; fd < 1024; ++fd) {
    close(fd);
  }
  // The program is looked up on the PATH of this process, not the one in `envp`, which is the same
  // PATH that onPath searches.
  execvpe(argvPointers[0], argvPointers.data(), envpPointers.data());
  // Reached only when the exec failed; the parent sees exit status 127, as a shell gives for a
  // command not found.
  _exit(127);
}

// Waits for `pid` until `end`; true when it ended (its status in `status`).
bool reap(pid_t pid, Clock::time_point end, int& status) {
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    // An error other than an interruption, such as ECHILD for a child already waited for, also
    // counts as ended and leaves `status` as the caller set it. The check comes before the clock,
    // so even a deadline already past gets one look.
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
  // The pid is -1 for a process that never started or was already collected. kill would take -1 as
  // every process we may signal, and 0 as our own group.
  if (pid <= 0) {
    return;
  }
  int status = 0;
  kill(pid, SIGTERM);
  if (!reap(pid, Clock::now() + std::chrono::seconds(3), status)) {
    // SIGKILL cannot be caught or ignored; the second wait is there to collect the process, so
    // that it does not stay a zombie.
    kill(pid, SIGKILL);
    reap(pid, Clock::now() + std::chrono::seconds(10), status);
  }
}

// Searches as the shell does, with an empty entry meaning the current directory: "/usr/bin::/bin"
// tries /usr/bin, then ".", then /bin. A trailing colon leaves `at` equal to the length, where
// substr still gives an empty string.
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

// `image` is written only after every check has passed, so a failure leaves it as it was. Bytes
// beyond the samples are ignored.
bool parsePpm(const std::string& bytes, Image& image, std::string& why) {
  // "P6", width, height and maximum, separated by white space (and comments),
  // then one white-space byte and the samples.
  std::size_t at = 0;
  // A comment runs to the end of its line, or to the end of the bytes if no newline follows.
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
    // Stopping once the value has six digits keeps it from overflowing: at most 999999 comes out,
    // which also fits the int fields of Image. Of "1234567" it takes 123456 and leaves the 7 for
    // the next number.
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
  // With `at` at the end there is no white-space byte after the maximum, and the step past it
  // below would leave the buffer.
  if (!number(width) || !number(height) || !number(maximum) || width <= 0 || height <= 0 ||
      maximum != 255 || at >= bytes.size()) {
    why = "a PPM header that is not W H 255";
    return false;
  }
  // Exactly one byte, not skip(): the first samples may happen to have the value of a space or a
  // '#'.
  ++at;
  std::size_t size = static_cast<std::size_t>(width) * height * 3;
  // `at` is at most the size here, so the subtraction cannot wrap. A 2 x 2 picture needs 2 * 2 * 3
  // = 12 bytes.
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

bool runProgram(const std::vector<std::string>& argv,
                std::string& output,
                int timeoutMs,
                const std::vector<std::string>& environment) {
  output.clear();
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    return false;
  }
  pid_t pid = spawn(argv, environmentWith(environment), out[1]);
  // Our copy of the writing end must go, or the read below would never report the end of the
  // output.
  close(out[1]);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  char buffer[65536];
  for (;;) {
    struct pollfd ready = {out[0], POLLIN, 0};
    int left = msLeft(deadline);
    // Checked on every round, so a program that keeps writing is held to the limit as well as a
    // silent one.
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
  // A program can close its output and run on, so its exit is awaited under the same deadline.
  // When it is late it is ended here; `output` keeps what was read until then.
  if (timedOut || !reap(pid, deadline, status)) {
    end(pid);
    return false;
  }
  // Death by a signal counts as failure, like a non-zero exit.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* nameOf(Terminal terminal) {
  return terminal == Terminal::kitty ? "kitty" : "xterm";
}

std::string cannotRun(Terminal terminal, bool typing) {
  // The programs the other functions run: Xvfb in startServer, xwininfo in findWindow, xwd and
  // xwdtopnm in shoot. The package list must be kept in step by hand.
  std::vector<std::string> programs = {"Xvfb", "xwininfo", "xwd", "xwdtopnm", nameOf(terminal)};
  std::string packages = "xvfb x11-utils x11-apps netpbm fonts-dejavu-core";
  // The fonts and Mesa's driver have no program to look for, so they are named in the advice but
  // their absence is not noticed here.
  packages += terminal == Terminal::kitty ? " kitty libgl1-mesa-dri" : " xterm";
  if (typing) {
    programs.push_back("xdotool");
    packages += " xdotool";
  }
  std::vector<std::string> missing = missingPrograms(programs);
  if (missing.empty()) {
    return "";
  }
  std::string message = std::string("needs ") + nameOf(terminal) + " under Xvfb; missing:";
  for (const std::string& m : missing) {
    message += " " + m;
  }
  return message + " (apt-get install " + packages + ")";
}

std::vector<std::string> windowArguments(Terminal terminal, int columns, int lines, int points) {
  if (terminal == Terminal::xterm) {
    // 130 columns, 50 lines and 8 points become "-fs 8 -geometry 130x50+0+0"; xterm counts the
    // geometry in cells, and +0+0 is the top-left corner.
    return {"-bg",       "black",
            "-fg",       "white",
            "-fa",       "DejaVu Sans Mono",
            "-fs",       std::to_string(points),
            "-geometry", std::to_string(columns) + "x" + std::to_string(lines) + "+0+0"};
  }
  // The "c" makes kitty read the size in cells; a bare number would be pixels.
  return {"-o", "background=#000000",
          "-o", "foreground=#ffffff",
          "-o", "font_family=DejaVu Sans Mono",
          "-o", "font_size=" + std::to_string(points),
          "-o", "initial_window_width=" + std::to_string(columns) + "c",
          "-o", "initial_window_height=" + std::to_string(lines) + "c"};
}

TerminalScreen::TerminalScreen(Terminal terminal, const TerminalSetup& setup)
    : terminal_(terminal) {
  if (!startServer()) {
    return;
  }
  std::vector<std::string> argv;
  std::vector<std::string> extra = {"DISPLAY=" + display_, "LC_ALL=C.UTF-8"};
  if (terminal == Terminal::xterm) {
    argv = {"xterm", "-display", display_, "-T", kTitle, "-b", "0", "-bw", "0", "+sb", "-u8"};
    argv.insert(argv.end(), setup.arguments.begin(), setup.arguments.end());
    // Must be xterm's last option, since it takes everything after it as the command to run. kitty
    // needs no such mark: its command simply follows the options.
    argv.push_back("-e");
    // No resources from the user's files: the test sets every one it needs.
    extra.push_back("XENVIRONMENT=/dev/null");
    extra.push_back("XAPPLRESDIR=/nonexistent");
    extra.push_back("XUSERFILESEARCHPATH=/nonexistent");
  } else {
    // No configuration but the test's; X (never Wayland, whatever the test
    // runs under) drawn by Mesa's software renderer, as Xvfb has no GPU; a
    // steady cursor, so that photographs do not depend on the moment; and
    // nothing that reaches out of the test (the bell, remote control).
    argv = {"kitty",
            "--config",
            "NONE",
            "--title",
            kTitle,
            "-o",
            "linux_display_server=x11",
            "-o",
            "remember_window_size=no",
            "-o",
            "placement_strategy=top-left",
            "-o",
            "window_padding_width=0",
            "-o",
            "cursor_blink_interval=0",
            "-o",
            "shell_integration=disabled",
            "-o",
            "enable_audio_bell=no",
            "-o",
            "allow_remote_control=no",
            "-o",
            "confirm_os_window_close=0",
            "-o",
            "update_check_interval=0"};
    argv.insert(argv.end(), setup.arguments.begin(), setup.arguments.end());
    extra.push_back("LIBGL_ALWAYS_SOFTWARE=1");
  }
  argv.insert(argv.end(), setup.command.begin(), setup.command.end());
  extra.insert(extra.end(), setup.environment.begin(), setup.environment.end());
  char logName[] = "/tmp/asteroides-terminal-log-XXXXXX";
  // Fills in the X's of `logName`, which is therefore a writable array. If it fails, logPath_
  // stays empty and spawn sends the terminal's output to /dev/null.
  int logFd = mkostemp(logName, O_CLOEXEC);
  if (logFd >= 0) {
    logPath_ = logName;
  }
  // One descriptor serves both streams, so they share a file offset and neither overwrites the
  // other.
  terminalPid_ = spawn(argv, environmentWith(extra), logFd, -1, logFd);
  if (logFd >= 0) {
    close(logFd);
  }
  findWindow();
}

TerminalScreen::~TerminalScreen() {
  // The terminal first, so the program inside gets its hang-up from a live server.
  end(terminalPid_);
  end(server_);
  if (!logPath_.empty()) {
    unlink(logPath_.c_str());
  }
}

bool TerminalScreen::startServer() {
  // A display number of our own, most likely free; Xvfb refuses one in use
  // (and ends), and the next is tried. It writes the number to descriptor 3
  // once it takes connections. The keyboard repeats as X's defaults have it
  // (after 660 ms, 25 a second), named here so that a held key's figures do
  // not depend on the server's build.
  auto deadline = Clock::now() + std::chrono::seconds(15);
  // Spreads tests running side by side over displays 300 to 3299, with neighbouring pids 7 apart:
  // pid 1234 gives 8638 % 3000 + 300 = 2938, and pid 1235 gives 2945.
  int first = 300 + static_cast<int>(getpid() % 3000) * 7 % 3000;
  for (int n = first; n < first + 20 && Clock::now() < deadline; ++n) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      failure_ = "no pipe for Xvfb";
      return false;
    }
    std::string display = ":" + std::to_string(n);
    server_ = spawn({"Xvfb", display, "-displayfd", "3", "-screen", "0", "1600x1200x24",
                     "-nolisten", "tcp", "-noreset", "-ardelay", "660", "-arinterval", "40"},
                    environmentWith({}), -1, ready[1]);
    // With our writing end closed, an Xvfb that gives up ends the read at once instead of using up
    // the deadline that all the attempts share.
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
    // Only the newline proves the number complete: "2938\n" becomes ":2938", while digits without
    // it are not accepted.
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

bool TerminalScreen::findWindow() {
  // kitty starts its renderer first, in software: give it time.
  auto deadline = Clock::now() + std::chrono::seconds(30);
  std::string listing;
  while (Clock::now() < deadline) {
    int status = 0;
    // This wait also collects the terminal, so the pid is forgotten at once and the destructor
    // does not signal a number the system may have reused. The status in the message is the raw
    // wait status: exit code 1 shows as 256.
    if (waitpid(terminalPid_, &status, WNOHANG) == terminalPid_) {
      terminalPid_ = -1;
      failure_ = std::string(nameOf(terminal_)) + " ended at once (status " +
                 std::to_string(status) + "): " + log();
      return false;
    }
    if (runProgram({"xwininfo", "-display", display_, "-name", kTitle}, listing, 5000)) {
      std::size_t at = listing.find("Window id: ");
      // A window can exist before it is mapped, and only a viewable one can be photographed and
      // given the focus.
      if (at != std::string::npos && listing.find("IsViewable") != std::string::npos) {
        at += std::strlen("Window id: ");
        // The id runs up to the next space: "Window id: 0x1e0000c ..." gives "0x1e0000c", the form
        // that xwd and xdotool take.
        window_ = listing.substr(at, listing.find(' ', at) - at);
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  failure_ = std::string("the ") + nameOf(terminal_) + " window never showed: " + log();
  return false;
}

bool TerminalScreen::shoot(Image& image, std::string& why) const {
  if (!failure_.empty()) {
    why = failure_;
    return false;
  }
  std::string ppm;
  // The shell's status is that of xwdtopnm, the last in the pipe; a failure of xwd shows only
  // through what xwdtopnm makes of its input.
  std::string pipeline =
      "xwd -display " + display_ + " -id " + window_ + " -silent | xwdtopnm 2>/dev/null";
  if (!runProgram({"sh", "-c", pipeline}, ppm, 10000)) {
    why = "xwd | xwdtopnm failed";
    return false;
  }
  return parsePpm(ppm, image, why);
}

bool TerminalScreen::xdotool(const std::vector<std::string>& arguments, std::string& why) const {
  if (!failure_.empty()) {
    why = failure_;
    return false;
  }
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::string output;
  if (!runProgram(argv, output, 10000, {"DISPLAY=" + display_})) {
    why = "xdotool";
    for (const std::string& a : arguments) {
      why += " " + a;
    }
    why += " failed";
    return false;
  }
  return true;
}

// windowfocus sets the focus directly at the server. No window manager is started here, and
// xdotool's windowactivate would need one.
bool TerminalScreen::focus(std::string& why) const {
  return xdotool({"windowfocus", "--sync", window_}, why);
}

// All keys go down in one xdotool run without a delay between them, as near to together as it can
// manage. They stay down after xdotool exits, and the server repeats them, until keyUp is called
// with the same names.
bool TerminalScreen::keyDown(const std::vector<std::string>& keys, std::string& why) const {
  std::vector<std::string> arguments = {"keydown", "--delay", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return xdotool(arguments, why);
}

bool TerminalScreen::keyUp(const std::vector<std::string>& keys, std::string& why) const {
  std::vector<std::string> arguments = {"keyup", "--delay", "0"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return xdotool(arguments, why);
}

bool TerminalScreen::press(const std::string& chord, std::string& why) const {
  return xdotool({"key", chord}, why);
}

// Also true when the terminal had already been collected. A timeout of 0 looks once without
// waiting.
bool TerminalScreen::ended(int timeoutMs) {
  if (terminalPid_ <= 0) {
    return true;
  }
  int status = 0;
  if (!reap(terminalPid_, Clock::now() + std::chrono::milliseconds(timeoutMs), status)) {
    return false;
  }
  // Collected by reap, so the destructor must not signal this pid again.
  terminalPid_ = -1;
  return true;
}

std::string TerminalScreen::log() const {
  std::string text;
  if (FILE* file = logPath_.empty() ? nullptr : std::fopen(logPath_.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      text.append(buffer, n);
    }
    std::fclose(file);
  }
  // The end says most; the whole may be long.
  constexpr std::size_t kShown = 2000;
  // Of 2500 bytes, the last 2000 are shown after "...".
  if (text.size() > kShown) {
    text = "..." + text.substr(text.size() - kShown);
  }
  return text.empty() ? "(nothing on its output)" : text;
}

// Takes at least one photograph, even when the deadline has passed. `verdict` may be called many
// times, each time with a new picture.
std::string shootUntil(const TerminalScreen& screen,
                       Clock::time_point deadline,
                       const std::function<std::string(const Image&)>& verdict) {
  for (;;) {
    Image shot;
    std::string why;
    std::string found = screen.shoot(shot, why) ? verdict(shot) : why;
    if (found.empty() || Clock::now() >= deadline) {
      return found;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool readProbePicture(const std::string& path, Clock::time_point deadline, ProbePicture& rows) {
  for (;;) {
    // Every round reads the file from the start, so rows from an earlier try must not pile up.
    // After a failure `rows` holds whatever the last try found.
    rows.clear();
    // The probe writes the picture aside and renames it: it is whole or absent.
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
      rows.push_back(line);
    }
    // An absent file gives no rows and so fails this test like one of the wrong size.
    if (rows.size() == 96 && std::all_of(rows.begin(), rows.end(),
                                         [](const std::string& r) { return r.size() == 128; })) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string unlikeItsMirrors(const ProbePicture& rows) {
  std::size_t lit = 0;
  for (const std::string& row : rows) {
    lit += static_cast<std::size_t>(std::count(row.begin(), row.end(), '#'));
  }
  std::size_t all = rows.size() * (rows.empty() ? 0 : rows[0].size());
  // For 96 x 128 = 12288 pixels, 1229 to 6143 lit ones pass. Fewer than half must be lit so that
  // an inverted picture, with more than half, cannot be taken for the right one. An empty picture
  // has 0 of 0 lit and is turned away here too.
  if (lit <= all / 10 || lit >= all / 2) {
    return "a picture " + std::to_string(lit) + " of " + std::to_string(all) +
           " pixels lit, too dark or too bright to tell an inversion";
  }
  // Compares the picture with its rows in reverse order, a top-to-bottom flip; the check below
  // reverses each row for a left-to-right one.
  if (rows == ProbePicture(rows.rbegin(), rows.rend())) {
    return "a picture that reads the same upside down";
  }
  ProbePicture mirrored = rows;
  for (std::string& row : mirrored) {
    std::reverse(row.begin(), row.end());
  }
  if (rows == mirrored) {
    return "a picture that reads the same mirrored";
  }
  return "";
}
