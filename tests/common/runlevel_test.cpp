// The level a run reaches, followed frame by frame as the hosts follow it,
// over real runs of the game on the headless host: docs/run.keys wins level
// 0, a run that wins and then loses keeps the level it won, and frames
// played from a recording reach nothing until the keys take over.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/RunLevel.h"
#include "tests/game/GameTest.h"
#include "tests/support/Scratch.h"

namespace {

// Follows each frame's level as the hosts do, after the headless host has
// presented it; the frames up to `fromKeysAt` take their keys from a
// recording.
struct Following {
  std::size_t fromKeysAt = 0;
  RunLevel run;
  std::vector<int32_t> levels;  // each frame's level, as it showed it
  std::vector<uint64_t> rises;  // the frames (from 1) at which followFrame said the run rose
};
Following following;

void followThisFrame(const Headless&) {
  following.levels.push_back(level);
  if (followFrame(following.run, level, following.levels.size() <= following.fromKeysAt)) {
    following.rises.push_back(following.levels.size());
  }
}

std::string runKeys() {
  std::string keys = contentOf(ASTEROIDES_SOURCE_DIR "/docs/run.keys");
  return keys.substr(0, keys.find('q'));  // the run to just before its q
}

// The frame (from 1) that first shows `wanted`, 0 when none does.
uint64_t firstShowing(const std::vector<int32_t>& levels, int32_t wanted) {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (levels[i] == wanted) {
      return i + 1;
    }
  }
  return 0;
}

struct Played {
  RunLevel run;
  std::vector<int32_t> levels;
  std::vector<uint64_t> rises;
};

// The game from program start on `keys` and then q, the first `recorded`
// frames' keys taken as from a recording.
Played play(const std::string& keys, std::size_t recorded = 0) {
  resetGame();
  TV.end();
  following = Following{};
  following.fromKeysAt = recorded;
  Headless host;
  host.keepFrames = false;
  host.onFrame = followThisFrame;
  host.pushKeys(keys + "q");
  playToQuit();
  return {following.run, following.levels, following.rises};
}

TEST(RunLevel, ARunThatWinsALevelReachesLevelOne) {
  const std::string keys = runKeys();
  Played p = play(keys);
  uint64_t won = firstShowing(p.levels, 1);
  ASSERT_GT(won, 0u) << "docs/run.keys no longer wins level 0";
  EXPECT_EQ(p.run.reached, 1);
  EXPECT_EQ(p.run.reachedAt, won);
  EXPECT_EQ(p.rises, std::vector<uint64_t>{won});
  EXPECT_EQ(p.run.frames, keys.size() + 1);  // and the q's frame
}

TEST(RunLevel, ARunThatWinsThenLosesKeepsTheLevelItWon) {
  // Past the win, space starts level 1, and with nobody steering its
  // asteroids end the game: the title comes back at level 0.
  const std::string keys = runKeys() + " " + std::string(4000, '.');
  Played p = play(keys);
  uint64_t won = firstShowing(p.levels, 1);
  ASSERT_GT(won, 0u);
  ASSERT_EQ(p.levels.back(), 0) << "level 1 was not lost";
  EXPECT_EQ(p.run.reached, 1);
  EXPECT_EQ(p.run.reachedAt, won);
  EXPECT_EQ(p.run.shown, 0);
}

TEST(RunLevel, FramesFromARecordingReachNothingUntilTheKeysTakeOver) {
  const std::string keys = runKeys();
  const uint64_t won = firstShowing(play(keys).levels, 1);
  ASSERT_GT(won, 1u);
  struct Case {
    const char* name;
    std::size_t recorded;  // frames played from the recording
    int32_t reached;
  } cases[] = {
      {"the whole run played back", keys.size() + 1, 0},
      {"played back through the win", won, 0},
      {"the keys take over a frame before the win", won - 1, 1},
      {"the keys take over at the start", 0, 1},
  };
  for (const Case& c : cases) {
    Played p = play(keys, c.recorded);
    EXPECT_EQ(p.run.reached, c.reached) << c.name;
    EXPECT_EQ(p.run.reachedAt, c.reached > 0 ? won : 0) << c.name;
    EXPECT_EQ(isNewRecord(p.run, 0), c.reached > 0) << c.name;
  }
}

// Frames as a host feeds them: the rules, case by case.
TEST(RunLevel, ALevelCountsWhenItRisesWhileTheKeysSteer) {
  struct Step {
    int32_t level;
    bool fromRecording;
  };
  struct Case {
    const char* name;
    std::vector<Step> frames;
    int32_t reached;
    uint64_t reachedAt;
  } cases[] = {
      {"no win", {{0, false}, {0, false}}, 0, 0},
      {"won twice", {{0, false}, {1, false}, {1, false}, {2, false}}, 2, 4},
      {"won, lost, won again", {{0, false}, {1, false}, {0, false}, {1, false}}, 1, 2},
      {"a replay's level shown when the keys take over",
       {{0, true}, {7, true}, {7, false}, {7, false}},
       0,
       0},
      {"the keys win on from a replay's level", {{7, true}, {7, false}, {8, false}}, 8, 3},
      {"the keys win after a replay's game over",
       {{7, true}, {0, false}, {1, false}, {0, false}},
       1,
       3},
      {"a replay wins after the keys did", {{0, false}, {1, false}, {2, true}}, 1, 2},
  };
  for (const Case& c : cases) {
    RunLevel run;
    for (const Step& step : c.frames) {
      followFrame(run, step.level, step.fromRecording);
    }
    EXPECT_EQ(run.reached, c.reached) << c.name;
    EXPECT_EQ(run.reachedAt, c.reachedAt) << c.name;
    EXPECT_EQ(run.frames, c.frames.size()) << c.name;
  }
}

TEST(RunLevel, ALostRecordingProvesNoLaterLevel) {
  RunLevel run;
  followFrame(run, 0, false);
  followFrame(run, 1, false);
  recordingLost(run);
  EXPECT_FALSE(followFrame(run, 2, false));
  EXPECT_EQ(run.reached, 1);  // its frames were all kept
  EXPECT_TRUE(isNewRecord(run, 0));
}

TEST(RunLevel, ANewRecordIsHigherThanTheOneKept) {
  struct Case {
    int32_t reached;
    int32_t kept;  // 0: none yet
    bool record;
  } cases[] = {
      {0, 0, false}, {1, 0, true}, {1, 1, false}, {2, 1, true}, {1, 2, false}, {5, 4, true},
  };
  for (const Case& c : cases) {
    RunLevel run;
    run.reached = c.reached;
    run.reachedAt = c.reached > 0 ? 100 : 0;
    EXPECT_EQ(isNewRecord(run, c.kept), c.record) << c.reached << " against " << c.kept;
  }
}

}  // namespace
