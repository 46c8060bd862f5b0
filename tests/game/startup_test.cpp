// The start-up sequence and the main loop, replayed headless: frames, sleeps,
// keys, random draws, and the level a space bar leaves behind.
#include "assets/font4x6.h"
#include "assets/font8x8.h"
#include "assets/intro.h"
#include "assets/rocket.h"
#include "tests/game/GameTest.h"
#include "vt/CellEncoder.h"

namespace {

using Startup = GameTest;

constexpr uint32_t kFrame = 15000, kIntro = 100000, kClick = 200000;

// Draws made by the title set-up (15 stars) and by the 50 redraws of the 150
// start-up title frames.
constexpr std::size_t kStartupTitleDraws = 45 + 50 * 2;

TEST_F(Startup, EmptyFrameTitleFramesShakingIntroThenTitleAgain) {
  Draws d;
  Headless h;
  setup();
  ASSERT_EQ(h.frames.size(), 1u + 150 + 50);
  EXPECT_EQ(h.frames[0].sleepMicros, 900000u);
  EXPECT_EQ(std::count(h.frames[0].pixels.begin(), h.frames[0].pixels.end(), 0), 1536);
  for (int i = 1; i <= 150; ++i) {
    EXPECT_EQ(h.frames[i].sleepMicros, kFrame) << i;
  }
  for (int i = 151; i <= 200; ++i) {
    EXPECT_EQ(h.frames[i].sleepMicros, kIntro) << i;
  }
  EXPECT_EQ(d.used(), kStartupTitleDraws + 50 * 2);
  EXPECT_EQ(gameState, 0);
  EXPECT_EQ(level, 0);
  EXPECT_EQ(startLev, 1);
  EXPECT_EQ(frames, 0);  // 150 title frames: the divider is back at its start
  EXPECT_EQ(secondx, 150 / 31);
  EXPECT_EQ(tick, 150 % 31);
  EXPECT_TRUE(screenIs(""));  // setup ends on a cleared framebuffer
  EXPECT_EQ(TV.font, font4x6);

  // The title goes on as the first loop steps, without a new set-up.
  for (int i = 0; i < 3; ++i) {
    loop();
  }
  ASSERT_EQ(h.frames.size(), 204u);
  EXPECT_EQ(h.frames[203].sleepMicros, kFrame);
  EXPECT_EQ(gameState, 0);
  EXPECT_EQ(ry, 25);  // 51 redraws: up from 20 to 36, down to 24, up to 36, down to 25
}

TEST_F(Startup, TheFirstRedrawShowsRocketTextAndStars) {
  Draws d;
  Canvas want = titlePicture(d, 0, 3);
  Headless h;
  setup();
  EXPECT_TRUE(frameIs(h.frames[3], want));
}

TEST_F(Startup, TheIntroPictureShakesByUpToOnePixel) {
  Draws d;
  d.skip(kStartupTitleDraws);
  Headless h;
  setup();
  // Each intro frame draws the picture over the one before; the part right
  // of and below its offset is the picture itself.
  for (int frame = 151; frame <= 200; ++frame) {
    int y = d.random(0, 2);
    int x = d.random(0, 2);
    const Frame& f = h.frames[frame];
    for (int r = y; r < 96; ++r) {
      for (int c = x; c < 128; ++c) {
        int q = c - x;
        bool bit = (intro[3 + (r - y) * 16 + q / 8] >> (7 - q % 8)) & 1;
        ASSERT_EQ(f.pixel(c, r), bit) << "frame " << frame << " at " << c << ", " << r;
      }
    }
  }
}

// Where the space bar is sampled during the start-up title frames, and what
// the first flight frame then finds.
TEST_F(Startup, SpaceInTheFirstTitleFrameLeavesTheLevelRunOverByTheTitle) {
  Headless h({kSpace});  // read by the 900 ms wait, acted on by title frame 1
  setup();
  ASSERT_EQ(h.frames.size(), 1u + 150 + 2 + 50);
  EXPECT_EQ(h.frames[1].sleepMicros, kClick);
  EXPECT_EQ(h.frames[2].sleepMicros, kClick);
  EXPECT_EQ(h.frames[3].sleepMicros, kFrame);
  // The click: the frame as drawn, the same inverted, then an empty frame.
  for (std::size_t i = 0; i < 1536; ++i) {
    ASSERT_EQ(h.frames[2].pixels[i], static_cast<uint8_t>(~h.frames[1].pixels[i])) << i;
    ASSERT_EQ(h.frames[3].pixels[i], 0) << i;
  }

  // The second title frame set the title up again over the level.
  EXPECT_EQ(gameState, 1);
  EXPECT_EQ(energy, 10);
  EXPECT_EQ(myspeed, 10.0f);
  EXPECT_EQ(meX, 100.0f);
  EXPECT_EQ(meY, 0.0f);
  EXPECT_EQ(startLev, 1);
  EXPECT_EQ(ry, 26);          // 50 redraws since the rocket restarted at 20
  EXPECT_EQ(tick, 149 % 31);  // the clock ran on through 149 title frames
  EXPECT_EQ(secondx, 149 / 31);
  for (int i = 0; i < kAsteroids; ++i) {
    EXPECT_GE(asteroidsZ[i], 1);
    EXPECT_LE(asteroidsZ[i], 4);
  }

  // So every asteroid reaches the ship in the first flight frame.
  loop();
  EXPECT_EQ(mover, 1);
  for (int i = 0; i < kAsteroids; ++i) {
    EXPECT_GE(asteroidsZ[i], 800 - 10) << i;
    EXPECT_LE(asteroidsZ[i], 839 - 10) << i;
  }
}

TEST_F(Startup, SpaceInTheLastTitleFrameLeavesTheLevelAsSetUp) {
  Draws d;
  d.skip(kStartupTitleDraws);  // the 150th frame redraws before it looks at the key
  int x[kAsteroids], y[kAsteroids], z[kAsteroids];
  for (int i = 0; i < kAsteroids; ++i) {
    x[i] = d.random(-240, 240);
    y[i] = d.random(-240, 240);
    z[i] = 1000 + d.random(0, 600);
  }

  Headless h;
  h.pushIdle(149);
  h.pushKeys(std::vector<int32_t>{kSpace});
  setup();
  ASSERT_EQ(h.frames.size(), 1u + 150 + 2 + 50);
  EXPECT_EQ(h.frames[150].sleepMicros, kClick);
  EXPECT_EQ(gameState, 1);
  EXPECT_EQ(startLev, 0);
  EXPECT_EQ(energy, 10);
  EXPECT_EQ(tick, 0);
  EXPECT_EQ(secondx, 0);
  EXPECT_EQ(meX, 0.0f);
  for (int i = 0; i < kAsteroids; ++i) {
    EXPECT_EQ(asteroidsX[i], x[i]) << i;
    EXPECT_EQ(asteroidsY[i], y[i]) << i;
    EXPECT_EQ(asteroidsZ[i], z[i]) << i;
  }

  loop();  // a flight frame of that level
  EXPECT_EQ(tick, 1);
  for (int i = 0; i < kAsteroids; ++i) {
    EXPECT_EQ(asteroidsZ[i], z[i] - 10) << i;
  }
}

TEST_F(Startup, EverySpaceDuringTheTitleFramesStartsTheLevelAgain) {
  Headless h;
  h.pushIdle(10);
  h.pushKeys(std::vector<int32_t>{kSpace});  // acted on by title frame 11
  h.pushIdle(2 + 20);                        // the click's two waits, then frames 12 to 31
  h.pushKeys(std::vector<int32_t>{kSpace});  // acted on by title frame 32
  setup();
  ASSERT_EQ(h.frames.size(), 1u + 150 + 4 + 50);
  EXPECT_EQ(h.frames[11].sleepMicros, kClick);
  EXPECT_EQ(h.frames[34].sleepMicros, kClick);
  EXPECT_EQ(gameState, 1);
  EXPECT_EQ(tick, (150 - 32) % 31);  // the last start reset the clock
  EXPECT_EQ(secondx, (150 - 32) / 31);
  EXPECT_EQ(meX, 100.0f);
}

TEST_F(Startup, LoopRunsTheTitleOrTheFlightByState) {
  Headless h;
  setup();
  for (int32_t state : {1, 2}) {
    gameState = state;
    energy = 5;
    parkAsteroids();
    int32_t before = asteroidsZ[0];
    myspeed = 7;
    loop();
    EXPECT_EQ(asteroidsZ[0], before - 7) << state;  // a flight frame moved it
  }
  gameState = 0;
  int32_t star = asteroidsX[14];
  loop();
  EXPECT_EQ(startLev, 1);
  EXPECT_EQ(asteroidsX[14], star);  // a title frame: set up already, star 14 stays
  EXPECT_EQ(meX, 100.0f);
}

TEST_F(Startup, QEndsTheProgramInTheFrameWaitThatReadsIt) {
  Headless h({-1, 'Q', kLeft, -1, 'q', kSpace});
  try {
    setup();
    FAIL() << "q did not end the program";
  } catch (const HeadlessQuit& quit) {
    EXPECT_EQ(quit.status, 0);
  }
  EXPECT_EQ(h.frames.size(), 5u);
  EXPECT_EQ(h.frames.back().key, 'q');
}

// The same keys in the same frames give the same frames, byte for byte.
TEST_F(Startup, ReplaysAreDeterministic) {
  auto play = [] {
    resetGame();
    Headless h;
    h.pushIdle(160);
    h.pushKeys(std::vector<int32_t>{kSpace});
    std::string keys;
    for (int i = 0; i < 1200; ++i) {
      keys += "adws -xQd"[i * 7 % 9];
    }
    h.pushKeys(keys);
    setup();
    for (int i = 0; i < 1400; ++i) {
      loop();
    }
    std::vector<std::string> encoded;
    static char out[frameCapacity(128, 96)];
    for (const Frame& f : h.frames) {
      std::size_t n = encodeFrame(f.pixels.data(), 96, 16, 128, 96, out);
      encoded.push_back(std::string(out, n) + char(f.key) + std::to_string(f.sleepMicros));
    }
    return encoded;
  };
  std::vector<std::string> first = play();
  std::vector<std::string> second = play();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    ASSERT_EQ(first[i], second[i]) << "frame " << i;
  }
}

}  // namespace
