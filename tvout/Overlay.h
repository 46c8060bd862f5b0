// Sprite compositing: merge a bitmap into the active framebuffer instead of
// replacing the covered rectangle. Rows below the last wrap to the top.
#pragma once

#include <cstdint>

// ORs the bitmap's set bits in; columns past the right edge wrap within the row.
void overlaybitmap(int16_t x,
                   int16_t y,
                   const unsigned char* bmp,
                   uint16_t i = 0,
                   uint8_t width = 0,
                   uint8_t lines = 0);

// Clears the pixels under the bitmap's set bits; wraps like overlaybitmap.
void erasebitmap(uint8_t x,
                 uint8_t y,
                 const unsigned char* bmp,
                 uint16_t i = 0,
                 uint8_t width = 0,
                 uint8_t lines = 0);

// Draws the image through the mask: where a mask bit is 1 the pixel takes the
// image bit, where it is 0 the pixel stays. Clipped at the right edge.
void alphabitmap(uint8_t x, uint8_t y, const unsigned char* bmp, const unsigned char* mask);
