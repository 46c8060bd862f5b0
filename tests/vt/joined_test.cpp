// Joined repeats: a key's bytes, as a terminal sends them while it is held
// (the first, the repeat delay, then a repeat every so often), turned back
// into a hold. Frames every 20 ms; a byte is read by the first frame at or
// after the time it was sent.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/HeldKeys.h"
#include "vt/JoinedRepeats.h"

namespace {

constexpr int64_t kFrameMs = 20;

struct Byte {
  int64_t ms;
  char key;
};

// Bytes every `gap` ms from `from` to `to`, both included.
std::vector<Byte> every(int64_t from, int64_t to, int64_t gap, char key) {
  std::vector<Byte> bytes;
  for (int64_t t = from; t <= to; t += gap) {
    bytes.push_back({t, key});
  }
  return bytes;
}

std::vector<Byte> operator+(std::vector<Byte> a, const std::vector<Byte>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What each frame counts, as its recorded byte ('.' for none), over `frames`
// frames, the frame n at n * `frameMs`.
std::string play(const std::vector<Byte>& bytes, int frames, int64_t frameMs = kFrameMs) {
  JoinedRepeats keys;
  std::string shown;
  std::size_t next = 0;
  for (int f = 0; f < frames; ++f) {
    int64_t now = f * frameMs;
    joinedBeginFrame(keys, now);
    for (; next < bytes.size() && bytes[next].ms <= now; ++next) {
      joinedTyped(keys, keyBitOf(static_cast<uint8_t>(bytes[next].key)));
    }
    int32_t byte = frameKeyOf(joinedEndFrame(keys));
    shown += byte < 0 ? '.' : static_cast<char>(byte);
  }
  return shown;
}

// Runs of a frame's byte: {count, byte}...
std::string runs(const std::vector<std::pair<int, char>>& parts) {
  std::string s;
  for (const auto& [count, byte] : parts) {
    s += std::string(static_cast<std::size_t>(count), byte);
  }
  return s;
}

TEST(JoinedRepeats, RepeatsBecomeAHoldFromTheKeyboardsSecondRepeat) {
  struct Case {
    const char* name;
    std::vector<Byte> bytes;
    int frames;
    std::string wanted;
    int64_t frameMs = kFrameMs;
  } cases[] = {
      {"a tap steers once", {{100, 'd'}}, 20, runs({{5, '.'}, {1, 'd'}, {14, '.'}})},
      {"a double tap 300 ms apart is two steps, never a hold",
       {{100, 'd'}, {400, 'd'}},
       30,
       runs({{5, '.'}, {1, 'd'}, {14, '.'}, {1, 'd'}, {9, '.'}})},
      // Read at 100 and 280: further apart than the 150 ms of a repeat.
      {"a double tap 180 ms apart is two steps",
       {{100, 'd'}, {280, 'd'}},
       30,
       runs({{5, '.'}, {1, 'd'}, {8, '.'}, {1, 'd'}, {15, '.'}})},
      // The press at 100, the first repeat at 700 steps once; the second, 40
      // ms later, starts the hold, which outlives the last repeat (1500) by
      // 1.5 times the interval: 60 ms.
      {"a hold, then released", std::vector<Byte>{{100, 'd'}} + every(700, 1500, 40, 'd'), 90,
       runs({{5, '.'}, {1, 'd'}, {29, '.'}, {1, 'd'}, {1, '.'}, {42, 'd'}, {11, '.'}})},
      // Repeats every 40 ms read two at a time by frames of 80 ms: the pairs
      // say nothing, the frames between them do.
      {"bytes read several at once", std::vector<Byte>{{0, 'a'}} + every(600, 1400, 40, 'a'), 22,
       runs({{1, 'a'}, {7, '.'}, {1, 'a'}, {11, 'a'}, {2, '.'}}), 80},
      // w typed during d's hold: d counts in w's frame (a chord, '@' + 9)
      // and no later.
      {"another key mid-hold lets the first go",
       std::vector<Byte>{{0, 'd'}} + every(600, 1000, 40, 'd') + std::vector<Byte>{{1010, 'w'}}, 60,
       runs({{1, 'd'}, {29, '.'}, {1, 'd'}, {1, '.'}, {19, 'd'}, {1, 'I'}, {8, '.'}})},
      // Repeats every 120 ms: 1.5 times that is past the let-go's ceiling,
      // so the hold outlives the last repeat (1560, frame 78) by 150 ms, the
      // 7 frames after it.
      {"a slow keyboard's hold is let go at the ceiling",
       std::vector<Byte>{{0, 'd'}} + every(600, 1560, 120, 'd'), 95,
       runs({{1, 'd'}, {29, '.'}, {1, 'd'}, {5, '.'}, {43, 'd'}, {7, 'd'}, {9, '.'}})},
      {"the space bar too", std::vector<Byte>{{0, ' '}} + every(500, 700, 50, ' '), 45,
       runs({{1, ' '}, {24, '.'}, {1, ' '}, {2, '.'}, {11, ' '}, {6, '.'}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(play(c.bytes, c.frames, c.frameMs), c.wanted) << c.name;
  }
}

TEST(JoinedRepeats, TheLetGoFollowsTheMedianRepeatIntervalWithinItsBounds) {
  struct Case {
    const char* name;
    int64_t gap;     // between repeats
    int64_t wanted;  // the let-go after the repeats
  } cases[] = {
      {"40 ms repeats", 40, 60},
      {"fast repeats reach the floor", 15, 30},
      {"slow repeats reach the ceiling", 140, 150},
  };
  for (const Case& c : cases) {
    JoinedRepeats keys;
    EXPECT_EQ(joinedLetGoMs(keys), 150) << "nothing measured yet";
    for (int64_t t = 0; t <= 10 * c.gap; t += c.gap) {
      joinedBeginFrame(keys, 1000 + t);
      joinedTyped(keys, kKeyRight);
      joinedEndFrame(keys);
    }
    EXPECT_EQ(joinedLetGoMs(keys), c.wanted) << c.name;
  }
  // One late frame among steady ones moves the median not at all.
  JoinedRepeats keys;
  for (int64_t t : {0, 40, 80, 120, 200, 240, 280}) {
    joinedBeginFrame(keys, t);
    joinedTyped(keys, kKeyRight);
    joinedEndFrame(keys);
  }
  EXPECT_EQ(joinedLetGoMs(keys), 60);
}

TEST(JoinedRepeats, LettingEverythingGoEndsHoldsAndStartsAfresh) {
  JoinedRepeats keys;
  for (int64_t t : {0, 40, 80}) {
    joinedBeginFrame(keys, t);
    joinedTyped(keys, kKeyUp);
    EXPECT_NE(joinedEndFrame(keys), 0);
  }
  joinedReleaseAll(keys);
  joinedBeginFrame(keys, 100);
  EXPECT_EQ(joinedEndFrame(keys), 0);
  // The next byte, however soon, is a new press: it counts once.
  joinedBeginFrame(keys, 120);
  joinedTyped(keys, kKeyUp);
  EXPECT_EQ(joinedEndFrame(keys), kKeyUp);
  joinedBeginFrame(keys, 140);
  EXPECT_EQ(joinedEndFrame(keys), 0);
}

}  // namespace
