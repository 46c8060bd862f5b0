// The launcher icon and the PNG files the tools write: every size is the art
// itself with each pixel a whole square, through libpng and through the
// encoder the tools fall back on without it.
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#ifdef ASTEROIDES_HAVE_PNG
#include <png.h>
#endif

#include "assets/icon.h"
#include "assets/intro.h"
#include "tools/ImageFile.h"

namespace {

// The icon's rows of '#' and '.' as drawn in its art file.
std::vector<std::string> iconArt() {
  std::ifstream in(ASTEROIDES_SOURCE_DIR "/assets/icon.art");
  std::vector<std::string> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.find_first_not_of("#.") == std::string::npos) {
      rows.push_back(line);
    }
  }
  return rows;
}

struct Decoded {
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colourType = -1;
  std::vector<uint8_t> grey;  // one byte a pixel, row by row
  std::string error;
};

// Decoded by libpng, which checks every chunk's CRC and the zlib checksum.
Decoded decode(const std::vector<uint8_t>& png) {
  Decoded d;
  if (png.size() < 33) {
    d.error = "too short for a header";
    return d;
  }
  d.bitDepth = png[24];
  d.colourType = png[25];
#ifdef ASTEROIDES_HAVE_PNG
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    d.error = image.message;
    return d;
  }
  image.format = PNG_FORMAT_GRAY;
  d.grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.grey.data(), 0, nullptr)) {
    d.error = image.message;
    return d;
  }
  d.width = image.width;
  d.height = image.height;
#else
  d.error = "built without libpng";
#endif
  return d;
}

// Where `d` differs from the art with each pixel a `scale` x `scale` square;
// empty when it does not.
std::string differences(const Decoded& d, const std::vector<std::string>& art, int scale) {
  const std::size_t w = art[0].size() * static_cast<std::size_t>(scale);
  const std::size_t h = art.size() * static_cast<std::size_t>(scale);
  if (d.width != w || d.height != h) {
    return "size " + std::to_string(d.width) + " x " + std::to_string(d.height);
  }
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const uint8_t want = art[y / scale][x / scale] == '#' ? 255 : 0;
      if (d.grey[y * w + x] != want) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

TEST(Icon, ASquareOfSixteenPixels) {
  EXPECT_EQ(icon[0], 16);
  EXPECT_EQ(icon[1], 16);
  EXPECT_EQ(icon[2], 0);
  EXPECT_EQ(sizeof icon, 3u + 16 * 2);
  EXPECT_EQ(iconArt().size(), 16u);
}

// The launcher's sizes, 16 to 256 pixels, and one whose rows outgrow a
// single stored deflate block (65535 bytes).
TEST(IconPng, EverySizeIsTheArtInWholeSquares) {
#ifndef ASTEROIDES_HAVE_PNG
  GTEST_SKIP() << "no libpng to read the files back";
#endif
  const std::vector<std::string> art = iconArt();
  ASSERT_EQ(art.size(), 16u);
  struct Encoder {
    const char* name;
    std::vector<uint8_t> (*encode)(const uint8_t*, int, int, int, int);
  } encoders[] = {{"encodePng", encodePng}, {"encodePngStored", encodePngStored}};
  for (const Encoder& e : encoders) {
    for (int scale : {1, 2, 3, 4, 8, 16, 80}) {
      SCOPED_TRACE(std::string(e.name) + " at scale " + std::to_string(scale));
      const Decoded d = decode(e.encode(icon + 3, 16, 16, 2, scale));
      ASSERT_EQ(d.error, "");
      EXPECT_EQ(d.bitDepth, 1);
      EXPECT_EQ(d.colourType, 0);  // greyscale
      EXPECT_EQ(differences(d, art, scale), "");
    }
  }
}

// A screenshot's size: 128 x 96 at scale 4. Stored, every byte of the rows is
// in the file; compressed, the picture's large plain areas take little room.
TEST(IconPng, CompressedWithLibpng) {
#ifndef ASTEROIDES_HAVE_PNG
  GTEST_SKIP() << "built without libpng: the tools write stored blocks";
#endif
  const std::size_t stored = encodePngStored(intro + 3, 128, 96, 16, 4).size();
  const std::size_t compressed = encodePng(intro + 3, 128, 96, 16, 4).size();
  EXPECT_EQ(stored, 25028u);
  EXPECT_LT(compressed, stored / 5);
}

}  // namespace
