// A tiny terminal for the cell blitters' frames: a grid of cells that takes
// cursor positioning (CSI H), erase display (CSI 2J), ignores graphic
// renditions (CSI m), shows and hides the cursor (CSI ? 25 h, l), enters and
// leaves the alternate screen (CSI ? 1049 h saves the screen and the cursor
// and clears; CSI ? 1049 l brings both back), and writes UTF-8 glyphs at the
// cursor. Anything else,
// a line feed, or a glyph past the last column (a wrap) is recorded as an
// error. The screen reads back as pixels through the blitters' glyph sets,
// written here from the Unicode charts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vt/CellEncoder.h"

class CellDecoder {
 public:
  CellDecoder(CellBlitter blitter, unsigned columns, unsigned lines);

  void feed(std::string_view bytes);

  // The screen as a framebuffer of `rows` x `rowBytes` bytes, bit 7 leftmost;
  // pixels beyond the cells are black.
  std::vector<uint8_t> pixels(unsigned rows, unsigned rowBytes) const;

  char32_t cell(unsigned column, unsigned line) const { return cells_[line * columns_ + column]; }
  unsigned cursorColumn() const { return column_; }
  unsigned cursorLine() const { return line_; }

  std::vector<std::string> errors;  // what a real terminal would have shown wrongly
  int clears = 0;                   // CSI 2J seen
  bool cursorShown = true;
  bool alternate = false;  // on the alternate screen

 private:
  void glyph(char32_t code);
  void control(std::string_view parameters, char final);
  void mode(std::string_view parameters, bool set);

  CellBlitter blitter_;
  unsigned columns_, lines_;
  unsigned line_ = 0, column_ = 0;  // the cursor; column_ == columns_ after the last column
  std::vector<char32_t> cells_;
  // The main screen while the alternate one is shown.
  std::vector<char32_t> savedCells_;
  unsigned savedLine_ = 0, savedColumn_ = 0;
};

// The pattern that a glyph shows in the blitter's set, as the Unicode charts
// define it (pixel (x, y) of a cell is bit y * width + x); -1 when the glyph
// is not in the set.
int chartPattern(CellBlitter blitter, char32_t glyph);
