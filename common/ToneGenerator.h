// The game's tones as samples, with nothing of the device in it: a square
// wave at a frequency for a duration, begun and ended by short linear ramps so
// that the speaker never clicks. The caller says what to play and asks for the
// samples of the next span of time; the wave's phase carries on from one span
// to the next, so spans of any size join without a seam.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSampleRate = 48000;  // samples a second, one channel
constexpr int16_t kTonePeak = 8192;      // a quarter of full scale
constexpr uint32_t kRampSamples = 144;   // 3 ms, at each start and each end
constexpr uint32_t kSamplesPerMs = kSampleRate / 1000;

struct ToneGenerator {
  enum class Stage : uint8_t {
    silent,
    sounding,   // a tone, rising through its first ramp, then held
    releasing,  // a tone stopped or replaced, falling to silence
  };
  Stage stage = Stage::silent;
  uint32_t step = 0;    // the phase's advance a sample; 2^32 is one period
  uint32_t phase = 0;   // where the wave is in its period; the upper half is low
  uint64_t played = 0;  // samples of the sounding tone so far
  uint64_t length = 0;  // the sounding tone's samples; 0: until it is stopped
  uint32_t level = 0;   // while releasing, the envelope; kRampSamples is full
  bool next = false;    // a tone waits for the release to end
  uint32_t nextFrequency = 0;
  uint32_t nextDurationMs = 0;
};

// Plays `frequency` hertz for `durationMs` (0: until stopped or replaced). A
// tone that is sounding ramps down first. A frequency of 0, or one at or above
// half the sample rate, is silence: it only stops what sounds.
void startTone(ToneGenerator& generator, uint32_t frequency, uint32_t durationMs);

// Ramps down what sounds, and forgets a tone that was waiting to follow it.
void stopTone(ToneGenerator& generator);

// The next `count` samples.
void generateTone(ToneGenerator& generator, int16_t* samples, std::size_t count);
