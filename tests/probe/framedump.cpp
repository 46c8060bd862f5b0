// What the terminal's program does for a recording, taken through the
// headless seam: the frames the browser's tests compare the page's canvas
// with, the sleeps they pace it by and the tones they listen for.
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

#include "tests/game/GameTest.h"
#include "tests/support/Headless.h"
#include "tests/support/Tones.h"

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
  // The frames after the last byte's would take no key: a q there ends the
  // run, and that frame is left out.
  std::size_t q = keys.find('q');
  std::size_t wanted = q == std::string::npos ? keys.size() : q + 1;
  keys = keys.substr(0, wanted) + "q";

  resetGame();
  TV.end();  // the game's setup begins its own framebuffer
  Headless host;
  ToneRecorder tones(host);
  host.pushKeys(keys);
  playToQuit();
  if (host.frames.size() > wanted) {
    host.frames.resize(wanted);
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
