// The cell blitters: each frame, read back by a small terminal model, must be
// the framebuffer, with the glyphs of the Unicode charts; a frame after the
// first writes only what changed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/GameTest.h"
#include "tests/support/CellDecoder.h"
#include "vt/CellEncoder.h"

namespace {

constexpr CellBlitter kBlitters[] = {CellBlitter::half, CellBlitter::quadrant, CellBlitter::sextant,
                                     CellBlitter::braille};

const char* nameOf(CellBlitter blitter) {
  const char* names[] = {"half", "quadrant", "sextant", "braille"};
  return names[static_cast<unsigned>(blitter)];
}

// The game's framebuffer: 96 rows of 16 bytes.
using Pixels = std::vector<uint8_t>;

void setPixel(Pixels& pixels, unsigned x, unsigned y) {
  pixels[y * 16 + x / 8] |= static_cast<uint8_t>(0x80 >> x % 8);
}

// Pattern p (bit y * width + x) painted into cell (column, line).
void paintCell(Pixels& pixels, CellBlitter blitter, unsigned column, unsigned line, unsigned p) {
  CellShape shape = cellShape(blitter);
  for (unsigned y = 0; y < shape.height; ++y) {
    for (unsigned x = 0; x < shape.width; ++x) {
      if (p >> (y * shape.width + x) & 1) {
        setPixel(pixels, column * shape.width + x, line * shape.height + y);
      }
    }
  }
}

unsigned columnsOf(CellBlitter blitter) {
  return 128 / cellShape(blitter).width;
}
unsigned linesOf(CellBlitter blitter) {
  return 96 / cellShape(blitter).height;
}

CellScreen screenFor(CellBlitter blitter, bool colour = true) {
  CellScreen screen;
  screen.blitter = blitter;
  screen.windowColumns = static_cast<uint16_t>(columnsOf(blitter));
  screen.windowLines = static_cast<uint16_t>(linesOf(blitter));
  screen.colour = colour;
  return screen;
}

std::string encode(CellScreen& screen, const Pixels& pixels) {
  static std::vector<char> out(cellFrameCapacity());
  std::size_t size = encodeCells(screen, pixels.data(), 96, 16, 128, 96, out.data());
  return std::string(out.data(), size);
}

// Only the cells that the window holds: the rest of the picture is cut.
Pixels cutToWindow(const Pixels& pixels, CellBlitter blitter, unsigned columns, unsigned lines) {
  CellShape shape = cellShape(blitter);
  Pixels cut(pixels.size(), 0);
  for (unsigned y = 0; y < 96 && y < lines * shape.height; ++y) {
    for (unsigned x = 0; x < 128 && x < columns * shape.width; ++x) {
      if (pixels[y * 16 + x / 8] & (0x80 >> x % 8)) {
        setPixel(cut, x, y);
      }
    }
  }
  return cut;
}

TEST(CellGlyphs, AnchorCellsAreTheChartsCharacters) {
  struct Case {
    CellBlitter blitter;
    const char* cell;  // the cell's pixels, rows top to bottom
    char32_t glyph;
  } cases[] = {
      {CellBlitter::half, "#.", 0x2580},          {CellBlitter::half, ".#", 0x2584},
      {CellBlitter::quadrant, "#..#", 0x259A},    {CellBlitter::quadrant, ".##.", 0x259E},
      {CellBlitter::quadrant, "..#.", 0x2596},    {CellBlitter::quadrant, "#.##", 0x2599},
      {CellBlitter::sextant, "#.#.#.", 0x258C},   {CellBlitter::sextant, ".#.#.#", 0x2590},
      {CellBlitter::sextant, "#.....", 0x1FB00},  {CellBlitter::sextant, "..#.#.", 0x1FB13},
      {CellBlitter::sextant, ".##.#.", 0x1FB14},  {CellBlitter::sextant, "##.#.#", 0x1FB28},
      {CellBlitter::sextant, ".#####", 0x1FB3B},  {CellBlitter::sextant, "######", 0x2588},
      {CellBlitter::braille, "#.......", 0x2801}, {CellBlitter::braille, ".#......", 0x2808},
      {CellBlitter::braille, "......#.", 0x2840}, {CellBlitter::braille, ".......#", 0x2880},
      {CellBlitter::braille, "..#.#...", 0x2806}, {CellBlitter::braille, "########", 0x28FF},
      {CellBlitter::braille, "........", U' '},
  };
  for (const Case& c : cases) {
    unsigned p = 0;
    for (unsigned i = 0; c.cell[i] != '\0'; ++i) {
      p |= (c.cell[i] == '#' ? 1u : 0u) << i;
    }
    Pixels pixels(1536, 0);
    paintCell(pixels, c.blitter, 3, 2, p);
    CellScreen screen = screenFor(c.blitter);
    CellDecoder terminal(c.blitter, screen.windowColumns, screen.windowLines);
    terminal.feed(encode(screen, pixels));
    EXPECT_EQ(static_cast<uint32_t>(terminal.cell(3, 2)), static_cast<uint32_t>(c.glyph))
        << nameOf(c.blitter) << " " << c.cell;
    EXPECT_EQ(chartPattern(c.blitter, c.glyph), static_cast<int>(p)) << c.cell;
  }
}

// Every pattern of the blitter, pattern p in the p-th cell; then each moved
// one cell on, written as a change.
TEST(CellGlyphs, EveryPatternRoundTrips) {
  for (CellBlitter blitter : kBlitters) {
    CellShape shape = cellShape(blitter);
    unsigned patterns = 1u << (shape.width * shape.height), columns = columnsOf(blitter);
    CellScreen screen = screenFor(blitter);
    CellDecoder terminal(blitter, screen.windowColumns, screen.windowLines);
    for (unsigned shift : {0u, 1u}) {
      Pixels pixels(1536, 0);
      for (unsigned p = 0; p < patterns; ++p) {
        paintCell(pixels, blitter, (p + shift) % columns, (p + shift) / columns, p);
      }
      terminal.feed(encode(screen, pixels));
      EXPECT_EQ(terminal.pixels(96, 16), pixels) << nameOf(blitter) << " shift " << shift;
      for (unsigned p = 0; p < patterns; ++p) {
        ASSERT_EQ(
            chartPattern(blitter, terminal.cell((p + shift) % columns, (p + shift) / columns)),
            static_cast<int>(p))
            << nameOf(blitter) << " pattern " << p;
      }
    }
    EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << nameOf(blitter);
  }
}

using CellRun = GameTest;

// Frames of a scripted run (title, start-up picture, a flight with its
// crashes) through every blitter, each frame a change from the one before,
// in a window of the picture's size and in a smaller one; one full redraw
// half way.
TEST_F(CellRun, ScriptedRunReadsBackAsEveryFrame) {
  Headless h;
  h.pushIdle(200);
  h.pushKeys("  ");
  h.pushKeys(std::string(40, 'd') + std::string(30, 'w') + std::string(60, 'a') +
             std::string(40, 's'));
  setup();
  for (int i = 0; i < 150; ++i) {
    loop();
  }
  ASSERT_EQ(gameState, 1);
  std::vector<Frame> frames(h.frames.begin() + 130, h.frames.end());

  for (CellBlitter blitter : kBlitters) {
    struct Window {
      unsigned columns, lines;
    } windows[] = {{columnsOf(blitter), linesOf(blitter)},
                   {columnsOf(blitter) - 7, linesOf(blitter) - 5}};
    for (Window window : windows) {
      CellScreen screen = screenFor(blitter);
      screen.windowColumns = static_cast<uint16_t>(window.columns);
      screen.windowLines = static_cast<uint16_t>(window.lines);
      CellDecoder terminal(blitter, window.columns, window.lines);
      std::size_t changed = 0, nothing = 0;
      for (std::size_t i = 0; i < frames.size(); ++i) {
        if (i == frames.size() / 2) {
          screen.valid = false;
        }
        std::string bytes = encode(screen, frames[i].pixels);
        terminal.feed(bytes);
        ASSERT_EQ(terminal.pixels(96, 16),
                  cutToWindow(frames[i].pixels, blitter, window.columns, window.lines))
            << nameOf(blitter) << " in " << window.columns << " x " << window.lines << ", frame "
            << i;
        ASSERT_EQ(terminal.errors, std::vector<std::string>{})
            << nameOf(blitter) << " in " << window.columns << " x " << window.lines << ", frame "
            << i;
        changed += bytes.empty() ? 0 : 1;
        nothing += bytes.empty() ? 1 : 0;
      }
      EXPECT_EQ(terminal.clears, 2) << nameOf(blitter);  // the first frame and the redraw
      EXPECT_GT(changed, 100u);
      EXPECT_GT(nothing, 0u);  // frames that repeat the last write nothing
    }
  }
}

// Every frame that writes starts with the colours when asked, and a redraw
// with the clear; the unchanged frame writes nothing at all.
TEST(CellFrames, ColoursAndClearStartTheFrame) {
  struct Case {
    bool colour;
    const char* first;   // the full redraw's start
    const char* change;  // one cell changed: (3, 2) of the quadrants, upper left
  } cases[] = {
      {true, "\033[38;5;231;48;5;16m\033[H\033[2J ", "\033[38;5;231;48;5;16m\033[3;4H\xE2\x96\x98"},
      {false, "\033[H\033[2J ", "\033[3;4H\xE2\x96\x98"},
  };
  for (const Case& c : cases) {
    CellScreen screen = screenFor(CellBlitter::quadrant, c.colour);
    Pixels pixels(1536, 0);
    std::string first = encode(screen, pixels);
    EXPECT_EQ(first.substr(0, std::string(c.first).size()), c.first);
    EXPECT_TRUE(screen.valid);
    EXPECT_EQ(encode(screen, pixels), "");
    paintCell(pixels, CellBlitter::quadrant, 3, 2, 1);
    EXPECT_EQ(encode(screen, pixels), c.change);
  }
}

// Changes on one line: a short gap of unchanged cells is rewritten, a long
// one jumped over; the next line always starts with a move.
TEST(CellFrames, ChangedCellsAreReachedTheCheapestWay) {
  const std::string upper = "\xE2\x96\x80", lower = "\xE2\x96\x84";
  CellScreen screen = screenFor(CellBlitter::half, false);
  Pixels pixels(1536, 0);
  setPixel(pixels, 11, 0);  // unchanged from here on
  encode(screen, pixels);
  setPixel(pixels, 10, 0);
  setPixel(pixels, 12, 1);
  setPixel(pixels, 40, 0);
  setPixel(pixels, 0, 2);
  setPixel(pixels, 127, 95);
  EXPECT_EQ(encode(screen, pixels), "\033[1;11H" + upper + upper + lower + "\033[1;41H" + upper +
                                        "\033[2H" + upper + "\033[48;128H" + lower);
}

// Where a move and a rewrite of the unchanged cells cost about the same,
// exactly: a move "ESC [ line ; column H" is 6 bytes on line 1 up to column
// 9 and one more for each further digit, a half block 3 bytes, a space 1;
// the rewrite wins a tie. The pictures are 24 pixels wide, pixel rows from
// the given cell line on ('#' lit), and each frame is the change from
// `before` to `after`.
TEST(CellFrames, MovesAndRewritesCostWhatTheirBytesCost) {
  const std::string u = "\xE2\x96\x80";  // upper half
  struct Case {
    const char* name;
    unsigned line;
    std::vector<std::string> before, after;
    std::string bytes;
  } cases[] = {
      {"a gap of 1 (3 bytes) before column 6 (move: 6)",
       0,
       {"....#...................", "........................"},
       {"...###..................", "........................"},
       "\033[1;4H" + u + u + u},
      {"a gap of 2 (6 bytes) before column 7 (move: 6)",
       0,
       {"....##..................", "........................"},
       {"...####.................", "........................"},
       "\033[1;4H" + u + u + u + u},
      {"a gap of 3 (9 bytes) before column 8 (move: 6)",
       0,
       {"....###.................", "........................"},
       {"...#####................", "........................"},
       "\033[1;4H" + u + "\033[1;8H" + u},
      {"a gap of 2 and a space (7 bytes) before column 8 (move: 6)",
       0,
       {"....##..................", "........................"},
       {"...###.#................", "........................"},
       "\033[1;4H" + u + "\033[1;8H" + u},
      {"a gap of 1 (3 bytes) before column 13 (move: 7)",
       0,
       {"...........#............", "........................"},
       {"..........###...........", "........................"},
       "\033[1;11H" + u + u + u},
      {"a gap of 2 (6 bytes) before column 14 (move: 7)",
       0,
       {"...........##...........", "........................"},
       {"..........####..........", "........................"},
       "\033[1;11H" + u + u + u + u},
      {"a gap of 3 (9 bytes) before column 15 (move: 7)",
       0,
       {"...........###..........", "........................"},
       {"..........#####.........", "........................"},
       "\033[1;11H" + u + "\033[1;15H" + u},
      {"a gap of 2 and a space (7 bytes) before column 15 (move: 7)",
       0,
       {"...........##...........", "........................"},
       {"..........###.#.........", "........................"},
       "\033[1;11H" + u + u + u + " " + u},
      {"a gap of 2 and 2 spaces (8 bytes) before column 16 on line 10 (move: 8)",
       9,
       {"...........##...........", "........................"},
       {"..........###..#........", "........................"},
       "\033[10;11H" + u + u + u + "  " + u},
      {"a gap of 2 and 3 spaces (9 bytes) before column 17 on line 10 (move: 8)",
       9,
       {"...........##...........", "........................"},
       {"..........###...#.......", "........................"},
       "\033[10;11H" + u + "\033[10;17H" + u},
      {"a gap of a space from column 1 (its move has no column)",
       0,
       {"........................", "........................"},
       {"#.#.....................", "........................"},
       "\033[1H" + u + " " + u},
      {"a gap of 1 across the line's end",
       0,
       {".......................#", "........................", "........................",
        "........................"},
       {"......................##", "........................", "#.......................",
        "........................"},
       "\033[1;23H" + u + "\033[2H" + u},
  };
  for (const Case& c : cases) {
    auto paint = [&](const std::vector<std::string>& rows) {
      Pixels pixels(1536, 0);
      for (unsigned y = 0; y < rows.size(); ++y) {
        for (unsigned x = 0; x < rows[y].size(); ++x) {
          if (rows[y][x] == '#') {
            setPixel(pixels, x, c.line * 2 + y);
          }
        }
      }
      return pixels;
    };
    CellScreen screen = screenFor(CellBlitter::half, false);
    std::vector<char> out(cellFrameCapacity());
    Pixels before = paint(c.before), after = paint(c.after);
    encodeCells(screen, before.data(), 96, 16, 24, 96, out.data());
    std::size_t size = encodeCells(screen, after.data(), 96, 16, 24, 96, out.data());
    EXPECT_EQ(std::string(out.data(), size), c.bytes) << c.name;
  }
}

// The picture's right and bottom edges in a window that holds exactly the
// picture: the last cells are written without a wrap or a line feed.
TEST(CellFrames, AWindowOfThePicturesSizeNeverWraps) {
  for (CellBlitter blitter : kBlitters) {
    CellScreen screen = screenFor(blitter);
    CellDecoder terminal(blitter, screen.windowColumns, screen.windowLines);
    Pixels white(1536, 0xFF);
    terminal.feed(encode(screen, white));
    EXPECT_EQ(terminal.pixels(96, 16), white);
    EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << nameOf(blitter);
  }
}

// A picture whose top-left cell is away from the screen's: every frame,
// the full one and the changes, lands in its place, nothing outside it is
// written, and a window that ends before the picture does cuts it there
// without a wrap.
TEST(CellFrames, APictureAwayFromTheCornerIsDrawnInItsPlace) {
  for (CellBlitter blitter : kBlitters) {
    const CellShape shape = cellShape(blitter);
    const unsigned columns = columnsOf(blitter), lines = linesOf(blitter);
    struct Window {
      unsigned columns, lines, column, line;
    } windows[] = {{columns + 9, lines + 5, 4, 2}, {columns + 2, lines + 1, 4, 3}};
    for (Window w : windows) {
      const std::string name = std::string(nameOf(blitter)) + " at " + std::to_string(w.column) +
                               ", " + std::to_string(w.line);
      CellScreen screen = screenFor(blitter);
      screen.windowColumns = static_cast<uint16_t>(w.columns);
      screen.windowLines = static_cast<uint16_t>(w.lines);
      screen.originColumn = static_cast<uint16_t>(w.column);
      screen.originLine = static_cast<uint16_t>(w.line);
      CellDecoder terminal(blitter, w.columns, w.lines);
      const unsigned width = w.columns * shape.width, height = w.lines * shape.height;
      const unsigned rowBytes = (width + 7) / 8;
      auto inPlace = [&](const Pixels& pixels) {
        Pixels out(static_cast<std::size_t>(height) * rowBytes, 0);
        for (unsigned y = 0; y < 96; ++y) {
          for (unsigned x = 0; x < 128; ++x) {
            unsigned sx = w.column * shape.width + x, sy = w.line * shape.height + y;
            if ((pixels[y * 16 + x / 8] & (0x80 >> x % 8)) && sx < width && sy < height) {
              out[sy * rowBytes + sx / 8] |= static_cast<uint8_t>(0x80 >> sx % 8);
            }
          }
        }
        return out;
      };
      Pixels pixels(1536, 0);
      unsigned patterns = 1u << (shape.width * shape.height);
      for (unsigned p = 0; p < patterns; ++p) {
        paintCell(pixels, blitter, p % columns, p / columns, p);
      }
      terminal.feed(encode(screen, pixels));
      EXPECT_EQ(terminal.pixels(height, rowBytes), inPlace(pixels)) << name;
      // Changes: the picture's corners and a cell in the middle of a line.
      setPixel(pixels, 0, 0);
      setPixel(pixels, 127, 95);
      setPixel(pixels, 127, 0);
      setPixel(pixels, 0, 95);
      pixels[40 * 16 + 6] ^= 0xFF;
      terminal.feed(encode(screen, pixels));
      EXPECT_EQ(terminal.pixels(height, rowBytes), inPlace(pixels)) << name;
      EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << name;
      EXPECT_EQ(terminal.clears, 1) << name;
    }
  }
}

// A picture that is not a whole number of cells: the last cells are filled
// out with black.
TEST(CellFrames, PartCellsAtThePicturesEdgesAreFilledWithBlack) {
  for (CellBlitter blitter : kBlitters) {
    CellScreen screen = screenFor(blitter);
    CellDecoder terminal(blitter, screen.windowColumns, screen.windowLines);
    Pixels white(1536, 0xFF);
    std::vector<char> out(cellFrameCapacity());
    terminal.feed(
        std::string(out.data(), encodeCells(screen, white.data(), 96, 16, 125, 93, out.data())));
    Pixels want(1536, 0);
    for (unsigned y = 0; y < 93; ++y) {
      for (unsigned x = 0; x < 125; ++x) {
        setPixel(want, x, y);
      }
    }
    EXPECT_EQ(terminal.pixels(96, 16), want) << nameOf(blitter);
    EXPECT_EQ(terminal.errors, std::vector<std::string>{}) << nameOf(blitter);
  }
}

// Bytes beyond the framebuffer and a missing framebuffer read as black, as
// for the half blocks; the stride carries a wide picture into the next row.
TEST(CellFrames, BeyondTheFramebufferIsBlack) {
  uint8_t tiny[3] = {0xFF, 0x81, 0xFF};
  CellScreen screen = screenFor(CellBlitter::quadrant);
  std::vector<char> out(cellFrameCapacity());
  CellDecoder terminal(CellBlitter::quadrant, 64, 48);
  terminal.feed(std::string(out.data(), encodeCells(screen, tiny, 2, 1, 128, 96, out.data())));
  Pixels want(1536, 0);
  for (unsigned x : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15}) {  // row 0 reads bytes 0 and 1
    setPixel(want, x, 0);
  }
  for (unsigned x = 0; x < 8; ++x) {  // row 1 reads byte 1 only: byte 2 is past the end
    if (0x81 & (0x80 >> x)) {
      setPixel(want, x, 1);
    }
  }
  EXPECT_EQ(terminal.pixels(96, 16), want);
  screen.valid = false;
  terminal.feed(std::string(out.data(), encodeCells(screen, nullptr, 0, 0, 128, 96, out.data())));
  EXPECT_EQ(terminal.pixels(96, 16), Pixels(1536, 0));
}

// The half-block frame of odd sizes, built pixel by pixel from the stride rule.
TEST(EncodeFrame, OddSizesReadEachPixelByTheStride) {
  struct Case {
    uint32_t width, height;
    uint8_t rows, rowBytes;
  } cases[] = {{13, 7, 7, 2}, {61, 5, 4, 3}, {3, 3, 3, 1}, {128, 96, 96, 16}, {133, 4, 9, 16}};
  for (const Case& c : cases) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(c.rows) * c.rowBytes);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    auto lit = [&](uint32_t x, uint32_t y) {
      std::size_t index = static_cast<std::size_t>(y) * c.rowBytes + x / 8;
      return index < pixels.size() && (pixels[index] >> (7 - x % 8) & 1);
    };
    std::string want = "\033[2K\033[0;0H";
    for (uint32_t y = 0; y < c.height; y += 2) {
      for (uint32_t x = 0; x < c.width; ++x) {
        const char* glyphs[] = {" ", "\xE2\x96\x84", "\xE2\x96\x80", "\xE2\x96\x88"};
        want += glyphs[lit(x, y) * 2 + lit(x, y + 1)];
      }
      want += "\n";
    }
    std::vector<char> out(frameCapacity(c.width, c.height));
    std::size_t size =
        encodeFrame(pixels.data(), c.rows, c.rowBytes, c.width, c.height, out.data());
    EXPECT_EQ(std::string(out.data(), size), want) << c.width << " x " << c.height;
  }
}

}  // namespace
