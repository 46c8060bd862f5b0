#include "game/main.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "assets/cara.h"
#include "assets/font4x6.h"
#include "assets/font8x8.h"
#include "assets/intro.h"
#include "assets/rocket.h"
#include "assets/wine.h"
#include "common/Host.h"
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

namespace {

constexpr int8_t kBlack = 0;
constexpr int8_t kWhite = 1;
constexpr int8_t kNoFill = -1;  // 255 as the graphics take it

constexpr int kTitleStars = 10;  // stars 10 to 14 are placed but never moved or shown
constexpr int kReachDepth = 19;  // an asteroid this near has reached the ship
constexpr int kCrashDistance = 25;
constexpr int kFaceBytes = 95;        // one face of `cara`: 19 rows of 5 bytes
constexpr uint16_t kPictureData = 3;  // pictures are drawn past their 3-byte header

// The graphics take 8-bit coordinates, sizes and colours: every value handed
// to them keeps only its low 8 bits, on purpose.
uint8_t low8(int32_t v) {
  return static_cast<uint8_t>(v);
}

// Float to integer truncates toward zero. The game only ever stores moderate
// values, but a conversion out of range would be undefined, so such a value
// saturates instead.
int32_t toInt(float v) {
  if (std::isnan(v)) {
    return 0;
  }
  if (v >= 2147483648.0f) {
    return std::numeric_limits<int32_t>::max();
  }
  if (v < -2147483648.0f) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(v);
}

}  // namespace

// ---- Clock and random numbers ----

void tempo() {
  ++tick;
  if (tick > 30) {
    tick = 0;
    ++secondx;
  }
}

int random(int a, int b) {
  return a + std::rand() % (b - a);
}

int random(int n) {
  return random(0, n);
}

namespace {

// A steering key moves the ship by the level's step along one axis; once in
// 49 999 presses it also costs a unit of energy.
void steer(float& axis, int step) {
  if (random(1, 50000) == 1) {
    --energy;
  }
  axis += static_cast<float>(step);
}

}  // namespace

// ---- Title screen ----

void startLevel() {
  if (startLev == 0) {
    TV.tone(1046, 200);
    meX = 100;
    meY = 0;
    meZ = 0;
    startLev = 1;
    ry = 20;
    rdy = 1;
    for (int i = 0; i < kAsteroids; ++i) {
      asteroidsX[i] = random(130, 230);
      asteroidsY[i] = random(1, 95);
      asteroidsZ[i] = random(1, 5);
    }
  }
  tempo();

  ++frames;
  if (frames > 2) {
    TV.fill(0);
    frames = 0;
    ry += rdy;
    if (ry > 35) {
      rdy = -1;
    }
    if (ry <= 24) {
      rdy = 1;
    }
    int dy = random(-1, 1);
    int dx = random(-1, 1);
    TV.bitmap(low8(25 + dx), low8(ry + dy), rocket, kPictureData, 72, 24);
    drawLevel();
  }

  // Each star inverts its old position, which takes back the pixel it set
  // there a frame earlier; set_pixel ignores positions right of the screen.
  for (int i = 0; i < kTitleStars; ++i) {
    int32_t y = asteroidsY[i];
    TV.set_pixel(low8(asteroidsX[i]), low8(y), 2);
    asteroidsX[i] -= asteroidsZ[i];
    if (asteroidsX[i] <= 1) {
      asteroidsX[i] = 130;
    }
    if (asteroidsX[i] < 128 && asteroidsX[i] > 0) {
      TV.set_pixel(low8(asteroidsX[i]), low8(y), kWhite);
    }
  }

  if (Controller.firePressed()) {
    initLevel();
    gameState = 1;
    startLev = 0;
    clicka();
  }
  TV.delay_frame(1);
}

void drawLevel() {
  constexpr int x = 28, y = 60;  // origin of the text block
  TV.select_font(font8x8);
  TV.print(low8(x + 11), low8(y), "NIVEL ");
  TV.print(level, 10);
  TV.select_font(font4x6);
  TV.print(low8(x + 10), low8(y + 10), level == 0 ? "Inicia el juego" : "mas asteroides!");
  TV.print(low8(x + 11), low8(y + 18), " WASD ESPACIO");
}

void clicka() {
  TV.tone(1046, 200);
  TV.delay(200);
  TV.fill(2);
  TV.delay(200);
  TV.fill(0);
}

// ---- Flight ----

void initLevel() {
  TV.noTone();
  myspeed = static_cast<float>(2 * (level + 5));
  energy = 10;
  tick = 0;
  secondx = 0;
  meX = 0;
  meY = 0;
  meZ = 0;
  for (int i = 0; i < kAsteroids; ++i) {
    respawn(i, toInt(meX), toInt(meY), 1000, 120, 600);
  }
  gameState = 1;
  startLev = 0;
}

void respawn(int i, int x, int y, int z, int d, int e) {
  asteroidsX[i] = x + random(-2 * d, 2 * d);
  asteroidsY[i] = y + random(-2 * d, 2 * d);
  asteroidsZ[i] = z + random(e);
}

void beepCrash() {
  TV.tone(static_cast<uint32_t>(random(60, 100)), 150);
}

void win() {
  ++level;
  gameState = 0;
  startLev = 0;
  TV.fill(0);
  TV.bitmap(0, 0, wine, kPictureData, 128, 96);
  TV.delay(3000);
}

void drawGameOver() {
  TV.select_font(font8x8);
  TV.print(30, 30, "GAME OVER");
  TV.delay_frame(1);
}

void run() {
  tempo();

  ++frames;
  if (frames > 2) {
    frames = 0;
    TV.fill(0);
    drawCockpit(mover);
    mover = 0;
    if (gameState == 2) {
      drawGameOver();
      if (secondx > 10) {
        gameState = 0;
        level = 0;
        TV.fill(0);
        return;
      }
    }
  }

  // With typed keys a frame takes one key, so at most one of these acts. With
  // held keys, or a recorded chord replayed, every key the frame counts acts:
  // w with a steers up and left at once, and a with d cancel out.
  if (gameState == 1) {
    const int k = level / 3 + 1;
    if (Controller.leftPressed()) {
      steer(meX, -k);
    }
    if (Controller.rightPressed()) {
      steer(meX, k);
    }
    if (Controller.upPressed()) {
      steer(meY, -k);
    }
    if (Controller.downPressed()) {
      steer(meY, k);
    }
  }

  for (int i = 0; i < kAsteroids; ++i) {
    if (asteroidsZ[i] <= kReachDepth) {
      mover = 1;
      TV.select_font(font4x6);
      TV.print(100, 1, "alerta");
      meX += static_cast<float>(random(-1, 1));
      meY += static_cast<float>(random(-1, 1));
      int32_t dx = toInt(static_cast<float>(asteroidsX[i]) - meX);
      int32_t dy = toInt(static_cast<float>(asteroidsY[i]) - meY);
      if (std::abs(dx) + std::abs(dy) <= kCrashDistance && gameState == 1) {
        beepCrash();
        TV.fill(2);
        --energy;
        meX += static_cast<float>(2 * random(-10, 10));
        meY += static_cast<float>(2 * random(-10, 10));
      }
      respawn(i, toInt(meX), toInt(meY), 800, 20 * i + 5, 40);
    }
    asteroidsZ[i] = toInt(static_cast<float>(asteroidsZ[i]) - myspeed);
  }

  renderAsteroids();

  // The energy test comes first: a game lost in the frame that would win it
  // is lost, and its clock restarts for the game-over text.
  if (energy < 1) {
    gameState = 2;
    energy = 1;
    secondx = 0;
  }
  if (secondx > 100) {
    win();
  }
}

// ---- Projection and asteroids ----

void get2dFrom3d(float x, float y, float z) {
  float dx = x - meX;
  float dy = y - meY;
  float dz = z - meZ;
  if (dz == 0) {
    dz = 0.1f;
  }
  screenX = dx / dz * 128;
  screenY = dy / dz * 96;
}

void renderAsteroids() {
  for (int i = 0; i < kAsteroids; ++i) {
    const int32_t z = asteroidsZ[i];
    get2dFrom3d(static_cast<float>(asteroidsX[i]), static_cast<float>(asteroidsY[i]),
                static_cast<float>(z));
    // At depth 0 the radius has no value; the asteroid is about to be placed
    // far ahead again, so it is left out like one off the screen.
    if (z == 0) {
      continue;
    }
    const int32_t r = 2200 / (4 * z);
    const int32_t a = toInt(screenX + 64);
    const int32_t b = toInt(screenY + 48);
    if (!(a > r + 1 && a < 128 - r - 1 && b > r + 1 && b < 96 - r - 1)) {
      continue;
    }
    TV.draw_circle(low8(a), low8(b), low8(r), kWhite, kWhite);
    if (random(0, 2) == 1) {
      const int c = random(2, 3);
      const int32_t r2 = r / c;
      const int oy = random(-3, 3);
      const int ox = random(-3, 3);
      TV.draw_circle(low8(a + ox), low8(b + oy), low8(r2), kBlack, kBlack);
    }
  }
  TV.delay_frame(1);
}

// ---- Cockpit ----

void drawCockpit(int shake) {
  int sx = shake;
  int sy = 0;
  if (shake == 1) {
    sx = std::rand() % 2;
    sy = std::rand() % 2;
  }

  TV.select_font(font4x6);

  // Energy, time and level gauges: a letter, a bar and its frame.
  TV.print_char(low8(43 + sx), low8(71 + sy), 'E');
  TV.draw_rect(low8(49 + sx), low8(72 + sy), low8(energy), 4, kWhite, kWhite);
  TV.draw_rect(low8(48 + sx), low8(71 + sy), 12, 5, kWhite, kNoFill);
  TV.print_char(low8(65 + sx), low8(71 + sy), 'T');
  TV.draw_rect(low8(71 + sx), low8(72 + sy), low8(secondx / 10), 4, kWhite, kWhite);
  TV.draw_rect(low8(70 + sx), low8(71 + sy), 12, 5, kWhite, kNoFill);

  // The window's lower edge and the panel.
  TV.draw_line(low8(20 + sx), low8(96 - sy), 40, 80, kWhite);
  TV.draw_line(low8(108 + sx), low8(96 - sy), 88, 80, kWhite);
  TV.draw_rect(low8(40 + sx), low8(68 - sy), 48, 12, kWhite, kNoFill);

  // The struts go as the energy runs low.
  if (energy > 2) {
    TV.draw_line(low8(sx), low8(38 + sy), 40, 68, kWhite);
  }
  if (energy > 3) {
    TV.draw_line(low8(128 - sx), low8(38 - sy), 88, 68, kWhite);
  }

  TV.print_char(low8(55 + sx), low8(84 + sy), 'N');
  TV.draw_rect(low8(61 + sx), low8(85 + sy), low8(level / 3), 4, kWhite, kWhite);
  TV.draw_rect(low8(60 + sx), low8(84 + sy), 12, 5, kWhite, kNoFill);

  // The pilot looks worse as energy and time run; a sideways jolt one worse.
  int f = 4 - energy / 8 - secondx / 30;
  if (sx > 0) {
    ++f;
  }
  if (f < 0) {
    f = 0;
  }
  if (f > 4) {
    f = 4;
  }
  TV.bitmap(43, low8(3 + sy), cara, static_cast<uint16_t>(kFaceBytes * f + kPictureData), 40, 19);
}

// ---- Start-up and main loop ----

void setup() {
  if (TV.begin(1, 128, 96) != 0) {
    TVabort("asteroides: cannot allocate the framebuffer");
  }
  TV.select_font(font4x6);
  TV.delay_frame(60);
  level = 0;
  gameState = 0;

  // The count is fixed: a level started meanwhile is set up and then run
  // over by the following title frames.
  for (int i = 0; i < 150; ++i) {
    startLevel();
  }

  for (int i = 0; i < 50; ++i) {
    int y = random(2);
    int x = random(2);
    TV.bitmap(low8(x), low8(y), intro, kPictureData, 128, low8(96 - y));
    TV.delay(100);
  }
  TV.fill(0);
}

void loop() {
  if (gameState == 0) {
    startLevel();
  } else {
    run();
  }
}
