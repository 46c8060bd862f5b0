// What the tests need to hear the game: the tone calls of a headless run
// (the headless host's ToneRecorder), samples cut into the tones they hold,
// a capture file read back, and a scratch home whose sound configuration
// sends the default device somewhere a test chooses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "headless/Headless.h"
#include "host/sound/Sound.h"
#include "tests/support/Scratch.h"

// A stretch of sound between silences of 1 ms or more (silence: samples of
// 0), in samples from the start, with its pitch from the rising zero
// crossings (0 when there are fewer than three) and its largest magnitude.
struct ToneSegment {
  std::size_t begin = 0;  // the first sample that is not 0
  std::size_t end = 0;    // one past the last
  double frequency = 0;
  int peak = 0;

  double beginMs(uint32_t rate) const { return 1000.0 * static_cast<double>(begin) / rate; }
  double lengthMs(uint32_t rate) const { return 1000.0 * static_cast<double>(end - begin) / rate; }
};
std::vector<ToneSegment> toneSegments(const std::vector<int16_t>& samples, uint32_t rate);

// The largest change in height (the magnitude) between neighbouring samples,
// with silence before the first and after the last. Where every change is
// ramped, a ramp's step: full height over 144 samples (3 ms at 48 kHz) is
// 8192 / 144, at most kRampStep; a tone that starts or stops at full
// height is a step of 8192.
constexpr int kRampStep = (32768 / 4 + 143) / 144;
int largestStep(const std::vector<int16_t>& samples);

// The samples of a WAV file of 16-bit mono PCM at `rate`: everything from the
// start of its data to the end of the file, whatever its header says of the
// sizes (the header is written last, and may be stale). Empty, with the
// reason in `problem`, when the file is not such a file.
std::vector<int16_t> readWav(const std::string& path, uint32_t rate, std::string& problem);

// The header's sizes agree with the file's: the sound library writes them
// when the device is closed, so a program that ended without closing it
// leaves them stale.
bool wavSizesAgree(const std::string& path);

// A scratch home for a program started with environment(): its sound
// configuration makes the default device `definition`, written in the sound
// library's configuration language.
class SoundHome {
 public:
  void defaultDevice(const std::string& definition);
  std::vector<std::string> environment() const;
  std::string file(const std::string& name) const { return scratch_.file(name); }

 private:
  Scratch scratch_;
};

// The default device written to `path` as a WAV file, over a device that
// takes every write at once.
std::string captureDevice(const std::string& path);
