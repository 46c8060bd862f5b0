#include "tvout/Overlay.h"

#include "tvout/TVout.h"

// A bitmap row lands on W + 1 destination bytes: byte j receives the low bits
// of stream byte j - 1 and the high bits of stream byte j, both aligned to the
// pixel offset xs within a byte. Each destination byte is read and written
// once.
//
// Where the row starts on a real column (0 <= x < width), overlaybitmap and
// erasebitmap wrap bytes within the row. From any other x the picture is
// clipped instead: only pixels that land on real columns of that row are
// drawn, so an x at or beyond the width draws nothing, and a negative x draws
// the picture's right part from column 0 on.

namespace {

bool haveFramebuffer() {
  return display.pixels != nullptr && display.rows != 0 && display.row_bytes != 0;
}

// Bytes a row takes in the stream, and bytes it spans when drawn: a width of
// 0 counts as 8 for a drawn row but a skipped row passes over nothing.
int streamBytes(uint8_t width) {
  return width / 8 + (width % 8 != 0 ? 1 : 0);
}
int drawnBytes(uint8_t width) {
  return width == 0 ? 1 : streamBytes(width);
}
int lastPixels(uint8_t width) {
  return width % 8 == 0 ? 8 : width % 8;
}

// The sizes passed as 0 come from the stream, width first.
void readSizes(const unsigned char* bmp, uint16_t& i, uint8_t& width, uint8_t& lines) {
  if (width == 0) {
    width = bmp[i++];
  }
  if (lines == 0) {
    lines = bmp[i++];
  }
}

// The destination byte j of a row: the two stream bytes around it aligned to
// the bit offset xs.
inline uint8_t aligned(uint8_t previous, uint8_t current, int xs) {
  return static_cast<uint8_t>(static_cast<uint8_t>(previous << (8 - xs)) | (current >> xs));
}

}  // namespace

void overlaybitmap(int16_t x,
                   int16_t y,
                   const unsigned char* bmp,
                   uint16_t i,
                   uint8_t width,
                   uint8_t lines) {
  const int rowBytes = display.row_bytes;
  if (!haveFramebuffer() || x >= rowBytes * 8) {
    return;
  }
  readSizes(bmp, i, width, lines);
  const int stride = streamBytes(width);
  const int w = drawnBytes(width);
  const bool wrap = x >= 0;
  const int xs = (x % 8 + 8) % 8;
  const int firstColumn = (x - xs) / 8;  // rounded down, also for negative x

  for (uint8_t l = 0; l < lines; ++l) {
    if (y + l < 0) {
      i = static_cast<uint16_t>(i + stride);
      continue;
    }
    uint8_t* row = display.pixels + (y + l) % display.rows * rowBytes;
    int column = firstColumn;
    uint8_t previous = 0;
    for (int j = 0; j <= w; ++j) {
      const uint8_t current = j < w ? bmp[i++] : 0;
      if (column >= 0 && column < rowBytes) {
        row[column] |= aligned(previous, current, xs);
      }
      previous = current;
      if (++column == rowBytes && wrap) {
        column = 0;
      }
    }
  }
}

void erasebitmap(uint8_t x,
                 uint8_t y,
                 const unsigned char* bmp,
                 uint16_t i,
                 uint8_t width,
                 uint8_t lines) {
  const int rowBytes = display.row_bytes;
  if (!haveFramebuffer() || x >= rowBytes * 8) {
    return;
  }
  readSizes(bmp, i, width, lines);
  const int w = drawnBytes(width);
  const int xs = x % 8;
  // The byte after the row's last stream byte only when the picture's own
  // pixels reach into it; spare bits alone never clear anything there.
  const int reach = xs + lastPixels(width) > 8 ? w : w - 1;

  for (uint8_t l = 0; l < lines; ++l) {
    uint8_t* row = display.pixels + (y + l) % display.rows * rowBytes;
    int column = x / 8;
    uint8_t previous = 0;
    for (int j = 0; j <= reach; ++j) {
      const uint8_t current = j < w ? bmp[i++] : 0;
      row[column] &= static_cast<uint8_t>(~aligned(previous, current, xs));
      previous = current;
      if (++column == rowBytes) {
        column = 0;
      }
    }
  }
}

void alphabitmap(uint8_t x, uint8_t y, const unsigned char* bmp, const unsigned char* mask) {
  const int rowBytes = display.row_bytes;
  if (!haveFramebuffer() || x >= rowBytes * 8) {
    return;
  }
  const uint8_t width = bmp[0];
  const uint8_t lines = bmp[1];
  const int w = drawnBytes(width);
  const int xs = x % 8;
  // Clipped at the right edge: the bytes of the row from x / 8 to its end.
  const int room = rowBytes - x / 8;
  const int span = w + 1 < room ? w + 1 : room;
  uint16_t i = 2;

  for (uint8_t l = 0; l < lines; ++l, i = static_cast<uint16_t>(i + w)) {
    uint8_t* out = display.pixels + (y + l) % display.rows * rowBytes + x / 8;
    uint8_t previousOn = 0, previousOff = 0;
    for (int j = 0; j < span; ++j) {
      uint8_t on = 0, off = 0;
      if (j < w) {
        const uint8_t image = bmp[static_cast<uint16_t>(i + j)];
        const uint8_t visible = mask[static_cast<uint16_t>(i + j)];
        on = image & visible;
        off = static_cast<uint8_t>(visible & ~image);
      }
      // The two halves fill disjoint bits, so setting and clearing both at
      // once is the same as merging them one after the other.
      out[j] = static_cast<uint8_t>((out[j] | aligned(previousOn, on, xs)) &
                                    ~aligned(previousOff, off, xs));
      previousOn = on;
      previousOff = off;
    }
  }
}
