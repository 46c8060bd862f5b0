// What the terminal's program does for a recording, played on the headless
// host: the frames the browser's tests compare the page's canvas with, the
// sleeps they pace it by and the tones they listen for.
//
//   framedump KEYFILE FRAMES [SLEEPS [TONES]]
//
// The game runs from program start, a byte of KEYFILE a frame wait, read as
// --replay reads it ('@' to '_' a chord), up to and with the frame that takes
// q, or to the last byte's frame. FRAMES gets every presented framebuffer in
// order, 1536 bytes each (128 x 96, 16 bytes a row, bit 7 the leftmost
// pixel, a set bit white). SLEEPS gets the sleep each frame's wait asked for,
// in microseconds, a line a frame. TONES gets a line a tone or noTone call:
// the frames presented before it, the frequency and the duration in ms (0 0
// for noTone).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "headless/Game.h"
#include "headless/Headless.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: framedump KEYFILE FRAMES [SLEEPS [TONES]]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "framedump: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Nothing after the q is read: its frame ends the run.
  std::size_t q = keys.find('q');
  if (q != std::string::npos) {
    keys.resize(q + 1);
  }

  freshGame();
  Headless host;
  host.endsWithItsKeys = true;  // the frame wait after the last byte's presents nothing
  ToneRecorder tones(host);
  host.pushKeys(keys);
  if (playGame() != 0) {
    std::fprintf(stderr, "framedump: %s\n", host.abortMessage);
    return 1;
  }

  std::ofstream frames(argv[2], std::ios::binary | std::ios::trunc);
  const std::vector<uint8_t> black(1536, 0);
  for (const Frame& frame : host.frames) {
    const std::vector<uint8_t>& pixels = frame.pixels.size() == 1536 ? frame.pixels : black;
    frames.write(reinterpret_cast<const char*>(pixels.data()),
                 static_cast<std::streamsize>(pixels.size()));
  }
  frames.close();
  bool written = static_cast<bool>(frames);
  if (argc > 3) {
    std::ofstream sleeps(argv[3], std::ios::trunc);
    for (const Frame& frame : host.frames) {
      sleeps << frame.sleepMicros << '\n';
    }
    sleeps.close();
    written = written && sleeps;
  }
  if (argc > 4) {
    // A call after the last frame comes before no frame of the run.
    std::ofstream calls(argv[4], std::ios::trunc);
    for (const ToneCall& call : tones.calls) {
      if (call.frame < host.frames.size()) {
        calls << call.frame << ' ' << call.frequency << ' ' << call.durationMs << '\n';
      }
    }
    calls.close();
    written = written && calls;
  }
  if (!written) {
    std::fprintf(stderr, "framedump: cannot write the output\n");
    return 1;
  }
  std::printf("%zu frames\n", host.frames.size());
  return 0;
}
