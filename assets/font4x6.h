// Small font: 4 x 6 cells, codes 32 to 126, glyphs within 3 x 5 pixels.
// Drawn as text art in assets/font4x6.art and converted when the program builds.
// Layout: glyph width, glyph height, first code, then one byte per glyph row,
// bit 7 the leftmost pixel; the glyph of code c starts at 3 + (c - first) * height.
#pragma once

extern const unsigned char font4x6[573];
