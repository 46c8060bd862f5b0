/*
 * Measures standard output's window and switches a classic run that does not fit; a failed query
 * becomes 0 x 0, which the fitting step leaves alone, so callers need no check between.
 */
#include "host/WindowFit.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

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

void fitToWindow(HostOptions& options, uint16_t columns, uint16_t lines) {
  bool known = columns > 0 && lines > 0;
  // Both sides must fit: 128 x 49 stays classic, while 200 x 48 is one line short and switches.
  if (options.presentation != Presentation::classic || !known ||
      (columns >= kClassicColumns && lines >= kClassicLines)) {
    return;
  }
  options.presentation = Presentation::automatic;
  options.keys = options.keysGiven ? KeysMode::typed : KeysMode::automatic;
}
