// The browser's program: meet the page, start the game, and run it. Each frame
// wait suspends this loop until the page's clock wakes it; q ends the run in
// a wait that never returns, and the page starts the next run afresh.
#include "game/main.h"
#include "web/WebHost.h"

int main() {
  webStart(&level);
  setup();
  for (;;) {
    loop();
  }
}
