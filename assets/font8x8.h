// Bold font: 8 x 8 cells, codes 0 to 127; letters sit in rows 1-7, columns 1-7.
// Drawn as text art in assets/font8x8.art and converted when the program builds.
// Layout: glyph width, glyph height, first code, then one byte per glyph row,
// bit 7 the leftmost pixel; the glyph of code c starts at 3 + (c - first) * height.
#pragma once

extern const unsigned char font8x8[1027];
