#include "vt/CellEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "vt/Decimal.h"

namespace {

// One glyph's UTF-8 bytes, padded so that it is always copied as 4 (the
// frame's capacity leaves room for the padding after the last).
struct Glyph {
  char bytes[7];
  uint8_t length;
};

constexpr Glyph utf8(char32_t code) {
  Glyph g{};
  if (code < 0x80) {
    g.bytes[0] = static_cast<char>(code);
    g.length = 1;
  } else if (code < 0x10000) {
    g.bytes[0] = static_cast<char>(0xE0 | code >> 12);
    g.bytes[1] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (code & 0x3F));
    g.length = 3;
  } else {
    g.bytes[0] = static_cast<char>(0xF0 | code >> 18);
    g.bytes[1] = static_cast<char>(0x80 | (code >> 12 & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (code >> 6 & 0x3F));
    g.bytes[3] = static_cast<char>(0x80 | (code & 0x3F));
    g.length = 4;
  }
  return g;
}

constexpr char32_t kUpperHalf = 0x2580, kLowerHalf = 0x2584, kFull = 0x2588, kLeftHalf = 0x258C,
                   kRightHalf = 0x2590;

// The glyph of each cell pattern (bit y * width + x for pixel (x, y)).
constexpr char32_t halfCode(unsigned p) {
  constexpr char32_t codes[4] = {U' ', kUpperHalf, kLowerHalf, kFull};
  return codes[p & 3];
}

// Bits: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
constexpr char32_t quadrantCode(unsigned p) {
  constexpr char32_t codes[16] = {
      U' ',   0x2598, 0x259D,     kUpperHalf, 0x2596,     kLeftHalf, 0x259E, 0x259B,
      0x2597, 0x259A, kRightHalf, 0x259C,     kLowerHalf, 0x2599,    0x259F, kFull,
  };
  return codes[p & 15];
}

// Sextant n (1 to 6, left to right, top to bottom) is bit n - 1, so the
// pattern is the character's own numbering; U+1FB00 counts the patterns from
// 1 upwards, leaving out the two columns (21, 42) that the halves already show.
constexpr char32_t sextantCode(unsigned p) {
  p &= 63;
  if (p == 0) {
    return U' ';
  }
  if (p == 63) {
    return kFull;
  }
  if (p == 21) {
    return kLeftHalf;
  }
  if (p == 42) {
    return kRightHalf;
  }
  return 0x1FB00 + p - 1 - (p > 21 ? 1 : 0) - (p > 42 ? 1 : 0);
}

// Braille dot n is bit n - 1 of the offset from U+2800: dots 1, 2, 3 down the
// left column, 4, 5, 6 down the right, then 7 and 8 on the bottom row.
// No dots at all is a space, as in the other sets: one byte, and what an
// erased screen shows.
constexpr char32_t brailleCode(unsigned p) {
  if ((p & 0xFF) == 0) {
    return U' ';
  }
  constexpr uint8_t dotBit[8] = {0, 3, 1, 4, 2, 5, 6, 7};  // by pixel bit y * 2 + x
  unsigned offset = 0;
  for (unsigned i = 0; i < 8; ++i) {
    offset |= (p >> i & 1u) << dotBit[i];
  }
  return 0x2800 + offset;
}

template <char32_t (*code)(unsigned)>
constexpr std::array<Glyph, 256> glyphTable() {
  std::array<Glyph, 256> table{};
  for (unsigned p = 0; p < 256; ++p) {
    table[p] = utf8(code(p));
  }
  return table;
}

constexpr std::array<Glyph, 256> kGlyphs[4] = {
    glyphTable<halfCode>(),
    glyphTable<quadrantCode>(),
    glyphTable<sextantCode>(),
    glyphTable<brailleCode>(),
};

// A framebuffer byte spread into its cells, cell k of the byte in bits
// 8k..8k+7 (its lane): one pixel a cell, or two (left in bit 0). A cell row y
// is then the spread shifted by y * width, so the rows of one byte column
// OR together into all of its cells' patterns at once.
constexpr std::array<uint64_t, 256> spreadOnes() {
  std::array<uint64_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    for (unsigned k = 0; k < 8; ++k) {
      table[v] |= static_cast<uint64_t>(v >> (7 - k) & 1u) << (8 * k);
    }
  }
  return table;
}

constexpr std::array<uint64_t, 256> spreadPairs() {
  std::array<uint64_t, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    for (unsigned k = 0; k < 4; ++k) {
      uint64_t pair = (v >> (7 - 2 * k) & 1u) | (v >> (6 - 2 * k) & 1u) << 1;
      table[v] |= pair << (8 * k);
    }
  }
  return table;
}

constexpr std::array<uint64_t, 256> kSpreadOnes = spreadOnes();
constexpr std::array<uint64_t, 256> kSpreadPairs = spreadPairs();

constexpr char kColours[] = "\033[38;5;231;48;5;16m";
constexpr char kClear[] = "\033[H\033[2J";
constexpr unsigned kMaxColumns = 128, kMaxLines = 48;

char* put(char* p, const char* text, std::size_t length) {
  std::memcpy(p, text, length);
  return p + length;
}

unsigned digits(unsigned n) {
  return n >= 10000 ? 5 : n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
}

// Cursor to (line, column), both from 0; column 0 goes without its number.
char* moveTo(char* p, unsigned line, unsigned column) {
  *p++ = '\033';
  *p++ = '[';
  p = putDecimal(p, line + 1);
  if (column > 0) {
    *p++ = ';';
    p = putDecimal(p, column + 1);
  }
  *p++ = 'H';
  return p;
}

unsigned moveCost(unsigned line, unsigned column) {
  return 3 + digits(line + 1) + (column > 0 ? 1 + digits(column + 1) : 0);
}

char* putGlyph(char* p, const Glyph& g) {
  std::memcpy(p, g.bytes, 4);
  return p + g.length;
}

// `count` (up to 8) blank cells, copied as 8 spaces.
char* putBlanks(char* p, unsigned count) {
  std::memcpy(p, "        ", 8);
  return p + count;
}

// The cells of byte column `b` of a line from its `H` pixel rows: cell k of
// the byte in bits 8k..8k+7.
template <unsigned W, unsigned H>
[[gnu::always_inline]] inline uint64_t lanesOf(const uint8_t* const* rows, unsigned b) {
  const uint64_t* spread = W == 1 ? kSpreadOnes.data() : kSpreadPairs.data();
  // Spelt out row by row: a loop here is not always unrolled.
  return [&]<unsigned... y>(std::integer_sequence<unsigned, y...>) {
    return ((spread[rows[y][b]] << (y * W)) | ...);
  }
  (std::make_integer_sequence<unsigned, H>{});
}

template <unsigned W, unsigned H>
unsigned cellAt(const uint8_t* const* rows, unsigned column) {
  return lanesOf<W, H>(rows, column / (8 / W)) >> (8 * (column % (8 / W))) & 0xFF;
}

// Two sextant cells at once (left in the low six bits), copied as 8 bytes.
struct alignas(16) GlyphPair {
  char bytes[8];
  uint8_t length;
};

constexpr std::array<GlyphPair, 4096> sextantPairs() {
  std::array<GlyphPair, 4096> table{};
  for (unsigned index = 0; index < 4096; ++index) {
    GlyphPair& pair = table[index];
    for (unsigned cell : {index & 63, index >> 6}) {
      Glyph g = utf8(sextantCode(cell));
      for (unsigned i = 0; i < g.length; ++i) {
        pair.bytes[pair.length++] = g.bytes[i];
      }
    }
  }
  return table;
}

constexpr std::array<GlyphPair, 4096> kSextantPairs = sextantPairs();

char* putPair(char* p, const GlyphPair& pair) {
  std::memcpy(p, pair.bytes, sizeof pair.bytes);
  return p + pair.length;
}

// The first `columns` cells of a line, a byte column at a time.
template <unsigned W, unsigned H>
char* putLine(char* p, const Glyph* glyphs, const uint8_t* const* lineRows, unsigned columns) {
  constexpr unsigned perByte = 8 / W;
  const uint8_t* rows[H];  // locals, so that the glyph stores cannot be taken to change them
  std::copy_n(lineRows, H, rows);
  unsigned b = 0;
  for (; (b + 1) * perByte <= columns; ++b) {
    uint64_t lanes = lanesOf<W, H>(rows, b);
    if (lanes == 0) {  // the common black: spaces, all at once
      p = putBlanks(p, perByte);
      continue;
    }
    if constexpr (H == 3) {
      p = putPair(p, kSextantPairs[(lanes & 63) | (lanes >> 8 & 63) << 6]);
      p = putPair(p, kSextantPairs[(lanes >> 16 & 63) | (lanes >> 24 & 63) << 6]);
    } else {
      for (unsigned k = 0; k < perByte; ++k) {
        p = putGlyph(p, glyphs[lanes >> (8 * k) & 0xFF]);
      }
    }
  }
  for (unsigned column = b * perByte; column < columns; ++column) {
    p = putGlyph(p, glyphs[cellAt<W, H>(rows, column)]);
  }
  return p;
}

// The cells of a line that differ between the rows shown (`old`) and the new
// ones, each reached by a cursor move or, where cheaper, by rewriting the
// unchanged cells since the last one written. `line` is the screen's line,
// `left` the screen column of the picture's first cell.
template <unsigned W, unsigned H>
char* putChanges(char* p,
                 const Glyph* glyphs,
                 const uint8_t* const* newRows,
                 const uint8_t* const* oldRows,
                 unsigned columns,
                 unsigned line,
                 unsigned left) {
  constexpr unsigned perByte = 8 / W;
  // Locals, so that the glyph stores cannot be taken to change them.
  const uint8_t* rows[H];
  const uint8_t* old[H];
  std::copy_n(newRows, H, rows);
  std::copy_n(oldRows, H, old);
  unsigned cursor = ~0u;  // the column the cursor is at, if on this line
  for (unsigned b = 0; b * perByte < columns; ++b) {
    unsigned differ = 0;
    for (unsigned y = 0; y < H; ++y) {
      differ |= rows[y][b] ^ old[y][b];
    }
    if (differ == 0) {
      continue;
    }
    const uint64_t lanes = lanesOf<W, H>(rows, b);
    for (uint64_t changed = lanes ^ lanesOf<W, H>(old, b); changed != 0;) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(changed)) / 8;
      const unsigned column = b * perByte + k;
      if (column >= columns) {
        break;
      }
      changed &= ~(uint64_t{0xFF} << (8 * k));
      if (cursor != column) {
        unsigned move = moveCost(line, left + column), gap = 0;
        if (cursor < column) {
          for (unsigned c = cursor; c < column && gap <= move; ++c) {
            gap += glyphs[cellAt<W, H>(rows, c)].length;
          }
        }
        if (cursor < column && gap <= move) {
          for (unsigned c = cursor; c < column; ++c) {
            p = putGlyph(p, glyphs[cellAt<W, H>(rows, c)]);
          }
        } else {
          p = moveTo(p, line, left + column);
        }
      }
      p = putGlyph(p, glyphs[lanes >> (8 * k) & 0xFF]);
      cursor = column + 1;
    }
  }
  return p;
}

using LineFunction = char* (*)(char*, const Glyph*, const uint8_t* const*, unsigned);
using ChangesFunction = char* (*)(char*,
                                  const Glyph*,
                                  const uint8_t* const*,
                                  const uint8_t* const*,
                                  unsigned,
                                  unsigned,
                                  unsigned);
constexpr ChangesFunction kChanges[4] = {putChanges<1, 2>, putChanges<2, 2>, putChanges<2, 3>,
                                         putChanges<2, 4>};

// Four pixel columns of a two-row cell line at once: the glyphs of a top and
// a bottom nibble (leftmost pixel in the nibble's high bit), four half-block
// cells or two quadrants, copied as 12 bytes.
struct alignas(16) NibbleRun {
  char bytes[12];
  uint8_t length;
};

template <unsigned W, char32_t (*code)(unsigned)>
constexpr std::array<NibbleRun, 256> nibbleRuns() {
  std::array<NibbleRun, 256> table{};
  for (unsigned index = 0; index < 256; ++index) {
    const unsigned rows[2] = {index >> 4, index & 15};
    NibbleRun& run = table[index];
    for (unsigned cell = 0; cell < 4 / W; ++cell) {
      unsigned pattern = 0;
      for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < W; ++x) {
          pattern |= (rows[y] >> (3 - cell * W - x) & 1u) << (y * W + x);
        }
      }
      Glyph g = utf8(code(pattern));
      for (unsigned i = 0; i < g.length; ++i) {
        run.bytes[run.length++] = g.bytes[i];
      }
    }
  }
  return table;
}

constexpr std::array<NibbleRun, 256> kHalfRuns = nibbleRuns<1, halfCode>();
constexpr std::array<NibbleRun, 256> kQuadrantRuns = nibbleRuns<2, quadrantCode>();

char* putRun(char* p, const NibbleRun& run) {
  std::memcpy(p, run.bytes, sizeof run.bytes);
  return p + run.length;
}

// The first `columns` cells of a line of a two-row blitter: whole bytes
// through the runs, the rest glyph by glyph.
template <unsigned W>
char* putRuns(char* p, const Glyph* glyphs, const uint8_t* const* rows, unsigned columns) {
  const NibbleRun* runs = W == 1 ? kHalfRuns.data() : kQuadrantRuns.data();
  constexpr unsigned perByte = 8 / W;
  // Locals, so that the glyph stores cannot be taken to change them.
  const uint8_t* const topRow = rows[0];
  const uint8_t* const bottomRow = rows[1];
  unsigned b = 0;
  for (; (b + 1) * perByte <= columns; ++b) {
    unsigned top = topRow[b], bottom = bottomRow[b];
    if ((top | bottom) == 0) {
      p = putBlanks(p, perByte);
      continue;
    }
    p = putRun(p, runs[(top & 0xF0) | bottom >> 4]);
    p = putRun(p, runs[(top & 0x0F) << 4 | (bottom & 0x0F)]);
  }
  for (unsigned column = b * perByte; column < columns; ++column) {
    p = putGlyph(p, glyphs[cellAt<W, 2>(rows, column)]);
  }
  return p;
}

constexpr LineFunction kFullLines[4] = {putRuns<1>, putRuns<2>, putLine<2, 3>, putLine<2, 4>};

// Whether the first `count` bytes of two rows differ, eight at a time.
bool rowsDiffer(const uint8_t* a, const uint8_t* b, unsigned count) {
  unsigned i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      return true;
    }
  }
  for (; i < count; ++i) {
    if (a[i] != b[i]) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::size_t cellFrameCapacity() {
  // Colours, clear, a move to each line (at most "ESC[65535;65535H"), every
  // cell in its longest glyph (half blocks: 3 bytes for each of 128 x 48
  // cells is the most), and room for the last copy's padding.
  return (sizeof kColours - 1) + (sizeof kClear - 1) + kMaxLines * 14 +
         kMaxColumns * kMaxLines * 3 + 16;
}

std::size_t encodeCells(CellScreen& screen,
                        const uint8_t* pixels,
                        uint8_t rows,
                        uint8_t rowBytes,
                        uint32_t width,
                        uint32_t height,
                        char* out) {
  const CellShape shape = cellShape(screen.blitter);
  width = std::min<uint32_t>(width, kMaxColumns);
  height = std::min<uint32_t>(height, kMaxLines * 2);
  const unsigned columns = (width + shape.width - 1) / shape.width;
  const unsigned lines = (height + shape.height - 1) / shape.height;
  const unsigned left = std::min<unsigned>(screen.originColumn, screen.windowColumns);
  const unsigned top = std::min<unsigned>(screen.originLine, screen.windowLines);
  const unsigned drawColumns = std::min<unsigned>(columns, screen.windowColumns - left);
  const unsigned drawLines = columns == 0 ? 0 : std::min<unsigned>(lines, screen.windowLines - top);
  const unsigned byteColumns = (width + 7) / 8;
  const uint8_t lastMask = static_cast<uint8_t>(0xFF00u >> (width % 8 == 0 ? 8 : width % 8));
  const std::size_t end = static_cast<std::size_t>(rows) * rowBytes;
  const unsigned blitter = static_cast<unsigned>(screen.blitter);
  const Glyph* glyphs = kGlyphs[blitter].data();
  const bool redraw = !screen.valid;

  char* p = out;
  if (screen.colour) {
    p = put(p, kColours, sizeof kColours - 1);
  }
  char* const start = p;
  if (redraw) {
    p = put(p, kClear, sizeof kClear - 1);
  }

  // `shown` keeps the picture's pixel rows as shown, 16 bytes a row, cut to
  // the picture: a line of cells whose rows are unchanged is passed over
  // without working out its cells. Whole bytes inside the framebuffer are
  // read where they are; the rest (past its end, past the picture's edges)
  // through a cut copy.
  const bool wholeBytes = width % 8 == 0 && pixels != nullptr;
  uint8_t cutRows[4][16];
  const uint8_t* newRows[4];
  const uint8_t* oldRows[4];
  for (unsigned line = 0; line < drawLines; ++line) {
    bool differ = redraw;
    for (unsigned y = 0; y < shape.height; ++y) {
      uint32_t py = line * shape.height + y;
      std::size_t base = static_cast<std::size_t>(py) * rowBytes;
      if (wholeBytes && py < height && base + byteColumns <= end) {
        newRows[y] = pixels + base;
      } else {
        for (unsigned b = 0; b < byteColumns; ++b) {
          bool inside = pixels != nullptr && py < height && base + b < end;
          cutRows[y][b] = inside ? pixels[base + b] : 0;
        }
        cutRows[y][byteColumns - 1] &= lastMask;
        newRows[y] = cutRows[y];
      }
      oldRows[y] = screen.shown + py * 16;
      differ = differ || rowsDiffer(newRows[y], oldRows[y], byteColumns);
    }
    if (!differ) {
      continue;
    }
    if (redraw) {
      if (top + line > 0 || left > 0) {
        p = moveTo(p, top + line, left);
      }
      p = kFullLines[blitter](p, glyphs, newRows, drawColumns);
    } else {
      p = kChanges[blitter](p, glyphs, newRows, oldRows, drawColumns, top + line, left);
    }
    for (unsigned y = 0; y < shape.height; ++y) {
      std::memcpy(screen.shown + (line * shape.height + y) * 16, newRows[y], byteColumns);
    }
  }
  screen.valid = true;
  if (p == start) {
    return 0;
  }
  return static_cast<std::size_t>(p - out);
}

std::size_t encodeFrame(const uint8_t* pixels,
                        uint8_t rows,
                        uint8_t rowBytes,
                        uint32_t width,
                        uint32_t height,
                        char* out) {
  static constexpr char kFrameStart[] = "\033[2K\033[0;0H";
  const std::size_t end = pixels == nullptr ? 0 : static_cast<std::size_t>(rows) * rowBytes;
  auto byteAt = [&](std::size_t index) -> unsigned { return index < end ? pixels[index] : 0; };
  const Glyph* glyphs = kGlyphs[static_cast<unsigned>(CellBlitter::half)].data();
  char* p = put(out, kFrameStart, sizeof kFrameStart - 1);
  // Every byte column is read with the row stride, wherever the picture's
  // width takes it; a run copies 12 bytes, which the frame's capacity always
  // leaves room for: four glyphs and the line's end are still to come.
  for (uint32_t i = 0; i < height; i += 2) {
    const std::size_t top = static_cast<std::size_t>(i) * rowBytes, bottom = top + rowBytes;
    uint32_t j = 0;
    for (std::size_t b = 0; j + 8 <= width; j += 8, ++b) {
      unsigned t = byteAt(top + b), u = byteAt(bottom + b);
      p = putRun(p, kHalfRuns[(t & 0xF0) | u >> 4]);
      p = putRun(p, kHalfRuns[(t & 0x0F) << 4 | (u & 0x0F)]);
    }
    if (j < width) {
      unsigned t = byteAt(top + j / 8), u = byteAt(bottom + j / 8);
      for (unsigned k = 0; j < width; ++j, ++k) {
        const Glyph& g = glyphs[(t >> (7 - k) & 1u) | (u >> (7 - k) & 1u) << 1];
        p = put(p, g.bytes, g.length);
      }
    }
    *p++ = '\n';
  }
  return static_cast<std::size_t>(p - out);
}
