// The Windows program: read the command line, prepare the console, start the
// game, and run it until the q key ends the process inside a frame wait,
// keeping the record on the way out.
#include "game/main.h"
#include "vt/Options.h"
#include "vt/RecordKeeping.h"
#include "win/Console.h"

int main(int argc, char** argv) {
  TVoptions(argc, argv);
  if (hostOptions.records) {
    recordsStart(&level);  // the host reads the game's level; the game knows nothing of records
  }
  TVsetup();
  setup();
  for (;;) {
    loop();
  }
}
