// The projection of the asteroids and their discs and craters.
#include "tests/game/GameTest.h"

namespace {

using Render = GameTest;

bool craterless() {
  return std::rand() % 2 == 0;
}

// One asteroid at (x, y, z) seen from the ship at (0, 0); the others parked.
void only(int x, int y, int z) {
  parkAsteroids();
  asteroidsX[0] = x;
  asteroidsY[0] = y;
  asteroidsZ[0] = z;
}

TEST_F(Render, ProjectionScalesByDepthAroundTheShip) {
  struct Case {
    float shipX, shipY;
    float x, y, z;
    float wantX, wantY;
  } cases[] = {
      {0, 0, 100, 50, 200, 64, 24},  // half the depth away: the screen's edge
      {0, 0, -100, -100, 200, -64, -48},
      {10, -4, 10, -4, 100, 0, 0},  // straight ahead of the ship
      {10, -4, 30, 16, 40, 64, 48},
      {0, 0, 5, 0, -10, -64, 0},                       // behind: mirrored through the centre
      {0, 0, 1, 2, 0, 1 / 0.1f * 128, 2 / 0.1f * 96},  // depth 0 counts as 0.1
  };
  for (const Case& c : cases) {
    meX = c.shipX;
    meY = c.shipY;
    get2dFrom3d(c.x, c.y, c.z);
    EXPECT_FLOAT_EQ(screenX, c.wantX) << c.x << " " << c.z;
    EXPECT_FLOAT_EQ(screenY, c.wantY) << c.y << " " << c.z;
  }
}

// Straight ahead at depth 100: a white disc of radius 5 on (64, 48).
const char* const kDisc5 = R"(
  ...#####...
  ..#######..
  .#########.
  ###########
  ###########
  ###########
  ###########
  ###########
  .#########.
  ..#######..
  ...#####...
)";

TEST_F(Render, AnAsteroidAheadIsADiscOnTheCentre) {
  Headless h;
  only(0, 0, 100);
  std::srand(Draws::seedWhere(craterless));
  renderAsteroids();
  EXPECT_TRUE(screenIs(art(kDisc5), 59, 43));
  ASSERT_EQ(h.frames.size(), 1u);
  EXPECT_EQ(h.frames[0].sleepMicros, 15000u);
}

TEST_F(Render, AboutHalfTheDiscsHaveACraterOfHalfTheRadius) {
  Headless h;
  only(0, 0, 100);
  unsigned seed = Draws::seedWhere([] { return !craterless(); });
  Draws d(seed);
  d.raw();
  d.raw();
  int oy = d.random(-3, 3), ox = d.random(-3, 3);
  renderAsteroids();
  EXPECT_EQ(d.used(), 4u);

  // The disc with a black disc of radius 2 cut out at the crater's centre.
  std::string picture = art(kDisc5);
  const char* crater[] = {".###.", "#####", "#####", "#####", ".###."};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      if (crater[r][c] == '#') {
        picture[static_cast<std::size_t>((5 + oy - 2 + r) * 12 + 5 + ox - 2 + c)] = '.';
      }
    }
  }
  EXPECT_TRUE(screenIs(picture, 59, 43)) << ox << " " << oy;
}

TEST_F(Render, TheRadiusShrinksWithDepth) {
  struct Case {
    int depth, radius;
  } cases[] = {{551, 0}, {900, 0}, {550, 1}, {276, 1}, {275, 2}, {184, 2}, {183, 3},
               {138, 3}, {110, 5}, {92, 5},  {55, 10}, {51, 10}, {20, 27}};
  for (const Case& c : cases) {
    resetGame();
    Headless h;
    only(0, 0, c.depth);
    std::srand(Draws::seedWhere(craterless));
    renderAsteroids();
    // Column 64 is white exactly from row 48 - r to 48 + r.
    std::string want;
    for (int y = 0; y < 96; ++y) {
      want += std::abs(y - 48) <= c.radius ? '#' : '.';
    }
    std::string column;
    for (int y = 0; y < 96; ++y) {
      column += TV.get_pixel(64, static_cast<uint8_t>(y)) ? '#' : '.';
    }
    EXPECT_EQ(column, want) << c.depth;
  }
}

// Only a disc that lies wholly within columns 2 to 126 and rows 2 to 94 is
// drawn; one that is not draws no random value either.
TEST_F(Render, OnlyDiscsWellInsideTheScreenAreDrawn) {
  struct Case {
    int x, y, depth;
    bool drawn;
  } cases[] = {
      {0, 0, 12, true},                            // radius 45 at (64, 48)
      {1, 0, 12, true},                            // a = 74
      {-1, 0, 12, true},                           // a = 53
      {2, 0, 12, false},                           // a = 85
      {-2, 0, 12, false},                          // a = 42
      {0, -1, 12, false},                          // b = 40
      {0, 1, 12, false},                           // b = 56
      {0, 0, 11, false},                           // radius 50 fits nowhere
      {45, 0, 100, true},                          // a = 121
      {46, 0, 100, false},                         // a = 122
      {271, 0, 551, true},                         // a = 126
      {272, 0, 551, false},                        // a = 127
      {-266, 0, 551, true},                        // a = 2
      {-271, 0, 551, false}, {0, 269, 551, true},  // b = 94
      {0, 270, 551, false},                        // b = 95
      {0, 0, 0, false},                            // depth 0: left out
      {0, 0, -100, true},                          // behind the ship: radius -5, drawn as 251
  };
  for (const Case& c : cases) {
    resetGame();
    Headless h;
    h.keepPixels = false;
    only(c.x, c.y, c.depth);
    Draws d;
    renderAsteroids();
    EXPECT_EQ(d.used() > 0, c.drawn) << c.x << " " << c.y << " " << c.depth;
    EXPECT_EQ(h.frames.size(), 1u);
  }
}

TEST_F(Render, DepthZeroDrawsNothing) {
  Headless h;
  only(0, 0, 0);
  renderAsteroids();
  EXPECT_TRUE(screenIs(""));
}

// Behind the ship the position is mirrored: an asteroid to the right shows
// on the left.
TEST_F(Render, NegativeDepthsAreMirrored) {
  Headless h;
  only(200, -100, -551);  // radius 2200 / -2204 = 0: one point
  std::srand(Draws::seedWhere(craterless));
  renderAsteroids();
  // a = 64 - 200 * 128 / 551 = 17.5, b = 48 + 100 * 96 / 551 = 65.4
  EXPECT_TRUE(screenIs("#", 17, 65));
}

// Discs stay until the flight clears the screen: renderAsteroids clears
// nothing, so a moving asteroid leaves a trail.
TEST_F(Render, DiscsAccumulateOverTheScreen) {
  Headless h;
  only(0, 0, 100);
  std::srand(Draws::seedWhere([] { return craterless() && craterless(); }));
  renderAsteroids();
  asteroidsX[0] = -40;  // a = 64 - 51.2
  renderAsteroids();
  Canvas want;
  std::string disc = art(kDisc5);
  for (int left : {59, 7}) {
    for (int y = 0; y < 11; ++y) {
      for (int x = 0; x < 11; ++x) {
        if (disc[static_cast<std::size_t>(y * 12 + x)] == '#') {
          want.plot(left + x, 43 + y);
        }
      }
    }
  }
  EXPECT_TRUE(screenIs(want));
}

}  // namespace
