// The flight: a level set up, steering, asteroids reaching the ship, crashes,
// game over, and a won level.
#include "assets/font4x6.h"
#include "assets/font8x8.h"
#include "assets/wine.h"
#include "tests/game/GameTest.h"

namespace {

class Flight : public GameTest {
 protected:
  // A level in flight with every asteroid parked out of the way.
  void fly(int32_t atLevel) {
    level = atLevel;
    gameState = 1;
    energy = 10;
    myspeed = static_cast<float>(2 * (atLevel + 5));
    parkAsteroids();
  }
};

// Where the documented projection puts a point: the centre of its disc.
int column(int x, float shipX, int depth) {
  return static_cast<int>((static_cast<float>(x) - shipX) / static_cast<float>(depth) * 128 + 64);
}
int row(int y, float shipY, int depth) {
  return static_cast<int>((static_cast<float>(y) - shipY) / static_cast<float>(depth) * 96 + 48);
}

// What renderAsteroids draws for one far asteroid (radius 0): its point, and
// when the crater draw says so, a black point at the crater's centre.
void farAsteroid(Canvas& want, Draws& d, int a, int b) {
  want.plot(a, b);
  if (d.random(0, 2) == 1) {
    d.random(2, 3);
    int oy = d.random(-3, 3), ox = d.random(-3, 3);
    want.plot(a + ox, b + oy, false);
  }
}

TEST_F(Flight, InitLevelSetsTheLevelUp) {
  struct Case {
    int32_t level;
    float speed;
  } cases[] = {{0, 10}, {1, 12}, {5, 20}, {6, 22}, {20, 50}};
  for (const Case& c : cases) {
    resetGame();
    level = c.level;
    tick = 17;
    secondx = 44;
    meX = 31;
    startLev = 1;
    Draws d;
    initLevel();
    EXPECT_EQ(myspeed, c.speed);
    EXPECT_EQ(energy, 10);
    EXPECT_EQ(tick, 0);
    EXPECT_EQ(secondx, 0);
    EXPECT_EQ(meX, 0.0f);
    EXPECT_EQ(meY, 0.0f);
    EXPECT_EQ(meZ, 0.0f);
    EXPECT_EQ(gameState, 1);
    EXPECT_EQ(startLev, 0);
    for (int i = 0; i < kAsteroids; ++i) {
      EXPECT_EQ(asteroidsX[i], d.random(-240, 240));
      EXPECT_EQ(asteroidsY[i], d.random(-240, 240));
      EXPECT_EQ(asteroidsZ[i], 1000 + d.random(0, 600));
    }
    EXPECT_EQ(d.used(), 45u);
  }
}

TEST_F(Flight, RespawnPlacesAroundAPointWithASpreadAndADepthRange) {
  Draws d;
  respawn(3, 7, -9, 800, 65, 40);
  EXPECT_EQ(asteroidsX[3], 7 + d.random(-130, 130));
  EXPECT_EQ(asteroidsY[3], -9 + d.random(-130, 130));
  EXPECT_EQ(asteroidsZ[3], 800 + d.random(0, 40));
  for (int i = 0; i < 500; ++i) {
    respawn(0, 0, 0, 800, 5, 40);
    ASSERT_GE(asteroidsX[0], -10);
    ASSERT_LE(asteroidsX[0], 9);
    ASSERT_GE(asteroidsZ[0], 800);
    ASSERT_LE(asteroidsZ[0], 839);
  }
}

// The key sampled by the previous frame wait moves the ship by the level's
// step; each key acted on costs one draw.
TEST_F(Flight, SteeringMovesTheShipByTheLevelsStep) {
  struct Case {
    int32_t level;
    int32_t key;
    float dx, dy;
  } cases[] = {{0, kLeft, -1, 0}, {0, kRight, 1, 0}, {0, kUp, 0, -1}, {0, kDown, 0, 1},
               {2, kLeft, -1, 0}, {3, kRight, 2, 0}, {5, kUp, 0, -2}, {6, kDown, 0, 3},
               {9, kLeft, -4, 0}, {0, 'A', 0, 0},    {0, 'D', 0, 0},  {0, kSpace, 0, 0},
               {0, -1, 0, 0}};
  for (const Case& c : cases) {
    resetGame();
    Headless h;
    fly(c.level);
    meX = 10;
    meY = -4;
    Draws d;
    ch = c.key;
    run();
    EXPECT_EQ(meX, 10 + c.dx) << c.level << " " << c.key;
    EXPECT_EQ(meY, -4 + c.dy) << c.level << " " << c.key;
    EXPECT_EQ(d.used(), c.dx != 0 || c.dy != 0 ? 1u : 0u) << c.level << " " << c.key;
    EXPECT_EQ(energy, 10);
    EXPECT_EQ(h.frames.size(), 1u);
  }
}

TEST_F(Flight, ASteeringDrawOfOneCostsEnergyAndCanEndTheGame) {
  auto drawGivesOne = [] { return std::rand() % 49999 == 0; };
  unsigned seed = Draws::seedWhere(drawGivesOne);
  Headless h;
  fly(0);
  ch = kRight;
  std::srand(seed);
  run();
  EXPECT_EQ(energy, 9);
  EXPECT_EQ(meX, 1.0f);

  fly(0);
  energy = 1;
  secondx = 40;
  ch = kRight;
  std::srand(seed);
  run();
  EXPECT_EQ(gameState, 2);
  EXPECT_EQ(energy, 1);
  EXPECT_EQ(secondx, 0);
}

TEST_F(Flight, NoSteeringDuringGameOver) {
  Headless h;
  fly(0);
  gameState = 2;
  energy = 1;
  Draws d;
  ch = kLeft;
  run();
  EXPECT_EQ(meX, 0.0f);
  EXPECT_EQ(d.used(), 0u);
}

TEST_F(Flight, AsteroidsComeNearerByTheSpeedAndReachTheShipAt19) {
  Headless h;
  fly(0);
  asteroidsX[0] = 300;  // far to the side: no crash
  asteroidsY[0] = 300;
  asteroidsZ[0] = 19;
  asteroidsZ[1] = 20;  // not yet: it moves to 10 and is handled next frame
  Draws d;
  int driftX = d.random(-1, 1), driftY = d.random(-1, 1);
  int x = driftX + d.random(-10, 10), y = driftY + d.random(-10, 10);
  int z = 800 + d.random(0, 40) - 10;
  run();
  EXPECT_EQ(mover, 1);
  EXPECT_EQ(meX, static_cast<float>(driftX));
  EXPECT_EQ(meY, static_cast<float>(driftY));
  EXPECT_EQ(asteroidsX[0], x);
  EXPECT_EQ(asteroidsY[0], y);
  EXPECT_EQ(asteroidsZ[0], z);
  EXPECT_EQ(asteroidsZ[1], 10);
  EXPECT_EQ(energy, 10);
}

// "alerta" at (100, 1) in the small font, the asteroid placed ahead of the
// ship drawn as a point, nothing else: the frame has no cockpit.
TEST_F(Flight, AnAsteroidAtTheShipShowsTheWarning) {
  Headless h;
  fly(0);
  asteroidsX[0] = 300;
  asteroidsY[0] = 300;
  asteroidsZ[0] = 5;
  Draws d;
  float shipX = static_cast<float>(d.random(-1, 1)), shipY = static_cast<float>(d.random(-1, 1));
  int x = static_cast<int>(shipX) + d.random(-10, 10),
      y = static_cast<int>(shipY) + d.random(-10, 10);
  int z = 800 + d.random(0, 40) - 10;
  Canvas want;
  want.text(100, 1, font4x6, "alerta");
  farAsteroid(want, d, column(x, shipX, z), row(y, shipY, z));
  run();
  ASSERT_EQ(h.frames.size(), 1u);
  EXPECT_TRUE(frameIs(h.frames[0], want));
}

// Every asteroid reaching the ship drifts it, then is tested against the
// drifted position: a crash within 25 (the sum of the distances) inverts the
// screen, costs one energy and knocks the ship by even steps.
TEST_F(Flight, CrashesWithinTwentyFiveOfTheDriftedShip) {
  struct Case {
    int dx, dy;  // asteroid minus the drifted ship
    int32_t state;
    bool crash;
  } cases[] = {{0, 0, 1, true},   {25, 0, 1, true},     {0, -25, 1, true}, {-12, 13, 1, true},
               {26, 0, 1, false}, {-13, -13, 1, false}, {0, 0, 2, false},  {5, 5, 2, false}};
  for (const Case& c : cases) {
    resetGame();
    Headless h;
    fly(3);
    gameState = c.state;
    energy = c.state == 2 ? 1 : 10;
    meX = 40;
    meY = -20;
    Draws d;
    int driftX = d.random(-1, 1), driftY = d.random(-1, 1);
    asteroidsX[0] = 40 + driftX + c.dx;
    asteroidsY[0] = -20 + driftY + c.dy;
    asteroidsZ[0] = 12;
    float wantX = static_cast<float>(40 + driftX), wantY = static_cast<float>(-20 + driftY);
    if (c.crash) {
      d.random(60, 100);  // the tone
      wantX += static_cast<float>(2 * d.random(-10, 10));
      wantY += static_cast<float>(2 * d.random(-10, 10));
    }
    int x = static_cast<int>(wantX) + d.random(-10, 10);
    int y = static_cast<int>(wantY) + d.random(-10, 10);
    int z = 800 + d.random(0, 40) - 16;
    Canvas want;
    want.text(100, 1, font4x6, "alerta");
    if (c.crash) {
      // Everything drawn before the crash shows inverted; the point of the
      // respawned asteroid is drawn white on white afterwards.
      Canvas inverted;
      for (int py = 0; py < 96; ++py) {
        for (int px = 0; px < 128; ++px) {
          inverted.plot(px, py, !want.at(px, py));
        }
      }
      want = inverted;
    }
    farAsteroid(want, d, column(x, wantX, z), row(y, wantY, z));

    run();
    std::string label = std::to_string(c.dx) + "," + std::to_string(c.dy);
    EXPECT_EQ(meX, wantX) << label;
    EXPECT_EQ(meY, wantY) << label;
    EXPECT_EQ(asteroidsX[0], x) << label;
    EXPECT_EQ(asteroidsZ[0], z) << label;
    EXPECT_EQ(energy, c.state == 2 ? 1 : c.crash ? 9 : 10) << label;
    EXPECT_EQ(gameState, c.state) << label;
    ASSERT_EQ(h.frames.size(), 1u);
    EXPECT_TRUE(frameIs(h.frames[0], want)) << label;
  }
}

TEST_F(Flight, SeveralAsteroidsReachingTheShipDriftItEachInTurn) {
  Headless h;
  fly(0);
  for (int i : {2, 7}) {
    asteroidsX[i] = -500;
    asteroidsY[i] = 500;
    asteroidsZ[i] = 3;
  }
  Draws d;
  int driftX = d.random(-1, 1), driftY = d.random(-1, 1);
  int x2 = driftX + d.random(-90, 90), y2 = driftY + d.random(-90, 90);
  d.random(0, 40);
  driftX += d.random(-1, 1);
  driftY += d.random(-1, 1);
  int x7 = driftX + d.random(-290, 290);
  run();
  EXPECT_EQ(asteroidsX[2], x2);
  EXPECT_EQ(asteroidsY[2], y2);
  EXPECT_EQ(asteroidsX[7], x7);
  EXPECT_EQ(meX, static_cast<float>(driftX));
  EXPECT_EQ(meY, static_cast<float>(driftY));
}

// With one energy left, two crashes in a frame take it to -1; the end of the
// frame ends the game, and that test comes before the win test.
TEST_F(Flight, TheEnergyTestComesBeforeTheWinTest) {
  Headless h;
  fly(0);
  energy = 1;
  tick = 30;
  secondx = 100;  // this frame's tempo takes it to 101
  for (int i : {0, 1}) {
    asteroidsX[i] = 0;
    asteroidsY[i] = 0;
    asteroidsZ[i] = 10;
  }
  // A seed whose first knock leaves the ship within reach of the second
  // asteroid. Draws: drift, drift, tone, knock, knock, three for the
  // respawn, then the second asteroid's drift.
  auto bothCrash = [] {
    std::rand();
    std::rand();
    std::rand();
    int kx = 2 * (-10 + std::rand() % 20), ky = 2 * (-10 + std::rand() % 20);
    return std::abs(kx) + std::abs(ky) <= 20;
  };
  std::srand(Draws::seedWhere(bothCrash));
  run();
  EXPECT_EQ(gameState, 2);
  EXPECT_EQ(energy, 1);
  EXPECT_EQ(secondx, 0);
  EXPECT_EQ(tick, 0);
  EXPECT_EQ(level, 0);  // not won
  ASSERT_EQ(h.frames.size(), 1u);
  EXPECT_EQ(h.frames[0].sleepMicros, 15000u);
}

// A cockpit frame during game over shows "GAME OVER" over the cleared
// cockpit and is presented twice: by the text's wait and by the frame's own.
TEST_F(Flight, GameOverShowsTheTextInEveryCockpitFrame) {
  Headless h;
  fly(0);
  gameState = 2;
  energy = 1;
  frames = 2;
  TV.fill(1);
  run();
  ASSERT_EQ(h.frames.size(), 2u);
  EXPECT_EQ(h.frames[0].sleepMicros, 15000u);
  EXPECT_EQ(h.frames[1].sleepMicros, 15000u);
  Canvas want = cockpitPicture(1, 0, 0, 0, 0, 4);
  want.text(30, 30, font8x8, "GAME OVER");
  EXPECT_TRUE(frameIs(h.frames[0], want));
  EXPECT_EQ(gameState, 2);
}

TEST_F(Flight, GameOverReturnsToTheTitleAtLevelZeroOnceTheClockPassesTen) {
  Headless h;
  fly(7);
  gameState = 2;
  energy = 1;
  tick = 30;
  secondx = 10;
  frames = 2;
  int32_t z = asteroidsZ[4];
  run();
  ASSERT_EQ(h.frames.size(), 1u);  // only the text's wait
  EXPECT_EQ(gameState, 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(asteroidsZ[4], z);  // the rest of the frame is skipped
  EXPECT_TRUE(screenIs(""));

  // The next step is a title frame that sets the title up afresh.
  startLev = 0;
  loop();
  EXPECT_EQ(startLev, 1);
  EXPECT_EQ(meX, 100.0f);
}

// No crash during game over however near the asteroids come; the clock
// started again at 0 and the title returns in the first cockpit frame after
// it passes 10.
TEST_F(Flight, GameOverLastsElevenStepsOfTheClock) {
  for (int32_t t : {0, 13, 30}) {
    resetGame();
    Headless h;
    h.keepPixels = false;
    fly(2);
    energy = 0;  // ends the game at the end of the next frame
    asteroidsZ[0] = 5000;
    tick = t - 1;
    run();
    ASSERT_EQ(gameState, 2);
    ASSERT_EQ(tick, t);
    int framesAtEnd = frames;
    for (int i = 0; i < kAsteroids; ++i) {
      asteroidsX[i] = static_cast<int32_t>(meX);
      asteroidsY[i] = static_cast<int32_t>(meY);
      asteroidsZ[i] = 30 + 2 * i;
    }
    int steps = 0;
    while (gameState == 2 && steps < 1000) {
      run();
      ++steps;
      ASSERT_EQ(energy, 1);
    }
    EXPECT_EQ(gameState, 0);
    EXPECT_EQ(secondx, 11);
    // secondx reaches 11 in frame 341 - t; the next cockpit frame returns.
    int reach = 341 - t;
    int cockpit = reach;
    while ((framesAtEnd + cockpit) % 3 != 0) {
      ++cockpit;
    }
    EXPECT_EQ(steps, cockpit) << t;
  }
}

// 101 steps of the clock win the level: in the frame of the 3131st tempo call
// since initLevel. The won picture stays 3 s, then the title shows the next
// level.
TEST_F(Flight, ALevelIsWonAfterExactly3131ClockSteps) {
  Draws d;
  d.skip(45);  // initLevel's
  Headless h;
  h.keepPixels = false;
  level = 2;
  initLevel();
  parkAsteroids();
  myspeed = 0;  // they never come: nothing can crash
  int steps = 0;
  while (gameState == 1 && steps < 4000) {
    h.keepPixels = steps == 3130;
    run();
    ++steps;
  }
  EXPECT_EQ(steps, 3131);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(gameState, 0);
  EXPECT_EQ(startLev, 0);
  ASSERT_EQ(h.frames.size(), 3131u + 1);  // the last flight frame, then the picture
  EXPECT_EQ(h.frames.back().sleepMicros, 3000000u);
  Canvas picture;
  picture.image(0, 0, wine, 3, 128, 96);
  EXPECT_TRUE(frameIs(h.frames.back(), picture));

  // The title follows, set up afresh, with the next level.
  h.keepPixels = true;
  Canvas title = titlePicture(d, 3, 3 - frames);
  do {
    loop();
  } while (frames != 0);
  EXPECT_TRUE(frameIs(h.frames.back(), title));
}

}  // namespace
