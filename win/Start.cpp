// The command line as the Windows console host takes it: the shared reading
// (vt/Options.cpp), then what needs the system: the window, the sound device
// and the recording's file. (--records is win/Records.cpp's.)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vt/Options.h"
#include "win/Console.h"
#include "win/Sound.h"

void TVoptions(int argc, char** argv) {
  // The same bytes as on every other system: no line feed made CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  uint16_t columns = 0, lines = 0;
  consoleWindow(columns, lines);
  TVoptionsRead(argc, argv, columns, lines);
  if (hostOptions.sound) {
    std::string why;
    if (!TVsoundOpen(why)) {
      std::fputs(("asteroides: " + why + "\n").c_str(), stderr);
      std::exit(2);
    }
  }
  if (!hostOptions.recordPath.empty()) {
    // A new file only: an earlier recording is never overwritten. Binary: a
    // recording is bytes, never lines.
    int fd = _open(hostOptions.recordPath.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                   _S_IREAD | _S_IWRITE);
    if (fd < 0) {
      std::string message =
          "cannot create '" + hostOptions.recordPath + "': " + std::strerror(errno);
      TVsoundEnd();  // a device opened before the refusal is closed
      TVoptionsRefuse(message);
    }
    hostOptions.recordFd = fd;
  }
}
