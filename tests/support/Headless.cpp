/*
 * Puts its own hook table in hostHooks for the lifetime of a Headless object and restores the
 * earlier table afterwards. The hooks are static functions, so they reach the object through
 * active_. present() appends a frame and sleep() then completes that same frame, so the two must
 * come in this order.
 */
#include "tests/support/Headless.h"

#include <cassert>

#include "tvout/TVout.h"

Headless* Headless::active_ = nullptr;

bool Frame::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= rowBytes * 8 || y >= rows) {
    return false;
  }
  // The leftmost pixel is a byte's highest bit: x = 10 is in byte 1, shifted down by 5.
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

Headless::Headless(std::vector<int32_t> keys)
    : keys_(std::move(keys)), hooks_{readKey, present, sleep, quit}, previous_(hostHooks) {
  assert(active_ == nullptr);
  active_ = this;
  hostHooks = &hooks_;
}

Headless::~Headless() {
  hostHooks = previous_;
  active_ = nullptr;
}

void Headless::pushKeys(const std::vector<int32_t>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void Headless::pushKeys(const std::string& bytes) {
  for (char c : bytes) {
    keys_.push_back(static_cast<unsigned char>(c));
  }
}

void Headless::pushIdle(int count) {
  keys_.insert(keys_.end(), static_cast<std::size_t>(count), -1);
}

int32_t Headless::readKey() {
  Headless& self = *active_;
  return self.next_ < self.keys_.size() ? self.keys_[self.next_++] : -1;
}

void Headless::present() {
  Headless& self = *active_;
  Frame frame;
  frame.key = ch;
  if (self.keepPixels && display.pixels != nullptr) {
    frame.rows = display.rows;
    frame.rowBytes = display.row_bytes;
    // Copied, so that later drawing does not change a captured frame.
    frame.pixels.assign(display.pixels, display.pixels + static_cast<std::size_t>(display.rows) *
                                                             display.row_bytes);
  }
  self.frames.push_back(std::move(frame));
}

void Headless::sleep(uint32_t micros) {
  Headless& self = *active_;
  // A sleep before the first frame has nothing to belong to and is dropped.
  if (!self.frames.empty()) {
    self.frames.back().sleepMicros = micros;
  }
}

void Headless::quit(int status) {
  // The hook must not return, so the exception unwinds to the test instead.
  throw HeadlessQuit{status};
}
