// The title screen: its set-up, the stars, the rocket, the text block and the
// click that starts a level.
#include "assets/font4x6.h"
#include "assets/font8x8.h"
#include "tests/game/GameTest.h"

namespace {

using Title = GameTest;

TEST_F(Title, SetUpPlacesTheShipAndFifteenStarsThenTheClockTicks) {
  Draws d;
  Headless h;
  startLevel();
  EXPECT_EQ(meX, 100.0f);
  EXPECT_EQ(meY, 0.0f);
  EXPECT_EQ(startLev, 1);
  EXPECT_EQ(ry, 20);  // no redraw yet: the first comes in the third frame
  EXPECT_EQ(rdy, 1);
  EXPECT_EQ(tick, 1);
  EXPECT_EQ(frames, 1);
  for (int i = 0; i < kAsteroids; ++i) {
    int x = d.random(130, 230), y = d.random(1, 95), speed = d.random(1, 5);
    EXPECT_EQ(asteroidsX[i], i < 10 ? x - speed : x) << i;  // stars 10 to 14 never move
    EXPECT_EQ(asteroidsY[i], y) << i;
    EXPECT_EQ(asteroidsZ[i], speed) << i;
  }
  EXPECT_EQ(d.used(), 45u);
  ASSERT_EQ(h.frames.size(), 1u);
  EXPECT_EQ(h.frames[0].sleepMicros, 15000u);
}

TEST_F(Title, RocketBobsBetweenRows24And36) {
  Headless h;
  h.keepPixels = false;
  std::vector<int32_t> seen;
  for (int i = 0; i < 3 * 40; ++i) {
    startLevel();
    if (frames == 0) {
      seen.push_back(ry);
    }
  }
  std::vector<int32_t> want;
  for (int r = 21; r <= 36; ++r) {
    want.push_back(r);
  }
  for (int r = 35; r >= 24; --r) {
    want.push_back(r);
  }
  for (int r = 25; r <= 36; ++r) {
    want.push_back(r);
  }
  EXPECT_EQ(seen, want);
}

// A star inverts its old position, moves left by its speed, re-enters at 130
// once at 1 or less, and is set where it lands on the screen.
TEST_F(Title, StarsMoveLeftAndReenterFromTheRight) {
  Headless h;
  startLev = 1;
  frames = 0;  // no redraw in this frame
  struct Star {
    int x, y, speed;
    int wantX;
  } stars[10] = {{5, 10, 4, 130},   {140, 11, 3, 137}, {130, 12, 3, 127}, {50, 13, 2, 48},
                 {2, 14, 1, 130},   {128, 15, 1, 127}, {200, 16, 4, 196}, {200, 17, 4, 196},
                 {200, 18, 4, 196}, {200, 19, 4, 196}};
  for (int i = 0; i < 10; ++i) {
    asteroidsX[i] = stars[i].x;
    asteroidsY[i] = stars[i].y;
    asteroidsZ[i] = stars[i].speed;
  }
  asteroidsX[10] = 100;
  asteroidsY[10] = 20;
  asteroidsZ[10] = 4;
  startLevel();
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(asteroidsX[i], stars[i].wantX) << i;
  }
  EXPECT_EQ(asteroidsX[10], 100);
  Canvas want;
  want.plot(5, 10);  // inverted where it was; at 130 it is not drawn
  want.plot(127, 12);
  want.plot(50, 13);
  want.plot(48, 13);
  want.plot(2, 14);
  want.plot(127, 15);
  EXPECT_TRUE(screenIs(want));

  // The next frame takes back the pixels the stars set and sets their new
  // positions; what an inversion made white on the black screen stays.
  startLevel();
  Canvas next;
  next.plot(5, 10);
  next.plot(50, 13);
  next.plot(2, 14);
  next.plot(126, 10);  // 130 - 4
  next.plot(124, 12);
  next.plot(46, 13);
  next.plot(126, 15);  // star 4 is at 129, still off the screen
  EXPECT_TRUE(screenIs(next));
}

// The text block in a redraw frame, for level 0 and for a later level.
TEST_F(Title, TextBlockShowsTheLevelAndThePrompt) {
  struct Case {
    int32_t level;
    const char* levelText;
    const char* prompt;
  } cases[] = {{0, "NIVEL 0", "Inicia el juego"}, {12, "NIVEL 12", "mas asteroides!"}};
  for (const Case& c : cases) {
    resetGame();
    level = c.level;
    Canvas want;
    want.text(39, 60, font8x8, c.levelText);
    want.text(38, 70, font4x6, c.prompt);
    want.text(39, 78, font4x6, " WASD ESPACIO");
    drawLevel();
    EXPECT_TRUE(screenIs(want)) << c.level;
    EXPECT_EQ(TV.font, font4x6);
  }
}

TEST_F(Title, SpaceStartsTheLevelWithTheClick) {
  Headless h;
  startLev = 1;
  frames = 2;  // a redraw frame
  level = 4;
  for (int i = 0; i < 10; ++i) {
    asteroidsX[i] = 200;
  }
  ch = kSpace;
  Draws d;
  startLevel();
  ASSERT_EQ(h.frames.size(), 3u);
  EXPECT_EQ(h.frames[0].sleepMicros, 200000u);
  EXPECT_EQ(h.frames[1].sleepMicros, 200000u);
  EXPECT_EQ(h.frames[2].sleepMicros, 15000u);
  for (std::size_t i = 0; i < 1536; ++i) {
    ASSERT_EQ(h.frames[1].pixels[i], static_cast<uint8_t>(~h.frames[0].pixels[i])) << i;
    ASSERT_EQ(h.frames[2].pixels[i], 0) << i;
  }
  EXPECT_EQ(gameState, 1);
  EXPECT_EQ(startLev, 0);
  EXPECT_EQ(energy, 10);
  EXPECT_EQ(myspeed, 18.0f);
  EXPECT_EQ(d.used(), 2u + 45u);  // the redraw's jitter, then the level's asteroids
}

// The divider is shared: its phase in the title frame that starts a level
// decides which flight frame first draws the cockpit.
TEST_F(Title, TheFrameDividerCarriesIntoTheFlight) {
  struct Case {
    int32_t frames;
    int firstCockpit;
  } cases[] = {{0, 2}, {1, 1}, {2, 3}};
  for (const Case& c : cases) {
    resetGame();
    Headless h;
    h.keepPixels = false;
    startLev = 1;
    frames = c.frames;
    ch = kSpace;
    startLevel();
    int cockpit = 0;
    for (int flight = 1; flight <= 3 && cockpit == 0; ++flight) {
      run();
      if (TV.get_pixel(40, 74) == 1) {  // the panel's left edge
        cockpit = flight;
      }
    }
    EXPECT_EQ(cockpit, c.firstCockpit) << c.frames;
  }
}

}  // namespace
