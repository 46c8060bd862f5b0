// Text output. The expected screens are built pixel by pixel from the glyph
// bytes of the font arrays, never by drawing glyphs again.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "assets/font4x6.h"
#include "assets/font6x8.h"
#include "assets/font8x8.h"
#include "assets/font8x8ext.h"
#include "tests/support/Picture.h"
#include "tvout/TVout.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

// The screen a test expects, one entry per pixel in reading order: pixel
// (x, y) is entry y * 128 + x, so a column past the right edge is a pixel of
// the next row, as the framebuffer addresses it, and nothing lands past the
// last pixel.
class Expected {
 public:
  explicit Expected(int background)
      : background_(background), pixels_(kWidth * kHeight, background) {}

  void set(int x, int y, int white) {
    long i = static_cast<long>(y) * kWidth + x;
    if (i >= 0 && i < kWidth * kHeight) {
      pixels_[i] = white;
    }
  }

  // The cell of code c, taken from the glyph bytes of `font`.
  void glyph(const unsigned char* font, int c, int x, int y) {
    const int w = font[0], h = font[1], first = font[2];
    for (int r = 0; r < h; ++r) {
      const unsigned char bits = font[3 + (c - first) * h + r];
      for (int q = 0; q < w; ++q) {
        set(x + q, y + r, (bits >> (7 - q)) & 1);
      }
    }
  }

  void blank(int w, int h, int x, int y) {
    for (int r = 0; r < h; ++r) {
      for (int q = 0; q < w; ++q) {
        set(x + q, y + r, 0);
      }
    }
  }

  // Characters side by side from (x, y), one glyph width apart.
  void text(const unsigned char* font, const std::string& s, int x, int y) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      glyph(font, static_cast<unsigned char>(s[i]), x + static_cast<int>(i) * font[0], y);
    }
  }

  // Compares the whole framebuffer: the part that differs from the
  // background as a picture, the background everywhere else.
  ::testing::AssertionResult onScreen() const {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (at(x, y) != background_) {
          x0 = std::min(x0, x), y0 = std::min(y0, y);
          x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
      }
    }
    if (x1 < 0) {
      return screenIs(background_ ? "#" : ".", 0, 0, background_);
    }
    std::string picture;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        picture += at(x, y) ? '#' : '.';
      }
      picture += '\n';
    }
    return screenIs(picture, x0, y0, background_);
  }

 private:
  int at(int x, int y) const { return pixels_[y * kWidth + x]; }

  int background_;
  std::vector<int> pixels_;
};

void start(const unsigned char* font, bool white = false) {
  freshScreen(white);
  TV.select_font(font);
}

std::pair<int, int> cursor() {
  return {TV.cursor_x, TV.cursor_y};
}

struct Font {
  const char* name;
  const unsigned char* data;
  int perLine;  // characters on one line from x = 0
  int lines;    // text lines from y = 0
};

const Font kFonts[] = {{"font4x6", font4x6, 31, 16},
                       {"font6x8", font6x8, 21, 12},
                       {"font8x8", font8x8, 15, 12},
                       {"font8x8ext", font8x8ext, 15, 12}};

// A printable code that every font has, different from its neighbours.
unsigned char code(int k) {
  return static_cast<unsigned char>(33 + k % 94);
}

TEST(PrintChar, ReplacesExactlyTheCellWithTheGlyph) {
  struct Case {
    const unsigned char* font;
    int c, x, y;
  } cases[] = {
      {font4x6, 'A', 0, 0},     {font4x6, 'g', 6, 3},       {font4x6, '~', 124, 90},
      {font6x8, 'W', 13, 40},   {font6x8, '@', 122, 88},    {font8x8, 'A', 120, 88},
      {font8x8, 9, 61, 7},      {font8x8, 127, 3, 50},      {font8x8ext, 'Q', 77, 20},
      {font8x8ext, 200, 5, 70}, {font8x8ext, 255, 100, 10}, {font4x6, ' ', 33, 33},
  };
  for (bool white : {false, true}) {
    for (const Case& c : cases) {
      start(c.font, white);
      TV.set_cursor(9, 9);
      TV.print_char(static_cast<uint8_t>(c.x), static_cast<uint8_t>(c.y),
                    static_cast<unsigned char>(c.c));
      Expected e(white);
      e.glyph(c.font, c.c, c.x, c.y);
      EXPECT_TRUE(e.onScreen()) << "code " << c.c << " at " << c.x << ", " << c.y;
      EXPECT_EQ(cursor(), std::make_pair(9, 9));
    }
  }
}

TEST(PrintChar, CallersOwnFontIsDrawnAsGiven) {
  // Three pixels wide, two rows, glyphs for 'a' and 'b' only.
  static const unsigned char tiny[] = {3, 2, 'a', 0xA0, 0x40, 0xE0, 0xC0};
  start(tiny, true);
  TV.print(1, 2, "abba");
  EXPECT_TRUE(screenIs(art(R"(
    #.########.#
    .#.##.##..#.
  )"),
                       1, 2, 1));
  EXPECT_EQ(cursor(), std::make_pair(13, 2));
}

TEST(PrintChar, CodesWithoutAGlyphInABuiltInFontLeaveABlankCell) {
  struct Case {
    const unsigned char* font;
    int c;
  } cases[] = {{font4x6, 127}, {font4x6, 31},  {font4x6, 200}, {font6x8, 128},
               {font6x8, 1},   {font8x8, 128}, {font8x8, 255}};
  for (const Case& c : cases) {
    start(c.font, true);
    TV.print_char(20, 30, static_cast<unsigned char>(c.c));
    // Through write too: the cell is blanked and the cursor moves on.
    TV.set_cursor(40, 30);
    TV.write(static_cast<uint8_t>(c.c));
    Expected e(1);
    e.blank(c.font[0], c.font[1], 20, 30);
    e.blank(c.font[0], c.font[1], 40, 30);
    EXPECT_TRUE(e.onScreen()) << "code " << c.c;
    EXPECT_EQ(cursor(), std::make_pair(40 + c.font[0], 30));
  }
}

TEST(PrintChar, CellsReachingPastTheScreenDrawOnlyOnIt) {
  struct Case {
    const unsigned char* font;
    int c, x, y;
  } cases[] = {
      {font8x8, 'A', 0, 92},     // the rows below the last are not drawn
      {font4x6, 'M', 126, 10},   // columns past the edge spill into the row below
      {font6x8, 'H', 125, 93},   // both: the last row's spill is dropped
      {font8x8ext, 'B', 0, 96},  // entirely below: nothing at all
      {font4x6, 'X', 30, 255},
  };
  for (const Case& c : cases) {
    start(c.font, true);
    TV.print_char(static_cast<uint8_t>(c.x), static_cast<uint8_t>(c.y),
                  static_cast<unsigned char>(c.c));
    Expected e(1);
    e.glyph(c.font, c.c, c.x, c.y);
    EXPECT_TRUE(e.onScreen()) << "code " << c.c << " at " << c.x << ", " << c.y;
  }
}

TEST(Text, NoFontSelectedDrawsAndMovesNothing) {
  start(nullptr, true);
  TV.set_cursor(10, 20);
  TV.print_char(0, 0, 'A');
  TV.print("abc");
  TV.print(-123);
  TV.print(1.5);
  TV.write(8);
  TV.write(10);
  TV.println();
  TV.inc_txtline();
  EXPECT_TRUE(Expected(1).onScreen());
  EXPECT_EQ(cursor(), std::make_pair(10, 20));
}

TEST(Text, LineWrapsBeforeTheCellThatWouldMeetTheRightEdge) {
  for (const Font& f : kFonts) {
    start(f.data);
    const int w = f.data[0], h = f.data[1];
    Expected e(0);
    for (int k = 0; k <= f.perLine; ++k) {
      TV.write(code(k));
      if (k < f.perLine) {
        e.glyph(f.data, code(k), k * w, 0);
      }
    }
    e.glyph(f.data, code(f.perLine), 0, h);
    EXPECT_TRUE(e.onScreen()) << f.name;
    EXPECT_EQ(cursor(), std::make_pair(w, h)) << f.name;
  }
}

TEST(Text, FullScreenScrollsUpOneLineForTheNextCharacter) {
  for (const Font& f : kFonts) {
    start(f.data);
    const int w = f.data[0], h = f.data[1];
    const int total = f.perLine * f.lines;
    for (int k = 0; k < total; ++k) {
      TV.write(code(k));
    }
    // The last character of a full screen does not scroll it yet.
    EXPECT_EQ(cursor(), std::make_pair(f.perLine * w, (f.lines - 1) * h)) << f.name;
    TV.write('+');
    Expected e(0);
    for (int k = f.perLine; k < total; ++k) {
      e.glyph(f.data, code(k), k % f.perLine * w, (k / f.perLine - 1) * h);
    }
    e.glyph(f.data, '+', 0, (f.lines - 1) * h);
    EXPECT_TRUE(e.onScreen()) << f.name;
    EXPECT_EQ(cursor(), std::make_pair(w, (f.lines - 1) * h)) << f.name;
  }
}

TEST(Text, LineFeedAdvancesAboveTheLastLineAndScrollsOnIt) {
  for (const Font& f : kFonts) {
    const int h = f.data[1], last = kHeight - h;
    // From the line above the last: a plain advance.
    start(f.data);
    TV.print(8, 0, "#");
    TV.set_cursor(50, static_cast<uint8_t>(last - h));
    TV.write(10);
    Expected still(0);
    still.glyph(f.data, '#', 8, 0);
    EXPECT_TRUE(still.onScreen()) << f.name;
    EXPECT_EQ(cursor(), std::make_pair(0, last)) << f.name;
    // On the last line: the screen moves up one line, the bottom line is black.
    TV.print(8, static_cast<uint8_t>(last), "$");
    TV.println();
    Expected moved(0);
    moved.glyph(f.data, '$', 8, last - h);
    EXPECT_TRUE(moved.onScreen()) << f.name;
    EXPECT_EQ(cursor(), std::make_pair(0, last)) << f.name;
  }
}

TEST(Text, LineAdvancePastTheLastFullLineDrawsOnlyWhatFits) {
  start(font4x6, true);
  TV.set_cursor(0, 88);  // between the last two lines: the next one is cut off
  TV.println("A");
  TV.print("B");
  Expected e(1);
  e.glyph(font4x6, 'A', 0, 88);
  e.glyph(font4x6, 'B', 0, 94);
  EXPECT_TRUE(e.onScreen());
  EXPECT_EQ(cursor(), std::make_pair(4, 94));
}

TEST(Text, ControlCodes) {
  // Carriage return: back to the start of the line, nothing drawn.
  start(font4x6);
  TV.print(0, 12, "AB");
  TV.write(13);
  EXPECT_EQ(cursor(), std::make_pair(0, 12));
  TV.write('C');
  Expected cr(0);
  cr.text(font4x6, "CB", 0, 12);
  EXPECT_TRUE(cr.onScreen());

  // Codes 0 and 14 change nothing; through the sized write a zero byte
  // counts but does nothing either.
  start(font4x6);
  TV.set_cursor(16, 6);
  TV.write(uint8_t{0});
  TV.write(14);
  const uint8_t bytes[] = {'x', 0, 'y', 14, 'z'};
  TV.write(bytes, 5);
  Expected quiet(0);
  quiet.text(font4x6, "xyz", 16, 6);
  EXPECT_TRUE(quiet.onScreen());
  EXPECT_EQ(cursor(), std::make_pair(28, 6));

  // Code 9 is a glyph like any other: in font8x8 a circle.
  start(font8x8);
  TV.write(9);
  Expected tab(0);
  tab.glyph(font8x8, 9, 0, 0);
  EXPECT_TRUE(tab.onScreen());
  EXPECT_EQ(cursor(), std::make_pair(8, 0));

  // Backspace blanks the cell before the cursor and stays on it.
  start(font4x6, true);
  TV.print(0, 30, "AB");
  TV.write(8);
  EXPECT_EQ(cursor(), std::make_pair(4, 30));
  Expected back(1);
  back.glyph(font4x6, 'A', 0, 30);
  back.blank(4, 6, 4, 30);
  EXPECT_TRUE(back.onScreen());
  TV.write('Z');
  back.glyph(font4x6, 'Z', 4, 30);
  EXPECT_TRUE(back.onScreen());
}

TEST(Text, BackspaceAtTheLeftEdgeWrapsTheCursorAndStaysOnScreen) {
  struct Case {
    const unsigned char* font;
    int y;
  } cases[] = {{font4x6, 0}, {font4x6, 90}, {font8x8, 88}};
  for (const Case& c : cases) {
    start(c.font, true);
    TV.set_cursor(0, static_cast<uint8_t>(c.y));
    TV.write(8);
    const int x = 256 - c.font[0];
    EXPECT_EQ(cursor(), std::make_pair(x, c.y));
    // The cell at x = 256 - w lies past the edge, on the row below each of
    // its rows; what would fall below the screen is not drawn.
    Expected e(1);
    e.blank(c.font[0], c.font[1], x, c.y);
    EXPECT_TRUE(e.onScreen()) << "y " << c.y;
  }
}

TEST(Text, StringsFromThePlayScreens) {
  // "alerta" at (100, 1) ends at 124; a seventh character needs a new line.
  start(font4x6);
  TV.print(100, 1, "alerta");
  EXPECT_EQ(cursor(), std::make_pair(124, 1));
  TV.write('!');
  Expected alert(0);
  alert.text(font4x6, "alerta", 100, 1);
  alert.glyph(font4x6, '!', 0, 7);
  EXPECT_TRUE(alert.onScreen());

  // The level line: the number follows "NIVEL " where it left the cursor.
  start(font8x8);
  TV.print(39, 60, "NIVEL ");
  EXPECT_EQ(cursor(), std::make_pair(87, 60));
  TV.print(12, 10);
  Expected level(0);
  level.text(font8x8, "NIVEL 12", 39, 60);
  EXPECT_TRUE(level.onScreen());

  // From x = 125 the first character already goes to the next line.
  start(font4x6);
  TV.print(125, 10, "Hi");
  Expected wrapped(0);
  wrapped.text(font4x6, "Hi", 0, 16);
  EXPECT_TRUE(wrapped.onScreen());
}

TEST(Text, FontsMixOnOneLine) {
  start(font8x8);
  TV.print(2, 40, "A");
  TV.select_font(font4x6);
  TV.print("b");
  TV.select_font(font6x8);
  TV.print("c");
  Expected e(0);
  e.glyph(font8x8, 'A', 2, 40);
  e.glyph(font4x6, 'b', 10, 40);
  e.glyph(font6x8, 'c', 14, 40);
  EXPECT_TRUE(e.onScreen());
  EXPECT_EQ(cursor(), std::make_pair(20, 40));
}

// Output of one call on a black screen with font4x6 from (0, 0): the expected
// characters side by side and the cursor right after them.
void expectWrites(const std::function<void()>& call, const std::string& text) {
  start(font4x6);
  call();
  Expected e(0);
  e.text(font4x6, text, 0, 0);
  EXPECT_TRUE(e.onScreen()) << "expected " << text;
  EXPECT_EQ(cursor(), std::make_pair(4 * static_cast<int>(text.size()), 0)) << text;
}

TEST(Numbers, IntegersInEveryBase) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { TV.print(0); }, "0"},
      {[] { TV.printNumber(0, 2); }, "0"},
      {[] { TV.printNumber(0, 36); }, "0"},
      {[] { TV.print(-123); }, "-123"},
      {[] { TV.print(kMin); }, "-2147483648"},
      {[] { TV.print(2147483647); }, "2147483647"},
      {[] { TV.print(255, 16); }, "FF"},
      {[] { TV.print(-1, 16); }, "FFFFFFFF"},
      {[] { TV.print(kMin, 16); }, "80000000"},
      {[] { TV.print(5, 2); }, "101"},
      {[] { TV.print(-1, 8); }, "37777777777"},
      {[] { TV.print(35, 36); }, "Z"},
      {[] { TV.print(1295, 36); }, "ZZ"},
      {[] { TV.print(39, 40); }, "^"},  // past Z the digit codes run on
      {[] { TV.print(65, 0); }, "A"},
      {[] { TV.print(321, 0); }, "A"},  // 321 mod 256
      {[] { TV.print('x'); }, "x"},
      {[] { TV.print(static_cast<char>(-56), 10); }, "-56"},
      {[] { TV.print(static_cast<unsigned char>(200)); }, "200"},
      {[] { TV.print(static_cast<unsigned char>(66), 0); }, "B"},
      {[] { TV.print(4294967295u); }, "4294967295"},
      {[] { TV.print(4294967295u, 16); }, "FFFFFFFF"},
      {[] { TV.print(0xFFFFFF41u, 0); }, "A"},
      // long and unsigned long count by their low 32 bits. Made from 64-bit
      // values, so that they hold where long has 64 bits (Linux) and where it
      // has 32 (Windows): there the conversion keeps the same low 32 bits.
      {[] { TV.print(static_cast<long>(int64_t{0x100000005})); }, "5"},
      {[] { TV.print(static_cast<long>(int64_t{0xFFFFFFFF})); }, "-1"},
      {[] { TV.print(static_cast<long>(int64_t{-4294967296} - 7)); }, "-7"},
      {[] { TV.print(static_cast<unsigned long>(uint64_t{0x100000007})); }, "7"},
      {[] { TV.print(std::numeric_limits<unsigned long>::max()); }, "4294967295"},
      // Bases taken modulo 256; 0 and 1 after that are read as 10.
      {[] { TV.print(42, 256 + 16); }, "2A"},
      {[] { TV.print(42, 256); }, "42"},
      {[] { TV.print(42, 257); }, "42"},
      {[] { TV.print(42, 1); }, "42"},
      {[] { TV.printNumber(42, 0); }, "42"},
      {[] { TV.print(42u, 257); }, "42"},
  };
  for (const Case& c : cases) {
    expectWrites(c.call, c.text);
  }
}

TEST(Numbers, ThirtyTwoBinaryOnesWrapAfterThirtyOne) {
  start(font4x6);
  TV.print(4294967295u, 2);
  Expected e(0);
  e.text(font4x6, std::string(31, '1'), 0, 0);
  e.glyph(font4x6, '1', 0, 6);
  EXPECT_TRUE(e.onScreen());
  EXPECT_EQ(cursor(), std::make_pair(4, 6));
}

TEST(Numbers, CharInBaseZeroIsTheCodeItHolds) {
  start(font8x8ext);
  TV.print(static_cast<char>(-56));
  Expected e(0);
  e.glyph(font8x8ext, 200, 0, 0);
  EXPECT_TRUE(e.onScreen());
  EXPECT_EQ(cursor(), std::make_pair(8, 0));
}

TEST(Numbers, FloatsRoundOnceThenTruncateTheDecimals) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { TV.printFloat(3.14159, 2); }, "3.14"},
      {[] { TV.printFloat(2.5, 0); }, "3"},
      {[] { TV.printFloat(-2.5, 0); }, "-3"},
      {[] { TV.printFloat(-1.25, 1); }, "-1.3"},
      {[] { TV.printFloat(9.9999, 3); }, "10.000"},
      {[] { TV.printFloat(0.125, 2); }, "0.13"},
      {[] { TV.printFloat(-0.0, 1); }, "0.0"},
      {[] { TV.printFloat(0.0, 0); }, "0"},
      {[] { TV.print(1.5); }, "1.50"},
      {[] { TV.print(1.5, 256 + 1); }, "1.5"},
      {[] { TV.printFloat(4294967295.0, 0); }, "4294967295"},
      {[] { TV.printFloat(-4294967295.0, 1); }, "-4294967295.0"},
      // No exact form for these.
      {[] { TV.printFloat(std::nan(""), 2); }, "nan"},
      {[] { TV.printFloat(kInf, 2); }, "inf"},
      {[] { TV.printFloat(-kInf, 2); }, "-inf"},
      {[] { TV.printFloat(4294967296.0, 0); }, "ovf"},
      {[] { TV.printFloat(4294967295.5, 0); }, "ovf"},  // rounds up to 2^32
      {[] { TV.printFloat(-1e300, 3); }, "-ovf"},
  };
  for (const Case& c : cases) {
    expectWrites(c.call, c.text);
  }
}

TEST(Print, EveryFormWritesAtTheCursorOrItsPosition) {
  using U8 = uint8_t;
  struct Case {
    std::function<void()> call;
    const char* text;
    int x, y;      // where the text begins
    bool newLine;  // the form ends with a line break
  } cases[] = {
      {[] { TV.print("ab"); }, "ab", 20, 30, false},
      {[] { TV.print('x'); }, "x", 20, 30, false},
      {[] { TV.print('x', 16); }, "78", 20, 30, false},
      {[] { TV.print(static_cast<unsigned char>(9)); }, "9", 20, 30, false},
      {[] { TV.print(-7); }, "-7", 20, 30, false},
      {[] { TV.print(7u); }, "7", 20, 30, false},
      {[] { TV.print(-7L); }, "-7", 20, 30, false},
      {[] { TV.print(7UL); }, "7", 20, 30, false},
      {[] { TV.print(0.5); }, "0.50", 20, 30, false},
      {[] { TV.printPGM("ab"); }, "ab", 20, 30, false},
      {[] { TV.println(); }, "", 20, 30, true},
      {[] { TV.println("ab"); }, "ab", 20, 30, true},
      {[] { TV.println('x'); }, "x", 20, 30, true},
      {[] { TV.println(static_cast<unsigned char>(9), 2); }, "1001", 20, 30, true},
      {[] { TV.println(-7); }, "-7", 20, 30, true},
      {[] { TV.println(7u); }, "7", 20, 30, true},
      {[] { TV.println(-7L); }, "-7", 20, 30, true},
      {[] { TV.println(7UL); }, "7", 20, 30, true},
      {[] { TV.println(0.5, 1); }, "0.5", 20, 30, true},
      {[] { TV.print(U8{8}, U8{50}, "ab"); }, "ab", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, 'x'); }, "x", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, U8{9}); }, "9", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, -7); }, "-7", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, 7u); }, "7", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, -7L); }, "-7", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, 7UL, 2); }, "111", 8, 50, false},
      {[] { TV.print(U8{8}, U8{50}, 0.5); }, "0.50", 8, 50, false},
      {[] { TV.printPGM(U8{8}, U8{50}, "ab"); }, "ab", 8, 50, false},
      {[] { TV.println(U8{8}, U8{50}, "ab"); }, "ab", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, 'x'); }, "x", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, U8{9}); }, "9", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, -7); }, "-7", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, 7u); }, "7", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, -7L); }, "-7", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, 7UL); }, "7", 8, 50, true},
      {[] { TV.println(U8{8}, U8{50}, 0.5, 0); }, "1", 8, 50, true},
  };
  for (const Case& c : cases) {
    start(font4x6);
    TV.set_cursor(20, 30);
    c.call();
    Expected e(0);
    e.text(font4x6, c.text, c.x, c.y);
    EXPECT_TRUE(e.onScreen()) << "expected " << c.text;
    const int len = static_cast<int>(std::string(c.text).size());
    EXPECT_EQ(cursor(), c.newLine ? std::make_pair(0, c.y + 6) : std::make_pair(c.x + 4 * len, c.y))
        << c.text;
  }
}

}  // namespace

namespace {

TEST(WriteCodes, AnIntCodeWritesItsLowByte) {
  freshScreen();
  TV.select_font(font4x6);
  TV.write(0);  // code 0: nothing, and not a null string
  EXPECT_EQ(TV.cursor_x, 0);
  TV.write(256 + 'A');
  EXPECT_EQ(TV.cursor_x, 4);
  const uint8_t* pixels = display.pixels;
  // The cell holds the glyph of A, row by row.
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(pixels[row * 16] & 0xF0, font4x6[3 + ('A' - 32) * 6 + row]) << row;
  }
}

}  // namespace
