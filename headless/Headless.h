// The headless host: the game and the graphics library with no terminal and
// no page, for the tests, the tools, the benchmarks and the fuzzers. It
// defines common/Host.h as the terminal (host/) and the browser (web/) do,
// and a program links it in their place: asteroides_use_host(program
// headless).
//
// A run (a Headless, one alive at a time) gives each frame wait its key, from
// a script or from a function, and takes every presented frame with the sleep
// its wait asked for; a ToneRecorder beside it takes the tones. Nothing
// sleeps and nothing is written. Where the program would end (the q's frame,
// TVabort, the end of a script that ends the run) HeadlessQuit is thrown out
// of the call. With no run alive a frame wait takes no key and keeps nothing,
// and TVabort ends the process as a program that cannot start does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/FrameKey.h"
#include "common/Host.h"

// A presented frame: the framebuffer as it was shown, the key sampled by its
// wait, and the sleep that followed it.
struct Frame {
  std::vector<uint8_t> pixels;  // rows * rowBytes bytes; empty when there was no framebuffer
  uint8_t rows = 0;
  uint8_t rowBytes = 0;
  int32_t key = -1;
  uint32_t sleepMicros = 0;

  bool pixel(int x, int y) const;
  std::string text() const;  // the picture in '#' (white) and '.' (black), a line a row
};

// Thrown out of the frame wait that reads q, or that finds a script that ends
// the run used up (status 0), and out of TVabort (status 1).
struct HeadlessQuit {
  int status;
};

// While alive, the host runs headless. Only one may be alive at a time.
class Headless {
 public:
  explicit Headless(std::vector<int32_t> keys = {});
  ~Headless();
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;

  // Appends to the script: each entry is read by one frame wait; -1 is no
  // key. After the script runs out every wait reads -1, or, with
  // `endsWithItsKeys`, the next wait ends the run before it presents.
  void pushKeys(const std::vector<int32_t>& keys);
  void pushKeys(const std::string& bytes);  // each character is one frame's key
  void pushIdle(int count);                 // `count` frames without a key
  bool endsWithItsKeys = false;

  // In place of the script: called by each frame wait for its key. Either
  // way a key may stand for several ('@' + mask), as a recording's byte does.
  int32_t (*keySource)() = nullptr;

  std::vector<Frame> frames;  // every frame presented so far, while keepFrames
  bool keepFrames = true;     // false: frames are only counted, and nothing is allocated
  bool keepPixels = true;     // false: frames keep only their keys and sleeps (faster)
  void (*onFrame)(const Headless& run) = nullptr;  // after each frame, `display` still its own

  std::size_t presented = 0;           // every frame presented, kept or not
  uint64_t askedMicros = 0;            // every sleep asked for, added up
  const char* abortMessage = nullptr;  // TVabort's, when it ended the run

  // The host's side: the frame wait's key, a presented frame, its sleep.
  int32_t nextKey();
  void present(int32_t key);
  void sleep(uint32_t micros);

 private:
  std::vector<int32_t> keys_;
  std::size_t next_ = 0;
};

// A tone or noTone call, and the frame it came before: the count of frames
// presented before the call, so the index of the first frame after it.
struct ToneCall {
  std::size_t frame = 0;
  uint32_t frequency = 0;   // 0 for noTone
  uint32_t durationMs = 0;  // 0 for noTone
  bool noTone = false;
};

// While alive, every tone and noTone of the game is recorded against the
// frames `host` has presented. Only one may be alive at a time; without one
// the tones are silent.
class ToneRecorder {
 public:
  explicit ToneRecorder(const Headless& host);
  ~ToneRecorder();
  ToneRecorder(const ToneRecorder&) = delete;
  ToneRecorder& operator=(const ToneRecorder&) = delete;

  std::vector<ToneCall> calls;
  void record(uint32_t frequency, uint32_t durationMs, bool noTone);

 private:
  const Headless& host_;
};
