// Writes one-bit pictures (framebuffer layout: rows of bytes, bit 7 leftmost,
// a set bit white) as image files, so people can look at frames, fonts and
// pictures.
#pragma once

#include <cstdint>
#include <string>

// PNG, each pixel scaled up to a square of `scale` pixels. Returns false when
// the file cannot be written.
bool writePng(const std::string& path,
              const uint8_t* pixels,
              int width,
              int height,
              int rowBytes,
              int scale = 1);

// Plain PBM (P1): a text format any image program reads.
bool writePbm(const std::string& path, const uint8_t* pixels, int width, int height, int rowBytes);
