// Writes one-bit pictures (framebuffer layout: rows of bytes, bit 7 leftmost,
// a set bit white) as image files, so people can look at frames, fonts and
// pictures, and as the launcher's icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A one-bit greyscale PNG, each pixel scaled up to a square of `scale`
// pixels, so the edges stay sharp. Compressed through libpng when the build
// has it, else in stored (uncompressed) deflate blocks.
std::vector<uint8_t> encodePng(const uint8_t* pixels,
                               int width,
                               int height,
                               int rowBytes,
                               int scale = 1);

// The stored-block encoder alone: what encodePng uses without libpng.
std::vector<uint8_t> encodePngStored(const uint8_t* pixels,
                                     int width,
                                     int height,
                                     int rowBytes,
                                     int scale = 1);

// encodePng into a file. Returns false when the picture cannot be encoded or
// the file cannot be written.
bool writePng(const std::string& path,
              const uint8_t* pixels,
              int width,
              int height,
              int rowBytes,
              int scale = 1);

// Plain PBM (P1): a text format any image program reads.
bool writePbm(const std::string& path, const uint8_t* pixels, int width, int height, int rowBytes);
