// Sprite compositing: merge a bitmap into the active framebuffer instead of
// replacing the covered rectangle. The streams are those of TVout::bitmap (a
// width or height of 0 is read from the stream). Rows below the last wrap to
// the top. Nothing outside the framebuffer is ever read or written.
#pragma once

#include <cstdint>

// ORs the bitmap's set bits in. From 0 <= x < width, columns past the right
// edge wrap to the left edge of the same row. A negative x clips: the pixels
// left of column 0 are dropped, and so is anything past the right edge; rows
// above the top are skipped. An x at or beyond the width draws nothing.
void overlaybitmap(int16_t x,
                   int16_t y,
                   const unsigned char* bmp,
                   uint16_t i = 0,
                   uint8_t width = 0,
                   uint8_t lines = 0);

// Clears the pixels under the bitmap's set bits; wraps like overlaybitmap.
// An x at or beyond the width draws nothing.
void erasebitmap(uint8_t x,
                 uint8_t y,
                 const unsigned char* bmp,
                 uint16_t i = 0,
                 uint8_t width = 0,
                 uint8_t lines = 0);

// Draws the image through the mask: where a mask bit is 1 the pixel takes the
// image bit, where it is 0 the pixel stays. The image stream starts with its
// width and height; the mask has the same layout, its first two bytes unread.
// Clipped at the right edge; an x at or beyond the width draws nothing.
void alphabitmap(uint8_t x, uint8_t y, const unsigned char* bmp, const unsigned char* mask);
