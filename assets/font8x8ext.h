// Light font: 8 x 8 cells, codes 0 to 255 (the upper half Cyrillic, box drawing and signs); letters sit at the top left.
// Drawn as text art in assets/font8x8ext.art and converted when the program builds.
// Layout: glyph width, glyph height, first code, then one byte per glyph row,
// bit 7 the leftmost pixel; the glyph of code c starts at 3 + (c - first) * height.
#pragma once

extern const unsigned char font8x8ext[2051];
