#include "game/main.h"

#include <cstdlib>

#include "assets/font4x6.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"

int32_t gameState;
int32_t level;
int32_t energy;
int32_t tick;
int32_t secondx;
int32_t frames;
int32_t mover;
int32_t startLev;
int32_t ry;
int32_t rdy;
float meX, meY, meZ;
float screenX, screenY;
float myspeed;
int32_t asteroidsX[kAsteroids];
int32_t asteroidsY[kAsteroids];
int32_t asteroidsZ[kAsteroids];

// The game itself is still to come; for now the program shows an empty screen
// and waits for q.
void setup() {
  if (TV.begin(1, 128, 96) != 0) {
    TVabort("asteroides: no memory for the picture");
  }
  TV.select_font(font4x6);
}

void loop() {
  TV.delay_frame(1);
}
