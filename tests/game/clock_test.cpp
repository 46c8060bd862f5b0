// The game clock and the two random functions.
#include "tests/game/GameTest.h"

namespace {

using Clock = GameTest;

TEST_F(Clock, TempoStepsTheSecondsEveryThirtyOneCalls) {
  struct Case {
    int32_t tick, secondx;
    int32_t wantTick, wantSecondx;
  } cases[] = {{0, 0, 1, 0}, {29, 5, 30, 5}, {30, 5, 0, 6}, {30, 100, 0, 101}};
  for (const Case& c : cases) {
    tick = c.tick;
    secondx = c.secondx;
    tempo();
    EXPECT_EQ(tick, c.wantTick) << c.tick;
    EXPECT_EQ(secondx, c.wantSecondx) << c.tick;
  }

  // The step takes 31 calls because tick runs 0 to 30, so secondx first reaches 101 on call 31 *
  // 101 = 3131, which is i == 3130.
  tick = 0;
  secondx = 0;
  for (int i = 0; i < 3131; ++i) {
    tempo();
    ASSERT_EQ(secondx > 100, i == 3130) << i;
  }
}

TEST_F(Clock, RandomIsTheStartPlusTheRemainderOfOneDraw) {
  // Built before the first random() call: its constructor records the sequence and reseeds, so the
  // game draws the same values.
  Draws d;
  struct Case {
    int a, b;
  } cases[] = {{0, 2}, {2, 3}, {-1, 1}, {-3, 3}, {-10, 10}, {1, 50000}, {130, 230}, {-240, 240}};
  for (const Case& c : cases) {
    // The range {2, 3} can only give 2, yet it still uses up a draw.
    int want = d.random(c.a, c.b);
    EXPECT_EQ(random(c.a, c.b), want) << c.a << " " << c.b;
  }
  int want = d.random(0, 600);
  EXPECT_EQ(random(600), want);
  // Nine draws by now; used() itself takes one more, so it comes last.
  EXPECT_EQ(d.used(), d.taken());
}

TEST_F(Clock, RandomStaysInItsRangeAndReachesBothEnds) {
  struct Case {
    int a, b;
  } cases[] = {{2, 3}, {-1, 1}, {-3, 3}, {-10, 10}, {0, 2}};
  for (const Case& c : cases) {
    // Both start just outside the range, so the first draw replaces them.
    int low = c.b, high = c.a - 1;
    for (int i = 0; i < 2000; ++i) {
      int v = random(c.a, c.b);
      ASSERT_GE(v, c.a);
      ASSERT_LT(v, c.b);
      low = std::min(low, v);
      high = std::max(high, v);
    }
    // The end b is excluded: {-1, 1} gives only -1 and 0.
    EXPECT_EQ(low, c.a);
    EXPECT_EQ(high, c.b - 1);
  }
}

}  // namespace
