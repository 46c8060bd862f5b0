// The program: prepare the terminal, start the game, and run it until the q
// key ends the process inside a frame wait.
#include "game/main.h"
#include "host/TTYRenderTV.h"

int main() {
  TVsetup();
  setup();
  for (;;) {
    loop();
  }
}
