// The cockpit: gauges, window, struts, face and the shake, as whole screens
// built from the documented positions and the asset arrays.
#include "tests/game/GameTest.h"

namespace {

using Cockpit = GameTest;

TEST_F(Cockpit, GaugesStrutsAndFaceFollowTheState) {
  struct Case {
    int32_t energy, secondx, level;
    int face;
  } cases[] = {
      {10, 0, 0, 3},   // a level's start: both struts, empty time and level bars
      {3, 95, 3, 1},   // the left strut only; time bar 9, level bar 1
      {2, 45, 7, 3},   // no strut
      {4, 101, 6, 1},  // both struts; the time bar full at 10
      {1, 5, 0, 4},    // game over
  };
  for (const Case& c : cases) {
    resetGame();
    energy = c.energy;
    secondx = c.secondx;
    level = c.level;
    Draws d;
    drawCockpit(0);
    EXPECT_TRUE(screenIs(cockpitPicture(c.energy, c.secondx, c.level, 0, 0, c.face)))
        << c.energy << " " << c.secondx << " " << c.level;
    EXPECT_EQ(d.used(), 0u);
  }
}

// A shaking cockpit takes its offsets from two plain rand() values; only the
// first end of each line moves, the face only down, and a sideways jolt makes
// the face one worse.
TEST_F(Cockpit, ShakeMovesEverythingByUpToOnePixel) {
  struct Case {
    int sx, sy;
    int32_t energy, secondx;
    int face;
  } cases[] = {
      {1, 1, 10, 0, 4}, {0, 1, 10, 0, 3}, {1, 0, 10, 62, 2}, {0, 0, 10, 0, 3}, {1, 1, 5, 0, 4}};
  for (const Case& c : cases) {
    resetGame();
    energy = c.energy;
    secondx = c.secondx;
    auto offsets = [&] {
      int x = std::rand() % 2;
      return x == c.sx && std::rand() % 2 == c.sy;
    };
    std::srand(Draws::seedWhere(offsets));
    drawCockpit(1);
    EXPECT_TRUE(screenIs(cockpitPicture(c.energy, c.secondx, 0, c.sx, c.sy, c.face)))
        << c.sx << " " << c.sy;
  }
}

TEST_F(Cockpit, TheFaceFollowsEnergyAndTime) {
  struct Case {
    int32_t energy, secondx;
    int face;
  } cases[] = {{10, 0, 3},  {8, 29, 3},   {10, 30, 2}, {9, 59, 2}, {8, 60, 1}, {10, 89, 1},
               {10, 90, 0}, {10, 101, 0}, {7, 0, 4},   {1, 29, 4}, {7, 30, 3}, {1, 59, 3},
               {4, 60, 2},  {1, 89, 2},   {1, 90, 1},  {3, 100, 1}};
  for (const Case& c : cases) {
    resetGame();
    energy = c.energy;
    secondx = c.secondx;
    drawCockpit(0);
    EXPECT_TRUE(screenIs(cockpitPicture(c.energy, c.secondx, 0, 0, 0, c.face)))
        << c.energy << " " << c.secondx;
  }
}

// The cockpit is drawn in every third flight frame, over a cleared screen,
// with the shake flag that asteroids reaching the ship have set.
TEST_F(Cockpit, DrawnInEveryThirdFlightFrameAndShakenAfterAnAsteroid) {
  Headless h;
  level = 0;
  gameState = 1;
  energy = 10;
  myspeed = 10;
  parkAsteroids();
  frames = 1;
  TV.fill(1);
  run();  // frames 2: no cockpit, the white screen stays
  EXPECT_TRUE(screenIs("", 0, 0, 1));
  run();  // frames 3: cockpit
  EXPECT_EQ(frames, 0);
  EXPECT_TRUE(screenIs(cockpitPicture(10, 0, 0, 0, 0, 3)));
  mover = 1;
  Draws d;
  int sx = d.raw() % 2, sy = d.raw() % 2;
  run();
  run();
  run();
  EXPECT_EQ(mover, 0);
  EXPECT_TRUE(screenIs(cockpitPicture(10, 0, 0, sx, sy, sx > 0 ? 4 : 3)));
}

}  // namespace
