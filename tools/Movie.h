// Animated pictures of real runs: the game played headless from program
// start on a script of keys, every presented frame kept with the sleep that
// followed it, and the run written as an animated GIF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One presented frame: the 128 x 96 framebuffer (16 bytes a row) and the
// sleep its frame wait asked for after presenting it.
struct MovieFrame {
  std::vector<uint8_t> pixels;
  uint32_t sleepMicros = 0;
};

// Plays the game from program start, with fresh globals and the random
// sequence from its start. Each byte of `keys` is the key read by one frame
// wait. The run ends at the frame wait that reads q (that frame is kept,
// with no sleep: the program ends there) or at the first frame wait after
// the last byte (nothing more is kept). With `progress`, a count of frames
// is kept up to date on standard error.
std::vector<MovieFrame> playKeys(const std::string& keys, bool progress = false);

// A frame as the GIF shows it: it stands for the frames up to `last`, shows
// the picture of `last`, and lasts `centis` hundredths of a second.
struct ShownFrame {
  std::size_t last;
  uint32_t centis;
};

// How frames lasting `sleepMicros` are shown with whole hundredths: frames
// merge until they last at least two hundredths (viewers stretch shorter
// delays), and each shown frame ends at the whole hundredth below the real
// time its last frame ends, so the remainders carry and the total is the
// whole run's time less under one hundredth. Frames left over at the end
// join the last shown frame, or are left out when they add no whole
// hundredth.
std::vector<ShownFrame> movieTimeline(const std::vector<uint32_t>& sleepMicros);

// Writes the frames as an animated GIF that loops, each pixel a square of
// `scale` pixels, white on black. Each image holds only the rectangle that
// changed since the one before and leaves the rest in place; a shown frame
// like the one before adds its time to it. Returns false, with a message in
// `error`, when the file cannot be written or the program was built without
// giflib.
bool writeMovie(const std::string& path,
                const std::vector<MovieFrame>& frames,
                int scale,
                std::string& error);

// `asteroides-render movie KEYFILE OUT.gif [SCALE]`: the exit status.
int movieCommand(const char* keyFile, const char* outPath, int scale);
