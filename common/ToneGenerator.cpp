#include "common/ToneGenerator.h"

#include <algorithm>

namespace {

using Stage = ToneGenerator::Stage;

bool audible(uint32_t frequency) {
  return frequency > 0 && frequency < kSampleRate / 2;
}

void begin(ToneGenerator& g, uint32_t frequency, uint32_t durationMs) {
  g.stage = Stage::sounding;
  // Rounded to the nearest step: 2^32 steps a period keep the pitch within
  // a millionth of a hertz.
  g.step = static_cast<uint32_t>(((static_cast<uint64_t>(frequency) << 32) + kSampleRate / 2) /
                                 kSampleRate);
  g.phase = 0;
  g.played = 0;
  g.length = static_cast<uint64_t>(durationMs) * kSamplesPerMs;
}

// The envelope of the sounding tone's next sample: up the first ramp, down
// the last, so a tone shorter than two ramps is a triangle.
uint32_t soundingLevel(const ToneGenerator& g) {
  uint64_t level = std::min<uint64_t>(g.played, kRampSamples);
  if (g.length != 0) {
    level = std::min(level, g.length - 1 - g.played);
  }
  return static_cast<uint32_t>(level);
}

// After a release: the tone that waited, or silence.
void afterRelease(ToneGenerator& g) {
  if (g.next) {
    g.next = false;
    begin(g, g.nextFrequency, g.nextDurationMs);
  } else {
    g.stage = Stage::silent;
  }
}

// Falls from wherever the envelope is, so a tone stopped early in its first
// ramp ends sooner.
void release(ToneGenerator& g) {
  if (g.stage != Stage::sounding) {
    return;
  }
  g.level = soundingLevel(g);
  g.stage = Stage::releasing;
  if (g.level == 0) {
    afterRelease(g);
  }
}

int16_t wave(ToneGenerator& g, uint32_t level) {
  int32_t magnitude = kTonePeak * static_cast<int32_t>(level) / static_cast<int32_t>(kRampSamples);
  int16_t sample = static_cast<int16_t>(g.phase < 0x80000000u ? magnitude : -magnitude);
  g.phase += g.step;
  return sample;
}

}  // namespace

void startTone(ToneGenerator& g, uint32_t frequency, uint32_t durationMs) {
  if (!audible(frequency)) {
    stopTone(g);
    return;
  }
  if (g.stage == Stage::silent) {
    begin(g, frequency, durationMs);
    return;
  }
  g.next = true;
  g.nextFrequency = frequency;
  g.nextDurationMs = durationMs;
  release(g);
}

void stopTone(ToneGenerator& g) {
  g.next = false;
  release(g);
}

void generateTone(ToneGenerator& g, int16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    switch (g.stage) {
      case Stage::silent:
        samples[i] = 0;
        break;
      case Stage::sounding:
        samples[i] = wave(g, soundingLevel(g));
        if (++g.played == g.length) {
          g.stage = Stage::silent;
        }
        break;
      case Stage::releasing:
        --g.level;
        samples[i] = wave(g, g.level);
        if (g.level == 0) {
          afterRelease(g);
        }
        break;
    }
  }
}
