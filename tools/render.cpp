// asteroides-render: draws fonts, pictures and text through the graphics
// library itself and writes them as PNG files, for people to look at.
//
//   asteroides-render font <font> <out.png> [scale]      code chart of every glyph
//   asteroides-render picture <picture> <out.png> [scale]
//   asteroides-render text <font> <out.png> <scale> <line>...   on a 128 x 96 screen
//   asteroides-render movie <keyfile> <out.gif> [scale]   the game played on the keys
//
// The README's docs/run.gif: asteroides-render movie docs/run.keys docs/run.gif
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/cara.h"
#include "assets/font4x6.h"
#include "assets/font6x8.h"
#include "assets/font8x8.h"
#include "assets/font8x8ext.h"
#include "assets/icon.h"
#include "assets/intro.h"
#include "assets/rocket.h"
#include "assets/wine.h"
#include "tools/ImageFile.h"
#include "tools/Movie.h"
#include "tvout/TVout.h"

namespace {

// The length is kept because a font's header holds no glyph count; fontChart works it out from the
// size.
struct Named {
  const char* name;
  const unsigned char* data;
  unsigned length;
};

// sizeof has to be taken here, where the names are still arrays; `data` keeps only a pointer.
const Named kFonts[] = {{"font4x6", font4x6, sizeof font4x6},
                        {"font6x8", font6x8, sizeof font6x8},
                        {"font8x8", font8x8, sizeof font8x8},
                        {"font8x8ext", font8x8ext, sizeof font8x8ext}};
const Named kPictures[] = {{"intro", intro, sizeof intro},
                           {"wine", wine, sizeof wine},
                           {"rocket", rocket, sizeof rocket},
                           {"cara", cara, sizeof cara},
                           {"icon", icon, sizeof icon}};

// Exact, case-sensitive match; null for an unknown name, which main answers with the usage text.
const Named* find(const Named* table, std::size_t count, const char* name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (std::strcmp(table[i].name, name) == 0) {
      return &table[i];
    }
  }
  return nullptr;
}

// Writes the current framebuffer. `width` may be less than the framebuffer's own row, so the row
// length in bytes is passed separately.
bool save(const char* path, int width, int height, int scale) {
  bool ok = writePng(path, display.pixels, width, height, display.row_bytes, scale);
  if (!ok) {
    std::fprintf(stderr, "cannot write %s\n", path);
  }
  return ok;
}

// A chart like a code page: column header 0-F along the top, row header the
// high hex digit down the left, every glyph in its cell.
int fontChart(const Named& f, const char* out, int scale) {
  const int w = f.data[0], h = f.data[1], first = f.data[2];
  // Past the three header bytes each glyph takes h bytes, one per row: 1347 bytes at height 6 make
  // 224 glyphs.
  const int count = static_cast<int>((f.length - 3) / static_cast<unsigned>(h));
  const int cellW = w + 3, cellH = h + 3;
  // Room for the headers in the 4x6 font: two digits side by side on the left, one digit high
  // along the top.
  const int left = 10, top = 8;
  // Counts the rows of 16 codes touched, partly filled ones included: first 32 and count 95 give
  // 142 / 16 - 2 = 6.
  const int rowsUsed = (first + count + 15) / 16 - first / 16;
  const int width = left + 16 * cellW;
  const int height = top + rowsUsed * cellH;
  // begin drops a remainder of the width below 8 pixels, so it is rounded up here: a font 6 pixels
  // wide needs 10 + 16 * 9 = 154 and gets 160. save still writes only 154.
  TV.begin(1, static_cast<uint8_t>((width + 7) / 8 * 8), static_cast<uint8_t>(height));
  const char* digits = "0123456789ABCDEF";
  TV.select_font(font4x6);
  for (int c = 0; c < 16; ++c) {
    TV.print_char(static_cast<uint8_t>(left + c * cellW + (cellW - 4) / 2), 1,
                  static_cast<unsigned char>(digits[c]));
  }
  for (int r = 0; r < rowsUsed; ++r) {
    int y = top + r * cellH + (cellH - 6) / 2;
    TV.print_char(0, static_cast<uint8_t>(y), static_cast<unsigned char>(digits[first / 16 + r]));
    // Completes the row header to the code of the row's first cell, such as "20".
    TV.print_char(4, static_cast<uint8_t>(y), '0');
  }
  // Only now, because the headers above use the small font whichever font is charted.
  TV.select_font(f.data);
  for (int code = first; code < first + count; ++code) {
    // With first 0x20, code 0x41 lands in column 1 of row 4 - 2 = 2. Codes below `first` in the
    // top row leave their cells blank.
    int col = code % 16, row = code / 16 - first / 16;
    TV.print_char(static_cast<uint8_t>(left + col * cellW + 1),
                  static_cast<uint8_t>(top + row * cellH + 1), static_cast<unsigned char>(code));
  }
  return save(out, width, height, scale) ? 0 : 1;
}

int picture(const Named& p, const char* out, int scale) {
  const int w = p.data[0], h = p.data[1];
  TV.begin(1, static_cast<uint8_t>(w), static_cast<uint8_t>(h));
  // Starts at offset 3, past the header. The sizes must be passed along, since bitmap would take a
  // size of 0 from the stream, which here already holds pixels.
  TV.bitmap(0, 0, p.data, 3, static_cast<uint8_t>(w), static_cast<uint8_t>(h));
  return save(out, w, h, scale) ? 0 : 1;
}

int text(const Named& f, const char* out, int scale, char** lines, int count) {
  TV.begin(1, 128, 96);
  TV.select_font(f.data);
  for (int i = 0; i < count; ++i) {
    // The line break goes before each line but the first, so none follows the last. With no lines
    // at all a blank screen is written.
    if (i > 0) {
      TV.println();
    }
    TV.print(lines[i]);
  }
  return save(out, 128, 96, scale) ? 0 : 1;
}

// Returns 2 so that main can return the call itself; a failed write gives 1 instead.
int usage() {
  std::fprintf(
      stderr,
      "usage: asteroides-render font <font> <out.png> [scale]\n"
      "       asteroides-render picture <picture> <out.png> [scale]\n"
      "       asteroides-render text <font> <out.png> <scale> <line>...\n"
      "       asteroides-render movie <keyfile> <out.gif> [scale]\n"
      "fonts: font4x6 font6x8 font8x8 font8x8ext; pictures: intro wine rocket cara icon\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Every command needs argv[2] and argv[3], so this one test covers all the reads of them below.
  if (argc < 4) {
    return usage();
  }
  std::string command = argv[1];
  // Handled before the common scale because its default is 2, not 4.
  if (command == "movie") {
    int movieScale = argc > 4 ? std::atoi(argv[4]) : 2;
    return movieScale < 1 || movieScale > 32 ? usage() : movieCommand(argv[2], argv[3], movieScale);
  }
  int scale = argc > 4 ? std::atoi(argv[4]) : 4;
  // atoi gives 0 for text that is not a number, so a forgotten scale before the lines of `text`
  // usually ends here too.
  if (scale < 1 || scale > 32) {
    return usage();
  }
  if (command == "font" || command == "text") {
    const Named* f = find(kFonts, std::size(kFonts), argv[2]);
    if (f == nullptr) {
      return usage();
    }
    // The lines start after the scale: with argc 7 they are argv[5] and argv[6], a count of 2.
    return command == "font" ? fontChart(*f, argv[3], scale)
                             : text(*f, argv[3], scale, argv + 5, argc > 5 ? argc - 5 : 0);
  }
  if (command == "picture") {
    const Named* p = find(kPictures, std::size(kPictures), argv[2]);
    return p == nullptr ? usage() : picture(*p, argv[3], scale);
  }
  return usage();
}
