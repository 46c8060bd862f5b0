// The Windows program: read the command line, prepare the console, start the
// game, and run it until the q key ends the process inside a frame wait.
#include "game/main.h"
#include "vt/Options.h"
#include "win/Console.h"

int main(int argc, char** argv) {
  TVoptions(argc, argv);
  TVsetup();
  setup();
  for (;;) {
    loop();
  }
}
