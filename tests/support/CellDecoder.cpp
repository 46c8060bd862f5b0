#include "tests/support/CellDecoder.h"

#include <algorithm>
#include <map>

namespace {

using Chart = std::map<char32_t, int>;

// A cell drawn as text, rows top to bottom, '#' for a lit pixel.
int patternOf(const char* art) {
  int pattern = 0;
  for (unsigned i = 0; art[i] != '\0'; ++i) {
    if (art[i] == '#') {
      pattern |= 1 << i;
    }
  }
  return pattern;
}

// Block Elements: the halves, the full block and the quadrants, as their
// character names describe them (2 x 2 cells drawn row by row).
Chart quadrantChart() {
  const struct {
    char32_t code;
    const char* art;
  } glyphs[] = {
      {U' ', "...."},    // space
      {0x2580, "##.."},  // upper half block
      {0x2584, "..##"},  // lower half block
      {0x2588, "####"},  // full block
      {0x258C, "#.#."},  // left half block
      {0x2590, ".#.#"},  // right half block
      {0x2596, "..#."},  // quadrant lower left
      {0x2597, "...#"},  // quadrant lower right
      {0x2598, "#..."},  // quadrant upper left
      {0x2599, "#.##"},  // upper left and lower left and lower right
      {0x259A, "#..#"},  // upper left and lower right
      {0x259B, "###."},  // upper left and upper right and lower left
      {0x259C, "##.#"},  // upper left and upper right and lower right
      {0x259D, ".#.."},  // quadrant upper right
      {0x259E, ".##."},  // upper right and lower left
      {0x259F, ".###"},  // upper right and lower left and lower right
  };
  Chart chart;
  for (const auto& g : glyphs) {
    chart[g.code] = patternOf(g.art);
  }
  return chart;
}

Chart halfChart() {
  return {{U' ', 0}, {0x2580, 1}, {0x2584, 2}, {0x2588, 3}};
}

// Symbols for Legacy Computing: BLOCK SEXTANT-n... names the lit sextants,
// numbered 1 to 6 left to right, top to bottom; the characters run through the
// sets in increasing order of their sum of 2^(n - 1), skipping the four that
// Block Elements already has.
Chart sextantChart() {
  Chart chart = {{U' ', 0}, {0x258C, 1 | 4 | 16}, {0x2590, 2 | 8 | 32}, {0x2588, 63}};
  char32_t code = 0x1FB00;
  for (int set = 1; set < 63; ++set) {
    if (set != (1 | 4 | 16) && set != (2 | 8 | 32)) {
      chart[code++] = set;
    }
  }
  return chart;
}

// Braille Patterns: dot n lit is bit n - 1 of the offset from U+2800.
Chart brailleChart() {
  const struct {
    unsigned x, y;
  } dots[8] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {0, 3}, {1, 3}};
  Chart chart;
  for (unsigned offset = 0; offset < 256; ++offset) {
    int pattern = 0;
    for (unsigned n = 0; n < 8; ++n) {
      if (offset >> n & 1) {
        pattern |= 1 << (dots[n].y * 2 + dots[n].x);
      }
    }
    chart[0x2800 + offset] = pattern;
  }
  chart[U' '] = 0;  // the erased screen
  return chart;
}

const Chart& chartOf(CellBlitter blitter) {
  static const Chart charts[4] = {halfChart(), quadrantChart(), sextantChart(), brailleChart()};
  return charts[static_cast<unsigned>(blitter)];
}

}  // namespace

int chartPattern(CellBlitter blitter, char32_t glyph) {
  const Chart& chart = chartOf(blitter);
  auto found = chart.find(glyph);
  return found == chart.end() ? -1 : found->second;
}

CellDecoder::CellDecoder(CellBlitter blitter, unsigned columns, unsigned lines)
    : blitter_(blitter), columns_(columns), lines_(lines), cells_(columns * lines, U' ') {}

void CellDecoder::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\033') {
      if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
        errors.push_back("escape without [");
        return;
      }
      bool isPrivate = i + 2 < bytes.size() && bytes[i + 2] == '?';
      std::size_t end = i + (isPrivate ? 3 : 2);
      while (end < bytes.size() &&
             (bytes[end] == ';' || (bytes[end] >= '0' && bytes[end] <= '9'))) {
        ++end;
      }
      if (end >= bytes.size()) {
        errors.push_back("unfinished control sequence");
        return;
      }
      std::size_t from = i + (isPrivate ? 3 : 2);
      if (isPrivate && (bytes[end] == 'h' || bytes[end] == 'l')) {
        mode(bytes.substr(from, end - from), bytes[end] == 'h');
      } else if (isPrivate) {
        errors.push_back(std::string("private control sequence ending ") + bytes[end]);
      } else {
        control(bytes.substr(from, end - from), bytes[end]);
      }
      i = end + 1;
    } else if (b < 0x20 || b == 0x7F) {
      errors.push_back(b == '\n' ? "line feed" : "control byte " + std::to_string(b));
      ++i;
    } else {
      std::size_t length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
      if (length == 0 || i + length > bytes.size()) {
        errors.push_back("bad UTF-8 at byte " + std::to_string(i));
        return;
      }
      char32_t code = length == 1 ? b : b & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) {
        unsigned char c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) {
          errors.push_back("bad UTF-8 at byte " + std::to_string(i + k));
          return;
        }
        code = code << 6 | (c & 0x3F);
      }
      glyph(code);
      i += length;
    }
  }
}

void CellDecoder::glyph(char32_t code) {
  if (chartPattern(blitter_, code) < 0) {
    errors.push_back("glyph U+" + std::to_string(static_cast<unsigned>(code)) + " not in the set");
  }
  if (column_ >= columns_ || line_ >= lines_) {
    errors.push_back("wrap after line " + std::to_string(line_ + 1));
    return;
  }
  cells_[line_ * columns_ + column_] = code;
  ++column_;
}

void CellDecoder::control(std::string_view parameters, char final) {
  std::vector<unsigned> numbers;
  std::size_t from = 0;
  while (!parameters.empty() && from <= parameters.size()) {
    std::size_t to = parameters.find(';', from);
    if (to == std::string_view::npos) {
      to = parameters.size();
    }
    unsigned n = 0;
    for (std::size_t k = from; k < to; ++k) {
      n = n * 10 + static_cast<unsigned>(parameters[k] - '0');
    }
    numbers.push_back(n);
    from = to + 1;
  }
  auto number = [&](std::size_t k) {
    return k < numbers.size() && numbers[k] > 0 ? numbers[k] : 1;
  };
  switch (final) {
    case 'H':
      if (numbers.size() > 2 || number(0) > lines_ || number(1) > columns_) {
        errors.push_back("cursor move out of the window: " + std::string(parameters));
        return;
      }
      line_ = number(0) - 1;
      column_ = number(1) - 1;
      return;
    case 'J':
      if (parameters != "2") {
        errors.push_back("erase other than 2J");
        return;
      }
      std::fill(cells_.begin(), cells_.end(), U' ');
      ++clears;
      return;
    case 'm':
      return;
    default:
      errors.push_back(std::string("control sequence ending ") + final);
  }
}

void CellDecoder::mode(std::string_view parameters, bool set) {
  if (parameters == "25") {
    cursorShown = set;
  } else if (parameters == "1049") {
    // As xterm does: entering twice, or leaving the main screen, changes nothing.
    if (set && !alternate) {
      savedCells_ = cells_;
      savedLine_ = line_;
      savedColumn_ = column_;
      std::fill(cells_.begin(), cells_.end(), U' ');
      alternate = true;
    } else if (!set && alternate) {
      cells_ = savedCells_;
      line_ = savedLine_;
      column_ = savedColumn_;
      alternate = false;
    }
  } else {
    errors.push_back("mode " + std::string(parameters));
  }
}

std::vector<uint8_t> CellDecoder::pixels(unsigned rows, unsigned rowBytes) const {
  const CellShape shape = cellShape(blitter_);
  std::vector<uint8_t> out(static_cast<std::size_t>(rows) * rowBytes, 0);
  for (unsigned line = 0; line < lines_; ++line) {
    for (unsigned column = 0; column < columns_; ++column) {
      int pattern = std::max(chartPattern(blitter_, cell(column, line)), 0);
      for (unsigned y = 0; y < shape.height; ++y) {
        for (unsigned x = 0; x < shape.width; ++x) {
          unsigned px = column * shape.width + x, py = line * shape.height + y;
          if ((pattern >> (y * shape.width + x) & 1) && px < rowBytes * 8 && py < rows) {
            out[py * rowBytes + px / 8] |= static_cast<uint8_t>(0x80 >> px % 8);
          }
        }
      }
    }
  }
  return out;
}
