// The command line as the terminal host takes it: the shared reading
// (vt/Options.cpp), then what needs the system: the window, the sound device
// and the record file.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/sound/Sound.h"
#include "vt/Options.h"

namespace {

// Standard output's window in cells; 0 x 0 when standard output is no
// terminal or the terminal does not say.
void outputWindow(uint16_t& columns, uint16_t& lines) {
  struct winsize size;
  std::memset(&size, 0, sizeof size);
  if (!isatty(STDOUT_FILENO) || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    size.ws_col = 0;
    size.ws_row = 0;
  }
  columns = size.ws_col;
  lines = size.ws_row;
}

}  // namespace

void TVoptions(int argc, char** argv) {
  uint16_t columns = 0, lines = 0;
  outputWindow(columns, lines);
  TVoptionsRead(argc, argv, columns, lines);
  if (hostOptions.sound) {
    std::string why;
    if (!TVsoundOpen(why)) {
      std::fputs(("asteroides: " + why + "\n").c_str(), stderr);
      std::exit(2);
    }
  }
  if (!hostOptions.recordPath.empty()) {
    // A new file only: an earlier recording is never overwritten.
    int fd = open(hostOptions.recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::string message =
          "cannot create '" + hostOptions.recordPath + "': " + std::strerror(errno);
      TVsoundEnd();  // a device opened before the refusal is closed
      TVoptionsRefuse(message);
    }
    hostOptions.recordFd = fd;
  }
}
