/*
 * Finds the tones in 16-bit mono samples, reads such samples from a WAV file, and builds the ALSA
 * configuration that makes a program's default sound device such a file. A device text from
 * captureDevice goes through defaultDevice into a scratch home, which takes effect for a process
 * started with the entries of environment(). The file that process leaves can then go through
 * readWav to toneSegments and largestStep, while wavSizesAgree checks its header separately.
 */
#include "tests/support/Tones.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

std::vector<ToneSegment> toneSegments(const std::vector<int16_t>& samples, uint32_t rate) {
  const std::size_t gap = rate / 1000;  // the silence that parts two tones
  std::vector<ToneSegment> segments;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    ToneSegment s;
    s.begin = i;
    std::size_t last = i;
    // `last` is the latest non-zero sample, so zero crossings and short silences stay inside the
    // tone. At 44100 Hz the gap is 44: 42 zeros in a row are bridged, 43 end the segment.
    for (std::size_t j = i; j < samples.size() && j - last < gap; ++j) {
      if (samples[j] != 0) {
        last = j;
      }
    }
    s.end = last + 1;
    std::vector<std::size_t> rises;
    for (std::size_t k = s.begin; k < s.end; ++k) {
      int magnitude = samples[k] < 0 ? -samples[k] : samples[k];
      s.peak = std::max(s.peak, magnitude);
      // A sample of exactly zero counts as the rise, and the one after it cannot count again.
      if (k > s.begin && samples[k - 1] < 0 && samples[k] >= 0) {
        rises.push_back(k);
      }
    }
    // Whole periods between the first and last rise give the frequency: rises at 100, 200 and 300
    // at 44100 Hz make 2 * 44100 / 200 = 441 Hz. With fewer than three it keeps its initial value.
    if (rises.size() >= 3) {
      s.frequency = static_cast<double>(rises.size() - 1) * rate /
                    static_cast<double>(rises.back() - rises.front());
    }
    segments.push_back(s);
    i = s.end;
  }
  return segments;
}

// Compares magnitudes, so a swing from 1000 to -1000 is no step. Silence is assumed on both sides:
// a lone 500 gives 500.
int largestStep(const std::vector<int16_t>& samples) {
  int largest = 0, before = 0;
  for (int16_t sample : samples) {
    int height = std::abs(static_cast<int>(sample));
    largest = std::max(largest, std::abs(height - before));
    before = height;
  }
  return std::max(largest, before);
}

namespace {

uint32_t little(const std::string& bytes, std::size_t at, int size) {
  uint32_t value = 0;
  for (int b = size - 1; b >= 0; --b) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
  }
  return value;
}

}  // namespace

// An empty result may also be an empty data chunk; only failures write to `problem`.
std::vector<int16_t> readWav(const std::string& path, uint32_t rate, std::string& problem) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    problem = "not a WAV file (" + std::to_string(bytes.size()) + " bytes)";
    return samples;
  }
  // Chunks after the first twelve bytes: the format, then the data, which
  // runs to the end of the file.
  bool format = false;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::string id = bytes.substr(at, 4);
    uint32_t size = little(bytes, at + 4, 4);
    if (id == "fmt " && at + 8 + 16 <= bytes.size()) {
      uint32_t encoding = little(bytes, at + 8, 2), channels = little(bytes, at + 10, 2);
      uint32_t sampleRate = little(bytes, at + 12, 4), bits = little(bytes, at + 22, 2);
      if (encoding != 1 || channels != 1 || sampleRate != rate || bits != 16) {
        problem = "format " + std::to_string(encoding) + ", " + std::to_string(channels) +
                  " channels, " + std::to_string(sampleRate) + " Hz, " + std::to_string(bits) +
                  " bits";
        return samples;
      }
      format = true;
    } else if (id == "data") {
      if (!format) {
        problem = "data before the format";
        return samples;
      }
      for (std::size_t k = at + 8; k + 2 <= bytes.size(); k += 2) {
        samples.push_back(static_cast<int16_t>(little(bytes, k, 2)));
      }
      return samples;
    }
    // Chunks are padded to an even length, so one of 5 bytes moves on by 14.
    at += 8 + size + size % 2;
  }
  problem = "no data chunk";
  return samples;
}

// True when the RIFF size is the file's less 8 and the first data chunk ends exactly at the file's
// end: 1036 and 1000 for 1044 bytes with a 44-byte header.
bool wavSizesAgree(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 12 || little(bytes, 4, 4) != bytes.size() - 8) {
    return false;
  }
  for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + little(bytes, at + 4, 4)) {
    if (bytes.compare(at, 4, "data") == 0) {
      return little(bytes, at + 4, 4) == bytes.size() - at - 8;
    }
  }
  return false;
}

void SoundHome::defaultDevice(const std::string& definition) {
  // The ! makes this definition replace the system's instead of merging
  // with it.
  writeFile(scratch_.file(".asoundrc"), "pcm.!default " + definition + "\n");
}

// The home's own file, and the second place the library looks, both ours, so
// that no configuration of the user running the tests comes in after it.
std::vector<std::string> SoundHome::environment() const {
  return {"HOME=" + scratch_.file(""), "XDG_CONFIG_HOME=" + scratch_.file("config")};
}

std::string captureDevice(const std::string& path) {
  return "{\n  type file\n  slave.pcm \"null\"\n  file \"" + path + "\"\n  format \"wav\"\n}";
}
