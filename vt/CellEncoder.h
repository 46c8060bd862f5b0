// Frames in character cells other than the default half blocks: each cell
// shows a small block of pixels as one glyph of a Unicode block set. A pure
// function of the framebuffer and of what the terminal shows already, so a
// frame writes only the cells that changed.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CellBlitter : uint8_t {
  half,      // 1 x 2 pixels: space, U+2580 upper half, U+2584 lower half, U+2588 full
  quadrant,  // 2 x 2: U+2596..U+259F and the halves
  sextant,   // 2 x 3: U+1FB00..U+1FB3B, with the halves for the column patterns
  braille,   // 2 x 4: U+2801..U+28FF, and a space for no dots
};

struct CellShape {
  uint8_t width, height;  // pixels per cell
};

constexpr CellShape cellShape(CellBlitter blitter) {
  switch (blitter) {
    case CellBlitter::half:
      return {1, 2};
    case CellBlitter::quadrant:
      return {2, 2};
    case CellBlitter::sextant:
      return {2, 3};
    case CellBlitter::braille:
      return {2, 4};
  }
  return {1, 2};
}

// What the terminal shows now. Changing the blitter, the window or `colour`
// needs `valid = false`: the cells on screen are then no longer what `shown`
// says.
struct CellScreen {
  CellBlitter blitter = CellBlitter::half;
  uint16_t windowColumns = 0,
           windowLines = 0;  // the window in cells; cells beyond it are never drawn
  // The screen cell of the picture's top-left cell, from 0: a window larger
  // than the picture holds it in its middle.
  uint16_t originColumn = 0, originLine = 0;
  bool colour =
      true;  // lit pixels white (256-colour 231) on black (16); false: the theme's own colours
  bool valid =
      false;  // false: the next frame clears the screen and draws every cell; then set true
  // The pixels that the cells show: the picture's rows, row y at y * 16, bit 7
  // leftmost, cut to the picture (rows of the lines beyond the window are
  // left as they were).
  uint8_t shown[48 * 128];
};

// Enough for any frame of a picture up to 128 x 96 in any cell blitter.
std::size_t cellFrameCapacity();

// Writes into `out` (cellFrameCapacity() bytes) the frame that brings the
// terminal from `screen` to the picture of width x height pixels (at most
// 128 x 96) and updates `screen`. Returns the bytes written; 0 when nothing
// changed. The picture is read as encodeFrame reads it: pixel (x, y) is bit
// 7 - x % 8 of byte y * rowBytes + x / 8, and a byte at or beyond
// rows * rowBytes (or no framebuffer at all) reads as black.
std::size_t encodeCells(CellScreen& screen,
                        const uint8_t* pixels,
                        uint8_t rows,
                        uint8_t rowBytes,
                        uint32_t width,
                        uint32_t height,
                        char* out);

// The classic frame, a pure function of the framebuffer. Each text line shows two
// pixel rows as half blocks; a byte outside the framebuffer (or no framebuffer
// at all) reads as black.
constexpr std::size_t frameCapacity(uint32_t width, uint32_t height) {
  return 10 + ((height + 1) / 2) * (width * 3 + 1);  // an odd last row gets a line of its own
}
std::size_t encodeFrame(const uint8_t* pixels,
                        uint8_t rows,
                        uint8_t rowBytes,
                        uint32_t width,
                        uint32_t height,
                        char* out);
