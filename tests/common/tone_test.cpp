// The tone generator on its own: what each way of calling tone and noTone
// sounds like, sample by sample, at 48 kHz.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ToneGenerator.h"
#include "tests/support/Tones.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr int kFull = 32768 / 4;  // a quarter of full scale

struct Call {
  double atMs;
  uint32_t frequency;
  uint32_t durationMs;
  bool noTone = false;
};

Call noToneAt(double atMs) {
  return {atMs, 0, 0, true};
}

// A stretch that holds one steady thing: a tone at full height at `hz`, or
// silence when `hz` is 0.
struct Steady {
  double fromMs, toMs;
  double hz;
};

std::size_t sampleAt(double ms) {
  return static_cast<std::size_t>(ms * kRate / 1000);
}

// The calls made at their times, the samples asked for in spans that take
// their sizes in turn from `spans` (and end at every call).
std::vector<int16_t> play(const std::vector<Call>& calls,
                          double totalMs,
                          const std::vector<std::size_t>& spans) {
  ToneGenerator generator;
  std::vector<int16_t> out(sampleAt(totalMs));
  std::size_t at = 0, next = 0, turn = 0;
  while (at < out.size()) {
    for (; next < calls.size() && sampleAt(calls[next].atMs) <= at; ++next) {
      if (calls[next].noTone) {
        stopTone(generator);
      } else {
        startTone(generator, calls[next].frequency, calls[next].durationMs);
      }
    }
    std::size_t end = std::min(out.size(), at + spans[turn++ % spans.size()]);
    if (next < calls.size()) {
      end = std::min(end, sampleAt(calls[next].atMs));
    }
    generateTone(generator, out.data() + at, end - at);
    at = end;
  }
  return out;
}

// The ramps of a sound: runs of samples between silence and full height.
// Each must last 2 to 5 ms and move one way only, from silence to full height
// or back; silence next to full height is a click.
struct Ramps {
  int count = 0;
  std::string fault;  // the first thing wrong, if any
};

Ramps rampsOf(const std::vector<int16_t>& s) {
  Ramps ramps;
  auto fail = [&](std::size_t at, const std::string& what) {
    if (ramps.fault.empty()) {
      ramps.fault = "sample " + std::to_string(at) + ": " + what;
    }
  };
  std::size_t i = 0;
  while (i < s.size()) {
    int m = std::abs(s[i]);
    if (m > kFull) {
      fail(i, "above the peak");
    }
    if (i > 0 && m + std::abs(s[i - 1]) == kFull && (m == 0 || m == kFull)) {
      fail(i, "a click, from silence to full height or back");
    }
    if (m == 0 || m == kFull) {
      ++i;
      continue;
    }
    ++ramps.count;
    std::size_t from = i;
    int before = i > 0 ? std::abs(s[i - 1]) : 0;
    int previous = before;
    for (; i < s.size() && std::abs(s[i]) != 0 && std::abs(s[i]) != kFull; ++i) {
      int now = std::abs(s[i]);
      if (before == 0 ? now < previous : now > previous) {
        fail(i, "the ramp turns back");
      }
      previous = now;
    }
    if (i < s.size() && std::abs(s[i]) == before) {
      fail(from, "the ramp goes back where it came from");
    }
    double ms = 1000.0 * static_cast<double>(i - from) / kRate;
    if (ms < 2 || ms > 5) {
      fail(from, "a ramp of " + std::to_string(ms) + " ms");
    }
  }
  return ramps;
}

// The pitch of a stretch: rising zero crossings over the time they span.
double pitch(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
  std::vector<int16_t> part(s.begin() + static_cast<std::ptrdiff_t>(from),
                            s.begin() + static_cast<std::ptrdiff_t>(to));
  std::vector<ToneSegment> segments = toneSegments(part, kRate);
  return segments.size() == 1 ? segments[0].frequency : -1;
}

TEST(ToneGenerator, EachWayOfCallingSoundsAsItShould) {
  struct Case {
    const char* name;
    std::vector<Call> calls;
    double totalMs;
    std::vector<Steady> steady;
    int ramps;  // one at each start and each end
  } cases[] = {
      {"a tone lasts its duration", {{0, 1046, 200}}, 300, {{4, 196, 1046}, {201, 300, 0}}, 2},
      {"a duration of 0 lasts until noTone",
       {{0, 440, 0}, noToneAt(250)},
       400,
       {{4, 249, 440}, {254, 400, 0}},
       2},
      {"a duration of 0 lasts until the next tone, which then lasts its own duration",
       {{0, 440, 0}, {150, 880, 100}},
       400,
       {{4, 149, 440}, {158, 249, 880}, {257, 400, 0}},
       4},
      {"a tone replaces one half-way through",
       {{0, 1046, 200}, {50, 72, 150}},
       300,
       {{4, 49, 1046}, {58, 199, 72}, {208, 300, 0}},
       4},
      {"a tone called while another falls waits for the fall's end",
       {{0, 440, 0}, noToneAt(100), {101, 880, 100}},
       300,
       {{4, 99, 440}, {107, 199, 880}, {204, 300, 0}},
       4},
      {"a tone replaces one that has not begun to rise",
       {{0, 440, 0}, {0, 880, 100}},
       200,
       {{4, 96, 880}, {101, 200, 0}},
       2},
      {"noTone cuts a tone short",
       {{0, 1046, 200}, noToneAt(80)},
       300,
       {{4, 79, 1046}, {84, 300, 0}},
       2},
      {"noTone in silence changes nothing",
       {noToneAt(0), {10, 523, 50}, noToneAt(70)},
       100,
       {{0, 10, 0}, {14, 56, 523}, {61, 100, 0}},
       2},
      {"a frequency of 0 is silence, and stops the tone",
       {{0, 1046, 0}, {100, 0, 500}},
       300,
       {{4, 99, 1046}, {104, 300, 0}},
       2},
      {"half the sample rate and above are silence, and stop the tone",
       {{0, 24000, 100}, {120, 1046, 0}, {200, 48000, 50}, {240, 2000, 0}, {260, 4000000000u, 0}},
       300,
       {{0, 120, 0}, {124, 199, 1046}, {204, 239, 0}, {244, 259, 2000}, {264, 300, 0}},
       4},
  };
  const std::vector<std::size_t> whole = {std::size_t{1} << 30};
  const std::vector<std::size_t> odd = {1, 7, 480, 33, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int16_t> s = play(c.calls, c.totalMs, whole);
    for (const Steady& part : c.steady) {
      SCOPED_TRACE("from " + std::to_string(part.fromMs) + " ms to " + std::to_string(part.toMs) +
                   " ms");
      std::size_t from = sampleAt(part.fromMs), to = sampleAt(part.toMs);
      int low = kFull, high = 0;
      for (std::size_t i = from; i < to; ++i) {
        low = std::min(low, std::abs(s[i]));
        high = std::max(high, std::abs(s[i]));
      }
      if (part.hz == 0) {
        EXPECT_EQ(high, 0) << "not silent";
      } else {
        EXPECT_EQ(low, kFull);
        EXPECT_EQ(high, kFull);
        EXPECT_NEAR(pitch(s, from, to), part.hz, part.hz * 0.005);
      }
    }
    Ramps ramps = rampsOf(s);
    EXPECT_EQ(ramps.fault, "");
    EXPECT_EQ(ramps.count, c.ramps);
    // Every rise and fall in ramp steps, wherever a call comes.
    EXPECT_LE(largestStep(s), kRampStep);
    // The wave carries on across spans of any size.
    EXPECT_TRUE(play(c.calls, c.totalMs, odd) == s) << "asked for in small spans, it differs";
  }
}

}  // namespace
