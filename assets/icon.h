// Launcher icon, 16 x 16: an asteroid with a crater.
// Drawn as text art in assets/icon.art and converted when the program builds;
// the build writes it as PNG icons scaled by whole factors (16 to 256 px).
// Layout: width, height, a reserved 0, then the rows, ceil(width / 8) bytes
// each, bit 7 the leftmost pixel. Drawn from offset 3 with explicit sizes.
#pragma once

extern const unsigned char icon[35];
