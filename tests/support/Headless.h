// Runs the real game and graphics code without a terminal: keys come from a
// script, one per frame wait, and every presented frame is captured with the
// sleep its wait asked for. Nothing sleeps and nothing is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/TTYRenderTV.h"

// A presented frame: the framebuffer as it was shown, the key sampled by its
// wait, and the sleep that followed it.
struct Frame {
  std::vector<uint8_t> pixels;  // rows * rowBytes bytes; empty when there was no framebuffer
  uint8_t rows = 0;
  uint8_t rowBytes = 0;
  int32_t key = -1;
  uint32_t sleepMicros = 0;

  bool pixel(int x, int y) const;
  std::string text() const;  // the picture in the '#' / '.' form of Picture.h
};

// Thrown out of the frame wait that reads q (or from TVabort): the program
// would end there.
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

  // Appends keys: each entry is read by one frame wait; -1 is no key. After
  // the script runs out every wait reads -1.
  void pushKeys(const std::vector<int32_t>& keys);
  void pushKeys(const std::string& bytes);  // each character is one frame's key
  void pushIdle(int count);                 // `count` frames without a key

  std::vector<Frame> frames;  // every frame presented so far
  bool keepPixels = true;     // false: record only keys and sleeps (faster)

 private:
  static int32_t readKey();
  static void present();
  static void sleep(uint32_t micros);
  [[noreturn]] static void quit(int status);

  std::vector<int32_t> keys_;
  std::size_t next_ = 0;
  HostHooks hooks_;
  const HostHooks* previous_;
  static Headless* active_;
};
