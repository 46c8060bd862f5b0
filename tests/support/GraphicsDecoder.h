// Reads sixel and kitty graphics frames back into pixels, as a terminal
// would, so tests can compare what a frame shows with the framebuffer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A decoded picture: colours as 0xRRGGBB, kUnpainted where nothing was drawn.
struct Raster {
  static constexpr uint32_t kUnpainted = 0xFF000000;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // row by row
  // The cell (from 0) the frame's cursor move put the picture at.
  uint32_t column = 0;
  uint32_t line = 0;

  uint32_t at(uint32_t x, uint32_t y) const {
    return pixels[static_cast<std::size_t>(y) * width + x];
  }
};

// One sixel sequence (ESC P ... q ... ESC \) after a cursor move (a
// cursor-home or CSI line ; column H). Colour
// registers (RGB per cent, HLS refused), "!" repeats, "$" and "-", and the
// raster attributes, which fix the picture's size; a sixel drawn outside it
// is an error. On failure returns false and says why in `error`.
bool decodeSixel(const std::string& frame, Raster& out, std::string& error);

// Strict base64 (RFC 4648, as a terminal may insist on it): a length that is
// a multiple of 4, the alphabet's characters only, '=' only to pad the last
// group, and no bits left over in a padded group. On failure returns false
// and says why in `error`.
bool decodeBase64(const std::string& text, std::vector<unsigned char>& out, std::string& error);

// A kitty graphics frame after a cursor move, as for sixel: chunks of base64 joined and
// decoded strictly, then a PNG (f=100) or zlib-compressed RGB (f=24, o=z)
// that must fill the data exactly, with nothing after the PNG's last chunk
// or the zlib stream's end. `keys` holds the first chunk's keys;
// `chunkSizes` the payload size of every chunk.
struct KittyImage {
  std::map<std::string, std::string> keys;
  std::vector<std::size_t> chunkSizes;
  std::size_t dataSize = 0;  // the image data's bytes, base64 decoded
  Raster raster;
};
bool decodeKitty(const std::string& frame, KittyImage& out, std::string& error);
