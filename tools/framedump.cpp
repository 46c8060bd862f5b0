// asteroides-framedump: the frames the terminal's program presents for a
// recording, as raw framebuffers, for the browser's tests to compare the
// page's canvas with.
//
//   asteroides-framedump <keyfile> <frames> [<sleeps>]
//
// The game is played headless (the host's seam, as asteroides-render movie
// plays it) from program start, a byte of <keyfile> a frame wait, read as
// --replay reads it. <frames> gets every presented framebuffer in order,
// 1536 bytes each (128 x 96, 16 bytes a row, bit 7 the leftmost pixel, a set
// bit white), up to and with the frame that takes q. <sleeps>, when given,
// gets the sleep each frame's wait asked for, in microseconds, one a line.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/Movie.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: asteroides-framedump KEYFILE FRAMES [SLEEPS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<MovieFrame> frames = playKeys(keys);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  for (const MovieFrame& frame : frames) {
    out.write(reinterpret_cast<const char*>(frame.pixels.data()),
              static_cast<std::streamsize>(frame.pixels.size()));
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4) {
    std::ofstream sleeps(argv[3], std::ios::trunc);
    for (const MovieFrame& frame : frames) {
      sleeps << frame.sleepMicros << '\n';
    }
    sleeps.close();
    if (!sleeps) {
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
  }
  std::printf("%zu frames\n", frames.size());
  return 0;
}
