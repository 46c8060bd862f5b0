/*
 * Routes the host calls of the game and graphics library to whichever run and tone recorder are
 * alive, through two file-level pointers that constructors set and destructors clear. A frame wait
 * pulls a key, publishes it in `ch` and `chordKey`, then has the run count and copy the
 * framebuffer. A sleep asked for afterwards is attached to the newest kept frame, so the order of
 * these calls matters.
 */
#include "headless/Headless.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "common/Recording.h"
#include "tvout/TVout.h"

uint32_t viewWidth = 128;
uint32_t viewHeight = 96;

namespace {

Headless* run = nullptr;
ToneRecorder* recorder = nullptr;

}  // namespace

bool Frame::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= rowBytes * 8 || y >= rows) {
    return false;
  }
  // The leftmost pixel is a byte's highest bit: with 16-byte rows, x = 10, y = 2 reads byte 33
  // shifted right by 5.
  return (pixels[static_cast<std::size_t>(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
}

std::string Frame::text() const {
  std::string out;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < rowBytes * 8; ++x) {
      out += pixel(x, y) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

Headless::Headless(std::vector<int32_t> keys) : keys_(std::move(keys)) {
  assert(run == nullptr);
  run = this;
}

Headless::~Headless() {
  run = nullptr;
}

void Headless::pushKeys(const std::vector<int32_t>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void Headless::pushKeys(const std::string& bytes) {
  for (char c : bytes) {
    // Going through unsigned char keeps byte 0xFF at 255; sign-extended it would become -1, which
    // means no key.
    keys_.push_back(static_cast<unsigned char>(c));
  }
}

void Headless::pushIdle(int count) {
  keys_.insert(keys_.end(), static_cast<std::size_t>(count), -1);
}

int32_t Headless::nextKey() {
  if (keySource != nullptr) {
    return keySource();
  }
  if (next_ < keys_.size()) {
    return keys_[next_++];
  }
  if (endsWithItsKeys) {
    // Leaves before TVrefresh assigns `ch`, so the last key stays there and no frame is counted.
    throw HeadlessQuit{0};
  }
  return -1;
}

void Headless::present(int32_t key) {
  ++presented;
  if (keepFrames) {
    Frame frame;
    frame.key = key;
    if (keepPixels && display.pixels != nullptr) {
      frame.rows = display.rows;
      frame.rowBytes = display.row_bytes;
      frame.pixels.assign(display.pixels, display.pixels + static_cast<std::size_t>(display.rows) *
                                                               display.row_bytes);
    }
    frames.push_back(std::move(frame));
  }
  // Runs before the frame's sleep is known: its sleepMicros is still 0 here.
  if (onFrame != nullptr) {
    onFrame(*this);
  }
}

void Headless::sleep(uint32_t micros) {
  askedMicros += micros;
  if (keepFrames && !frames.empty()) {
    // Replaces where askedMicros adds: sleeps of 100 and 200 after one frame leave 200 here and
    // 300 there.
    frames.back().sleepMicros = micros;
  }
}

ToneRecorder::ToneRecorder(const Headless& host) : host_(host) {
  assert(recorder == nullptr);
  recorder = this;
}

ToneRecorder::~ToneRecorder() {
  recorder = nullptr;
}

void ToneRecorder::record(uint32_t frequency, uint32_t durationMs, bool noTone) {
  calls.push_back({host_.presented, frequency, durationMs, noTone});
}

// The frame wait: the key, then the frame, then the quit check, in the
// terminal's order, so that q's frame is presented and nothing sleeps after
// it.
void TVrefresh() {
  ch = run != nullptr ? run->nextKey() : -1;
  chordKey = ch;
  if (run != nullptr) {
    run->present(ch);
  }
  if (ch == kQuitKey) {
    throw HeadlessQuit{0};
  }
}

void TVsleep(uint32_t micros) {
  if (run != nullptr) {
    run->sleep(micros);
  }
}

void TVtone(uint32_t frequency, uint32_t durationMs) {
  if (recorder != nullptr) {
    recorder->record(frequency, durationMs, false);
  }
}

void TVnoTone() {
  if (recorder != nullptr) {
    recorder->record(0, 0, true);
  }
}

void TVabort(const char* message) {
  if (run != nullptr) {
    // Keeps only the pointer, so the text must outlive the run.
    run->abortMessage = message;
    throw HeadlessQuit{1};
  }
  std::fprintf(stderr, "%s\n", message);
  std::exit(1);
}
