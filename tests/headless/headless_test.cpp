// The headless host: the frame waits' keys from a script or a function, the
// frames kept or counted with their sleeps, the tones against the frames, the
// ends of a run, and the game played on it from program start.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/HeldKeys.h"
#include "headless/Game.h"
#include "headless/Headless.h"
#include "tests/support/Scratch.h"
#include "tvout/TVout.h"

namespace {

class HeadlessHost : public ::testing::Test {
 protected:
  void SetUp() override {
    TV.end();
    ASSERT_EQ(TV.begin(1, 128, 96), 0);
  }
  void TearDown() override { TV.end(); }
};

std::vector<uint32_t> sleepsOf(const std::vector<Frame>& frames) {
  std::vector<uint32_t> sleeps;
  for (const Frame& f : frames) {
    sleeps.push_back(f.sleepMicros);
  }
  return sleeps;
}

TEST_F(HeadlessHost, FrameWaitsPresentOnceAndSleepTheirTime) {
  Headless host({'w', 's'});
  TV.delay_frame(60);
  TV.delay(3000);
  TV.delay(0);
  TV.delay_frame(0);
  TV.force_vscale(1);
  TV.delay(4294968);  // the microseconds wrap at 2^32
  ASSERT_EQ(host.frames.size(), 6u);
  EXPECT_EQ(sleepsOf(host.frames), (std::vector<uint32_t>{900000, 3000000, 0, 0, 15000, 704}));
  EXPECT_EQ(host.askedMicros, 900000u + 3000000u + 15000u + 704u);
  EXPECT_EQ(host.frames[0].key, 'w');
  EXPECT_EQ(host.frames[1].key, 's');
  EXPECT_EQ(host.frames[2].key, -1);
  EXPECT_EQ(TV.millis(), 0u);
}

TEST_F(HeadlessHost, TheQuitKeyEndsTheFrameWaitAfterItsFrame) {
  Headless host({'x', 'q', 'a'});
  TV.delay_frame(1);
  try {
    TV.delay_frame(1);
    FAIL() << "q did not end the program";
  } catch (const HeadlessQuit& quit) {
    EXPECT_EQ(quit.status, 0);
  }
  ASSERT_EQ(host.frames.size(), 2u);          // the q's frame was presented
  EXPECT_EQ(host.frames[1].sleepMicros, 0u);  // and nothing slept after it
}

// A script that ends the run ends it at the wait after its last key, which
// presents nothing; otherwise the waits after it take no key.
TEST_F(HeadlessHost, TheEndOfTheScriptEndsTheRunOnlyWhenAsked) {
  for (bool ends : {false, true}) {
    Headless host({'d', -1, 'a'});
    host.endsWithItsKeys = ends;
    int waits = 0;
    try {
      for (; waits < 5; ++waits) {
        TV.delay_frame(1);
      }
    } catch (const HeadlessQuit& quit) {
      EXPECT_EQ(quit.status, 0);
    }
    EXPECT_EQ(waits, ends ? 3 : 5) << ends;
    ASSERT_EQ(host.frames.size(), ends ? 3u : 5u) << ends;
    EXPECT_EQ(host.frames.back().key, ends ? 'a' : -1) << ends;
    EXPECT_EQ(host.frames.back().sleepMicros, 15000u) << ends;
  }
}

// A key may stand for several, as a recording's byte does: '@' + mask is the
// chord of its keys. Typed, '@' + mask would be no key at all.
TEST_F(HeadlessHost, AKeyCanBeAChord) {
  const int32_t chord = '@' + (kKeyUp | kKeyLeft | kKeyFire);
  Headless host({chord, 'd'});
  TV.delay_frame(1);
  EXPECT_EQ(host.frames[0].key, chord);
  EXPECT_EQ(pollUp(), 1);
  EXPECT_EQ(pollLeft(), 1);
  EXPECT_EQ(pollFire(), 1);
  EXPECT_EQ(pollRight() + pollDown(), 0);
  TV.delay_frame(1);
  EXPECT_EQ(pollRight(), 1);
  EXPECT_EQ(pollUp() + pollLeft() + pollFire() + pollDown(), 0);
}

int32_t countingKeys() {
  static int32_t n = 0;
  return ++n % 3 == 0 ? 'd' : -1;
}

std::vector<std::size_t> shownAt;
void noteFrame(const Headless& host) {
  // Called after the frame counts, with its picture still in the framebuffer.
  shownAt.push_back(host.presented * 1000 + display.pixels[0]);
}

// A run that keeps no frame counts them and allocates nothing for them; the
// key function takes the script's place, and each frame is handed on.
TEST_F(HeadlessHost, CountedFramesKeepNothingAndAreHandedOn) {
  Headless host({'q'});  // never read: the function gives the keys
  host.keySource = countingKeys;
  host.keepFrames = false;
  host.onFrame = noteFrame;
  shownAt.clear();
  std::vector<int32_t> keys;
  for (uint8_t i = 1; i <= 6; ++i) {
    TV.fill(0);
    TV.set_pixel(7, 0, static_cast<int8_t>(i % 2));
    TV.delay(i);
    keys.push_back(ch);
  }
  EXPECT_TRUE(host.frames.empty());
  EXPECT_EQ(host.presented, 6u);
  EXPECT_EQ(host.askedMicros, 21000u);
  EXPECT_EQ(keys, (std::vector<int32_t>{-1, -1, 'd', -1, -1, 'd'}));
  EXPECT_EQ(shownAt, (std::vector<std::size_t>{1001, 2000, 3001, 4000, 5001, 6000}));
}

TEST_F(HeadlessHost, KeysAndSleepsWithoutPixels) {
  Headless host({'s'});
  host.keepPixels = false;
  TV.delay(2);
  ASSERT_EQ(host.frames.size(), 1u);
  EXPECT_TRUE(host.frames[0].pixels.empty());
  EXPECT_EQ(host.frames[0].key, 's');
  EXPECT_EQ(host.frames[0].sleepMicros, 2000u);
}

// The tones, each against the frames presented before it, counted or kept;
// without a recorder they go nowhere.
TEST_F(HeadlessHost, TonesAreRecordedAgainstTheirFrames) {
  for (bool kept : {true, false}) {
    Headless host;
    host.keepFrames = kept;
    TV.tone(440, 50);
    {
      ToneRecorder tones(host);
      TV.tone(880, 0);
      TV.delay_frame(1);
      TV.delay_frame(1);
      TV.noTone();
      TV.delay_frame(1);
      TV.tone(220, 30);
      ASSERT_EQ(tones.calls.size(), 3u) << kept;
      EXPECT_EQ(tones.calls[0].frame, 0u);
      EXPECT_EQ(tones.calls[0].frequency, 880u);
      EXPECT_FALSE(tones.calls[0].noTone);
      EXPECT_EQ(tones.calls[1].frame, 2u);
      EXPECT_TRUE(tones.calls[1].noTone);
      EXPECT_EQ(tones.calls[2].frame, 3u);
      EXPECT_EQ(tones.calls[2].frequency, 220u);
      EXPECT_EQ(tones.calls[2].durationMs, 30u);
    }
    TV.noTone();
  }
}

TEST_F(HeadlessHost, AbortEndsTheRunWithItsMessage) {
  Headless host;
  try {
    TVabort("no framebuffer");
    FAIL() << "TVabort returned";
  } catch (const HeadlessQuit& quit) {
    EXPECT_EQ(quit.status, 1);
  }
  ASSERT_NE(host.abortMessage, nullptr);
  EXPECT_STREQ(host.abortMessage, "no framebuffer");
}

// With no run, a frame wait takes no key and keeps nothing, and an abort ends
// the process as a program that cannot start does.
TEST_F(HeadlessHost, WithoutARunNothingIsKeptAndAbortEndsTheProcess) {
  ch = 'w';
  TV.delay_frame(1);
  EXPECT_EQ(ch, -1);
  {
    Headless host;
    EXPECT_TRUE(host.frames.empty());
  }
  EXPECT_EXIT(TVabort("cannot start"), ::testing::ExitedWithCode(1), "cannot start");
}

// A run from program start finds the game as a new process does, however
// the run before it left the globals, the framebuffer and the random
// sequence.
TEST(HeadlessGame, EachRunStartsAsANewProcess) {
  const std::string keys = std::string(210, '.') + " " + std::string(300, 'd') + "q";
  std::vector<std::vector<Frame>> runs;
  for (int run = 0; run < 2; ++run) {
    freshGame();
    Headless host;
    host.pushKeys(keys);
    EXPECT_EQ(playGame(), 0);
    runs.push_back(std::move(host.frames));
    // What a run leaves behind that the next must not see.
    std::rand();
    TV.begin(1, 64, 32);
    level = 5;
  }
  TV.end();
  ASSERT_EQ(runs[0].size(), keys.size());
  ASSERT_EQ(runs[1].size(), runs[0].size());
  for (std::size_t i = 0; i < runs[0].size(); ++i) {
    ASSERT_EQ(runs[1][i].pixels, runs[0][i].pixels) << "frame " << i;
    ASSERT_EQ(runs[1][i].sleepMicros, runs[0][i].sleepMicros) << "frame " << i;
  }
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// framedump: a run to the q's frame, or to the last byte's, each frame in
// order with its sleep, and the tones that come before a frame of the run.
TEST(Framedump, WritesTheFramesUpToTheQOrTheLastByte) {
  struct Case {
    std::string keys;
    std::size_t frames;
  } cases[] = {{"..q..", 3}, {std::string(400, '.'), 400}, {"q", 1}, {std::string(205, ' '), 205}};
  for (const Case& c : cases) {
    Scratch scratch;
    { std::ofstream(scratch.file("keys"), std::ios::binary) << c.keys; }
    std::string command = std::string(FRAMEDUMP_BINARY) + " " + scratch.file("keys") + " " +
                          scratch.file("frames") + " " + scratch.file("sleeps") + " " +
                          scratch.file("tones") + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.keys;

    freshGame();
    Headless host;
    host.pushKeys(c.keys);
    host.endsWithItsKeys = true;
    ToneRecorder tones(host);
    playGame();
    ASSERT_EQ(host.frames.size(), c.frames) << c.keys;
    std::string frames, sleeps, calls;
    for (const Frame& f : host.frames) {
      frames.append(f.pixels.begin(), f.pixels.end());
      sleeps += std::to_string(f.sleepMicros) + "\n";
    }
    for (const ToneCall& call : tones.calls) {
      if (call.frame < c.frames) {
        calls += std::to_string(call.frame) + " " + std::to_string(call.frequency) + " " +
                 std::to_string(call.durationMs) + "\n";
      }
    }
    EXPECT_EQ(readAll(scratch.file("frames")).size(), c.frames * 1536) << c.keys;
    EXPECT_TRUE(readAll(scratch.file("frames")) == frames) << c.keys;
    EXPECT_EQ(readAll(scratch.file("sleeps")), sleeps) << c.keys;
    EXPECT_EQ(readAll(scratch.file("tones")), calls) << c.keys;
  }
  TV.end();
}

}  // namespace
