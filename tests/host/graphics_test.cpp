// Sixel and kitty frames: read back as a terminal would, each must show the
// framebuffer exactly, every framebuffer pixel a uniform block of the scale.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/GameTest.h"
#include "tests/support/GraphicsDecoder.h"
#include "vt/CellEncoder.h"
#include "vt/GraphicsEncoder.h"

namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

std::string sixel(const uint8_t* pixels,
                  uint8_t rows,
                  uint8_t rowBytes,
                  uint32_t width,
                  uint32_t height,
                  uint32_t scale) {
  std::vector<char> buffer(sixelCapacity(width, height, scale));
  std::size_t size = encodeSixel(pixels, rows, rowBytes, width, height, scale, buffer.data());
  EXPECT_LE(size, buffer.size());
  return std::string(buffer.data(), size);
}

const uint8_t* data(const Frame& f) {
  return f.pixels.empty() ? nullptr : f.pixels.data();
}

// The raster shows the frame's width x height pixels, each as a scale x scale
// block of white or black.
::testing::AssertionResult shows(const Raster& r,
                                 const Frame& f,
                                 uint32_t scale,
                                 uint32_t width = 128,
                                 uint32_t height = 96) {
  if (r.width != width * scale || r.height != height * scale) {
    return ::testing::AssertionFailure() << "a raster of " << r.width << " x " << r.height;
  }
  for (uint32_t y = 0; y < r.height; ++y) {
    for (uint32_t x = 0; x < r.width; ++x) {
      bool white = f.pixel(static_cast<int>(x / scale), static_cast<int>(y / scale));
      if (r.at(x, y) != (white ? kWhite : kBlack)) {
        return ::testing::AssertionFailure()
               << "at " << x << ", " << y << ": " << std::hex << r.at(x, y) << " for a "
               << (white ? "white" : "black") << " pixel";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The title, the space bar, then a flight steered every way: 201 start-up
// frames and 240 steps of the loop.
std::vector<Frame> gameFrames() {
  resetGame();
  Headless h;
  setup();
  h.pushKeys(std::vector<int32_t>{kSpace});
  for (int i = 0; i < 24; ++i) {
    h.pushKeys("dddwwaaass");
  }
  for (int i = 0; i < 240; ++i) {
    loop();
  }
  TV.end();
  return std::move(h.frames);
}

const std::vector<Frame>& frames() {
  static const std::vector<Frame> captured = gameFrames();
  return captured;
}

TEST(Sixel, SmallPicturesEncodeToTheirBands) {
  // 8 x 7 pixels:
  //   #.......
  //   #.......
  //   ........  (rows 2 to 5 black)
  //   ########  (row 6)
  const uint8_t pixels[7] = {0x80, 0x80, 0, 0, 0, 0, 0xFF};
  const std::string head = "\033[H\033P0;0q\"1;1;";
  const std::string colours = "#0;2;0;0;0#1;2;100;100;100";
  struct Case {
    uint32_t scale;
    std::string body;
  } cases[] = {
      // Band 0: black then white ('B': rows 0 and 1), the trailing black of
      // white's line left out. Band 1 (row 6) stays with white.
      {1, "8;7" + colours + "#0{!7~$#1B-!8@"},
      // Band 0 holds rows 0 to 2 twice each; band 1 only black, band 2 white
      // in its two rows.
      {2, "16;14" + colours + "#0oo!14~$#1NN-#0!16~-#1!16B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sixel(pixels, 7, 1, 8, 7, c.scale), head + c.body + "\033\\") << c.scale;
  }
}

// One row of white runs of 3, 4 and 5 pixels, one black pixel apart: a run
// goes as "!<count><char>" once that is shorter than repeating the character,
// so from 4 image pixels on; at scale 4 even a single pixel is such a run.
TEST(Sixel, RunsAreRepeatedFromFourImagePixelsOn) {
  const char row[] = "###.####.#####";
  uint8_t pixels[2] = {};
  for (unsigned x = 0; row[x] != '\0'; ++x) {
    if (row[x] == '#') {
      pixels[x / 8] |= static_cast<uint8_t>(0x80 >> x % 8);
    }
  }
  const std::string head = "\033[H\033P0;0q\"1;1;";
  const std::string colours = "#0;2;0;0;0#1;2;100;100;100";
  struct Case {
    uint32_t scale;
    std::string body;
  } cases[] = {
      // One image row: '@' paints it, '?' leaves it; black's trailing run is
      // left out.
      {1, "14;1" + colours + "#0???@!4?@$#1@@@?!4@?!5@"},
      // Four image rows: 'N' paints them all.
      {4, "56;4" + colours + "#0!12?!4N!16?!4N$#1!12N!4?!16N!4?!20N"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sixel(pixels, 1, 2, 14, 1, c.scale), head + c.body + "\033\\") << c.scale;
  }
}

// An image away from the top-left cell starts with the move to its cell
// (lines and columns counted from 1); the top-left one keeps the home.
TEST(Sixel, AnImageStartsAtItsPlacesCell) {
  const uint8_t pixels[1] = {0x80};
  struct Case {
    ImagePlace place;
    const char* move;
  } cases[] = {
      {{0, 0}, "\033[H"},
      {{44, 9}, "\033[10;45H"},
      {{0, 3}, "\033[4;1H"},
      {{65534, 65534}, "\033[65535;65535H"},
  };
  for (const Case& c : cases) {
    std::vector<char> buffer(sixelCapacity(8, 1, 1));
    std::size_t size = encodeSixel(pixels, 1, 1, 8, 1, 1, buffer.data(), c.place);
    ASSERT_LE(size, buffer.size()) << c.move;
    std::string frame(buffer.data(), size);
    EXPECT_EQ(frame.rfind(std::string(c.move) + "\033P0;0q", 0), 0u) << c.move;
    Raster raster;
    std::string error;
    ASSERT_TRUE(decodeSixel(frame, raster, error)) << c.move << ": " << error;
    EXPECT_EQ(raster.column, c.place.column) << c.move;
    EXPECT_EQ(raster.line, c.place.line) << c.move;
  }
}

TEST(Sixel, GameFramesDecodeToTheirFramebuffers) {
  ASSERT_GT(frames().size(), 440u);
  for (std::size_t i = 0; i < frames().size(); ++i) {
    const Frame& f = frames()[i];
    // Scale 4 on a sample: its blocks cost sixteen times the checking.
    for (uint32_t scale : {1u, 4u}) {
      if (scale == 4 && i % 15 != 0) {
        continue;
      }
      Raster r;
      std::string error;
      ASSERT_TRUE(decodeSixel(sixel(data(f), f.rows, f.rowBytes, 128, 96, scale), r, error))
          << "frame " << i << ": " << error;
      ASSERT_TRUE(shows(r, f, scale)) << "frame " << i << " at scale " << scale;
    }
  }
}

TEST(Sixel, BytesPastTheFramebufferReadAsBlack) {
  // No framebuffer; then 8 x 2 pixels walked with their stride, so the
  // second row's byte shows after the first eight columns.
  const uint8_t tiny[2] = {0xFF, 0x0F};
  Frame none;
  Frame expected;
  expected.rows = 96;
  expected.rowBytes = 16;
  expected.pixels.assign(1536, 0);
  expected.pixels[0] = 0xFF;
  expected.pixels[1] = 0x0F;
  expected.pixels[16] = 0x0F;
  struct Case {
    const uint8_t* pixels;
    uint8_t rows, rowBytes;
    const Frame& shown;
  } cases[] = {{nullptr, 96, 16, none}, {tiny, 2, 1, expected}};
  for (const Case& c : cases) {
    Raster r;
    std::string error;
    ASSERT_TRUE(decodeSixel(sixel(c.pixels, c.rows, c.rowBytes, 128, 96, 2), r, error)) << error;
    EXPECT_TRUE(shows(r, c.shown, 2));
  }
}

TEST(Sixel, ATitleFrameCostsLessThanItsHalfBlocks) {
  const Frame& title = frames()[3];
  static char halfBlocks[frameCapacity(128, 96)];
  std::size_t text = encodeFrame(data(title), title.rows, title.rowBytes, 128, 96, halfBlocks);
  EXPECT_LT(sixel(data(title), title.rows, title.rowBytes, 128, 96, 4).size(), text);
  // An all-black frame is one black run per band.
  uint8_t black[1536] = {};
  EXPECT_LT(sixel(black, 96, 16, 128, 96, 4).size(), 64u * 8 + 80);
}

TEST(Sixel, ScaleFitsTheWindowAboveItsLastLine) {
  struct Case {
    uint16_t lines, pixelsW, pixelsH;
    uint32_t scale;
  } cases[] = {
      {80, 1280, 800, 7},                     // xterm's 1000 x 1000 limit: 896 x 672
      {49, 1600, 392, 4},                     // 8-pixel lines: 384 rows end just above the last
      {48, 1600, 384, 3},                     // one line fewer: 4 would reach it
      {100, 600, 2000, 4},                    // the width binds
      {50, 0, 0, 1},                          // no pixel size
      {50, 1000, 0, 1},    {24, 100, 50, 1},  // too small for even scale 1
      {1, 1280, 800, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sixelScale(128, 96, c.lines, c.pixelsW, c.pixelsH), c.scale)
        << c.lines << " lines, " << c.pixelsW << " x " << c.pixelsH;
  }
}

TEST(KittyControl, AreaKeepsTheShapeInTheWindow) {
  struct Case {
    uint16_t windowColumns, windowLines, pixelsW, pixelsH;
    uint16_t columns, lines;
  } cases[] = {
      {80, 24, 0, 0, 64, 24},          // no pixel size: cells twice as tall as wide
      {128, 49, 0, 0, 128, 48},        // the half-block layout's own area
      {200, 50, 0, 0, 133, 50},        // 133 : 100 half-cells
      {40, 100, 0, 0, 40, 15},         // narrow: the width binds
      {160, 50, 1600, 1000, 133, 50},  // 10 x 20 pixel cells
      {100, 40, 1000, 400, 53, 40},    // square cells: 530 x 400 pixels
      {100, 40, 1000, 0, 100, 38},     // half a pixel size is none
      {0, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    uint16_t columns = 0, lines = 0;
    kittyArea(c.windowColumns, c.windowLines, c.pixelsW, c.pixelsH, columns, lines);
    EXPECT_EQ(columns, c.columns) << c.windowColumns << " x " << c.windowLines;
    EXPECT_EQ(lines, c.lines) << c.windowColumns << " x " << c.windowLines;
  }
}

class Kitty : public ::testing::TestWithParam<KittyFormat> {
 protected:
  void SetUp() override {
    if (!kittyAvailable(GetParam())) {
      GTEST_SKIP() << "built without the library this format needs";
    }
  }

  KittyImage decode(const uint8_t* pixels,
                    uint8_t rows,
                    uint8_t rowBytes,
                    uint32_t width = 128,
                    uint32_t height = 96) {
    std::string frame;
    encodeKitty(GetParam(), pixels, rows, rowBytes, width, height, 100, 37, frame);
    KittyImage image;
    std::string error;
    EXPECT_TRUE(decodeKitty(frame, image, error)) << error;
    return image;
  }
};

TEST_P(Kitty, GameFramesDecodeToTheirFramebuffers) {
  for (std::size_t i = 0; i < frames().size(); ++i) {
    const Frame& f = frames()[i];
    KittyImage image = decode(data(f), f.rows, f.rowBytes);
    ASSERT_TRUE(shows(image.raster, f, 1)) << "frame " << i;
  }
}

TEST_P(Kitty, OneImageShownInPlaceWithoutReplies) {
  KittyImage image = decode(frames()[300].pixels.data(), 96, 16);
  std::map<std::string, std::string> want = {
      {"a", "T"},   {"t", "d"},  {"i", "1"},
      {"p", "1"},   {"q", "2"},  {"C", "1"},
      {"c", "100"}, {"r", "37"}, {"m", image.chunkSizes.size() > 1 ? "1" : "0"}};
  if (GetParam() == KittyFormat::Png) {
    want["f"] = "100";
  } else {
    want.insert({{"f", "24"}, {"o", "z"}, {"s", "128"}, {"v", "96"}});
  }
  EXPECT_EQ(image.keys, want);
}

// The placement starts with the move to its cell, and has no offset in
// pixels within it (kitty would draw the picture that much smaller).
TEST_P(Kitty, AnImageIsPlacedAtItsCell) {
  struct Case {
    ImagePlace place;
    const char* move;
  } cases[] = {
      {{0, 0}, "\033[H"},
      {{40, 0}, "\033[1;41H"},
      {{0, 4}, "\033[5;1H"},
  };
  for (const Case& c : cases) {
    std::string frame;
    encodeKitty(GetParam(), frames()[300].pixels.data(), 96, 16, 128, 96, 100, 37, frame, c.place);
    EXPECT_EQ(frame.rfind(std::string(c.move) + "\033_G", 0), 0u) << c.move;
    KittyImage image;
    std::string error;
    ASSERT_TRUE(decodeKitty(frame, image, error)) << c.move << ": " << error;
    EXPECT_EQ(image.raster.column, c.place.column) << c.move;
    EXPECT_EQ(image.raster.line, c.place.line) << c.move;
    EXPECT_EQ(image.keys.count("X") + image.keys.count("Y"), 0u) << c.move;
  }
}

TEST_P(Kitty, ALargeImageGoesInChunks) {
  // 256 x 200 pixels of noise take more than one 4096-byte chunk of base64.
  uint8_t noise[6400];
  uint32_t state = 1;
  for (uint8_t& byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  Frame f;
  f.rows = 200;
  f.rowBytes = 32;
  f.pixels.assign(std::begin(noise), std::end(noise));
  KittyImage image = decode(noise, 200, 32, 256, 200);
  EXPECT_GT(image.chunkSizes.size(), 1u);
  EXPECT_TRUE(shows(image.raster, f, 1, 256, 200));
  // Nothing past a short framebuffer (three rows), nor without one.
  Frame threeRows;
  threeRows.rows = 96;
  threeRows.rowBytes = 16;
  threeRows.pixels.assign(1536, 0);
  std::copy(noise, noise + 48, threeRows.pixels.begin());
  EXPECT_TRUE(shows(decode(noise, 3, 16).raster, threeRows, 1));
  EXPECT_TRUE(shows(decode(nullptr, 0, 0).raster, Frame{}, 1));
}

// Image data of every length modulo 3 among the game's frames: 3n bytes
// end their base64 unpadded, 3n + 1 with "==" and 3n + 2 with "=", and the
// strict reader finds nothing after the image's own end.
TEST_P(Kitty, EveryLengthOfImageDataEndsItsBase64Exactly) {
  std::size_t seen[3] = {};
  for (std::size_t i = 0; i < frames().size(); ++i) {
    const Frame& f = frames()[i];
    std::string frame;
    encodeKitty(GetParam(), data(f), f.rows, f.rowBytes, 128, 96, 100, 37, frame);
    KittyImage image;
    std::string error;
    ASSERT_TRUE(decodeKitty(frame, image, error)) << "frame " << i << ": " << error;
    const std::size_t over = image.dataSize % 3;
    const std::string end = frame.substr(frame.size() - 4, 2);  // before the last ST
    const std::string padding = over == 1 ? "==" : over == 2 ? "=" : "";
    ASSERT_EQ(end.substr(2 - padding.size()), padding) << "frame " << i;
    ASSERT_EQ(end.find('=') == std::string::npos, over == 0) << "frame " << i;
    if (over == 2 && seen[2] == 0) {
      // Its '=' as an 'A' is well-formed base64 of one byte more, which the
      // data's end refuses.
      std::string unpadded = frame;
      unpadded[frame.size() - 3] = 'A';
      EXPECT_FALSE(decodeKitty(unpadded, image, error)) << "frame " << i;
    }
    ++seen[over];
  }
  EXPECT_GT(seen[0], 0u);
  EXPECT_GT(seen[1], 0u);
  EXPECT_GT(seen[2], 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         Kitty,
                         ::testing::Values(KittyFormat::Png, KittyFormat::Rgb),
                         [](const auto& info) {
                           return info.param == KittyFormat::Png ? "Png" : "Rgb";
                         });

TEST(KittyControl, QueryAndDeleteNameTheirImages) {
  const std::string query = kittyQuery, remove = kittyDelete;
  // The query: a 1 x 1 RGB image of id 31, whose answer is asked for (no q).
  EXPECT_EQ(query, "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\");
  // The deletion: image 1 and its data (upper-case I), without a reply.
  EXPECT_EQ(remove, "\033_Ga=d,d=I,i=1,q=2\033\\");
  EXPECT_EQ(kittyAvailable(), kittyAvailable(KittyFormat::Png) || kittyAvailable(KittyFormat::Rgb));
}

// The tests' base64 reader takes exactly the one encoding of each byte string.
TEST(Base64Reader, TakesOnlyStrictBase64) {
  struct Case {
    const char* text;
    bool valid;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"TWFu", true, "Man"},
      {"TWE=", true, "Ma"},
      {"TQ==", true, "M"},
      {"TWFuTWE=", true, "ManMa"},
      {"+/+/", true, "\xFB\xFF\xBF"},
      {"TWE", false, ""},    // a length that is not 4n
      {"TQ=", false, ""},    // padding cut short
      {"TWFuT", false, ""},  // one character over
      // Well-formed: only the data's own end (a PNG's IEND, a zlib stream's
      // end) can tell that its last byte is one too many.
      {"TWFuTWEA", true, std::string("ManMa\0", 6)},
      {"TQ==TWFu", false, ""},  // padding before the end
      {"TW=u", false, ""},      // padding inside a group
      {"T===", false, ""},      // more padding than a group has
      {"====", false, ""},
      {"TR==", false, ""},   // bits left over after one byte
      {"TWF=", false, ""},   // bits left over after two bytes
      {"TW u", false, ""},   // a space
      {"TWF\n", false, ""},  // a line end
      {"TWF-", false, ""},   // the URL-safe alphabet
      {"TWF_", false, ""},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> out;
    std::string error;
    ASSERT_EQ(decodeBase64(c.text, out, error), c.valid) << "'" << c.text << "' " << error;
    if (c.valid) {
      EXPECT_EQ(std::string(out.begin(), out.end()), c.bytes) << c.text;
    }
  }
}

}  // namespace
