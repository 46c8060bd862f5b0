// The game on the headless host as a program runs it: from the state a new
// process finds, setup, then loop until the run ends. For the programs that
// link the game (the headless host itself does not).
#pragma once

#include <cstdlib>

#include "game/main.h"
#include "headless/Headless.h"
#include "tvout/TVout.h"

// Every game global as at program start, no framebuffer and no font, no key,
// and the random sequence from its start.
inline void freshGame() {
  gameState = level = energy = tick = secondx = frames = mover = startLev = ry = rdy = 0;
  meX = meY = meZ = 0;
  screenX = screenY = 0;
  myspeed = 0;
  for (int i = 0; i < kAsteroids; ++i) {
    asteroidsX[i] = asteroidsY[i] = asteroidsZ[i] = 0;
  }
  ch = 0;
  chordKey = kNoChord;
  TV.end();
  TV.font = nullptr;
  std::srand(1);
}

// The game's main on the run alive, until the run ends: the status it ends
// with (0 for q or the end of the keys, 1 for TVabort).
inline int playGame() {
  try {
    setup();
    for (;;) {
      loop();
    }
  } catch (const HeadlessQuit& end) {
    return end.status;
  }
}
