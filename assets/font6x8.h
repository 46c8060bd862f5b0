// Medium font: 6 x 8 cells, codes 32 to 127, glyphs within 5 x 7 pixels.
// Drawn as text art in assets/font6x8.art and converted when the program builds.
// Layout: glyph width, glyph height, first code, then one byte per glyph row,
// bit 7 the leftmost pixel; the glyph of code c starts at 3 + (c - first) * height.
#pragma once

extern const unsigned char font6x8[771];
