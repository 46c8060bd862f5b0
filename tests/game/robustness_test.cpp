// Long runs over random key scripts: the game keeps going through title,
// flight, game over and won levels without a crash or a hang. Holding the
// right key most of the time carries the ship away from where the asteroids
// were placed, so the levels are won one after another.
#include <random>

#include "tests/game/GameTest.h"

namespace {

using LongRun = GameTest;

std::vector<int32_t> randomKeys(unsigned seed, std::size_t count, int holdPercent) {
  std::mt19937 gen(seed);
  const char others[] = "awsd xQ\x1b[A";
  std::vector<int32_t> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned r = gen() % 100;
    if (static_cast<int>(r) < holdPercent) {
      keys.push_back(kRight);
    } else if (r % 3 == 0) {
      keys.push_back(-1);
    } else {
      keys.push_back(static_cast<unsigned char>(others[gen() % (sizeof others - 1)]));
    }
  }
  return keys;
}

TEST_F(LongRun, RandomScriptsReachLevelSeven) {
  struct Case {
    unsigned seed;
    int holdPercent;
  } cases[] = {{7, 95}, {2024, 93}, {99, 98}};
  for (const Case& c : cases) {
    resetGame();
    Headless h(randomKeys(c.seed, 120000, c.holdPercent));
    h.keepPixels = false;
    setup();
    int steps = 0, gameOvers = 0, wins = 0;
    int32_t state = gameState, highest = 0;
    while (highest < 7 && steps < 110000) {
      int32_t levelBefore = level;
      loop();
      ++steps;
      if (gameState == 2 && state != 2) {
        ++gameOvers;
      }
      if (level == levelBefore + 1) {
        ++wins;
      }
      state = gameState;
      highest = std::max(highest, level);
      ASSERT_TRUE(gameState >= 0 && gameState <= 2) << "step " << steps;
      if (gameState != 0) {
        ASSERT_GE(energy, 1) << "step " << steps;  // the cockpit never shows less
        ASSERT_LE(energy, 10) << "step " << steps;
      }
    }
    EXPECT_GE(highest, 7) << "seed " << c.seed << " after " << steps << " steps, " << gameOvers
                          << " game(s) over";
    EXPECT_GE(wins, 7);
    // Every step made at least one frame wait.
    EXPECT_GE(h.frames.size(), static_cast<std::size_t>(201 + steps));
  }
}

}  // namespace
