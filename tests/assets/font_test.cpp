// The four fonts: layout, the blank rows and columns that space the text, the
// blank glyphs and where documented glyphs sit in the arrays.
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "assets/font4x6.h"
#include "assets/font6x8.h"
#include "assets/font8x8.h"
#include "assets/font8x8ext.h"
#include "tests/support/Picture.h"
#include "tvout/TVout.h"

namespace {

struct Font {
  const char* name;
  const unsigned char* data;
  std::size_t length;
  int width, height, first, count;
};

const Font kFonts[] = {
    {"font4x6", font4x6, sizeof font4x6, 4, 6, 32, 95},
    {"font6x8", font6x8, sizeof font6x8, 6, 8, 32, 96},
    {"font8x8", font8x8, sizeof font8x8, 8, 8, 0, 128},
    {"font8x8ext", font8x8ext, sizeof font8x8ext, 8, 8, 0, 256},
};

const Font& named(const char* name) {
  for (const Font& f : kFonts) {
    if (std::string(f.name) == name) {
      return f;
    }
  }
  throw std::invalid_argument(name);
}

// Row r of the glyph of code c.
unsigned char row(const Font& f, int c, int r) {
  return f.data[3 + (c - f.first) * f.height + r];
}

bool columnBlank(const Font& f, int c, int column) {
  for (int r = 0; r < f.height; ++r) {
    if ((row(f, c, r) >> (7 - column)) & 1) {
      return false;
    }
  }
  return true;
}

bool glyphBlank(const Font& f, int c) {
  for (int r = 0; r < f.height; ++r) {
    if (row(f, c, r) != 0) {
      return false;
    }
  }
  return true;
}

TEST(Fonts, SizesAndHeaders) {
  for (const Font& f : kFonts) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.length, 3u + static_cast<std::size_t>(f.count * f.height));
    EXPECT_EQ(f.data[0], f.width);
    EXPECT_EQ(f.data[1], f.height);
    EXPECT_EQ(f.data[2], f.first);
    // The glyph count follows from the length alone.
    EXPECT_EQ((f.length - 3) / f.data[1], static_cast<std::size_t>(f.count));
    EXPECT_EQ((f.length - 3) % f.data[1], 0u);
  }
  EXPECT_EQ(sizeof font4x6, 573u);
  EXPECT_EQ(sizeof font6x8, 771u);
  EXPECT_EQ(sizeof font8x8, 1027u);
  EXPECT_EQ(sizeof font8x8ext, 2051u);
}

TEST(Fonts, NoBitBeyondTheGlyphWidth) {
  for (const Font& f : kFonts) {
    const unsigned char spare = static_cast<unsigned char>(0xFF >> f.width);
    for (int c = f.first; c < f.first + f.count; ++c) {
      for (int r = 0; r < f.height; ++r) {
        EXPECT_EQ(row(f, c, r) & spare, 0) << f.name << " code " << c << " row " << r;
      }
    }
  }
}

TEST(Fonts, BlankRowsAndColumnsSpaceTheText) {
  struct Case {
    const char* font;
    int from, to;  // codes
    int blankRow;  // -1: none required
    int blankColumn;
  } cases[] = {
      {"font4x6", 32, 126, 5, 3},
      {"font6x8", 32, 127, 7, 5},
      {"font8x8", 32, 126, 0, 0},  // letters sit at the bottom right
  };
  for (const Case& c : cases) {
    const Font& f = named(c.font);
    for (int code = c.from; code <= c.to; ++code) {
      EXPECT_EQ(row(f, code, c.blankRow), 0) << c.font << " code " << code;
      EXPECT_TRUE(columnBlank(f, code, c.blankColumn)) << c.font << " code " << code;
    }
  }
  // font8x8ext: letters at the top left; descenders may reach the last row,
  // only the asterisk and the underscore the last column.
  const Font& ext = named("font8x8ext");
  for (int code = 32; code <= 126; ++code) {
    EXPECT_EQ(columnBlank(ext, code, 7), code != '*' && code != '_') << "font8x8ext code " << code;
  }
}

TEST(Fonts, BlankGlyphsAndDrawnOnes) {
  struct Case {
    const char* font;
    std::initializer_list<int> blank;
  } cases[] = {
      {"font4x6", {32}},
      {"font6x8", {32, 127}},
      {"font8x8", {0, 32}},
      {"font8x8ext", {0, 32, 255}},
  };
  for (const Case& c : cases) {
    const Font& f = named(c.font);
    for (int code = f.first; code < f.first + f.count; ++code) {
      bool wanted = false;
      for (int b : c.blank) {
        wanted = wanted || b == code;
      }
      // Every other code of the repertoire shows something.
      EXPECT_EQ(glyphBlank(f, code), wanted) << c.font << " code " << code;
    }
  }
}

TEST(Fonts, DocumentedGlyphOffsets) {
  const auto offset = [](const unsigned char* f, int c) { return 3 + (c - f[2]) * f[1]; };
  EXPECT_EQ(offset(font4x6, 'A'), 201);
  EXPECT_EQ(offset(font8x8, 'A'), 523);
  EXPECT_EQ(offset(font8x8ext, 255), 2043);
  EXPECT_EQ(offset(font8x8ext, 255) + font8x8ext[1] - 1, static_cast<int>(sizeof font8x8ext) - 1);
  EXPECT_EQ(offset(font4x6, 126) + font4x6[1], static_cast<int>(sizeof font4x6));
  EXPECT_EQ(offset(font8x8, 127) + font8x8[1], static_cast<int>(sizeof font8x8));

  // Drawn at x = 0, the glyph's bytes are the framebuffer's first byte of
  // each row: A of font4x6 comes from bytes 201 to 206.
  freshScreen();
  TV.select_font(font4x6);
  TV.print_char(0, 0, 'A');
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(display.pixels[r * display.row_bytes], font4x6[201 + r]) << "row " << r;
  }
  TV.select_font(font8x8);
  TV.print_char(0, 8, 'A');
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(display.pixels[(8 + r) * display.row_bytes], font8x8[523 + r]) << "row " << r;
  }
}

}  // namespace
