// Start-up picture, 128 x 96: the pilot in the cockpit.
// Drawn as text art in assets/intro.art and converted when the program builds.
// Layout: width, height, a reserved 0, then the rows, ceil(width / 8) bytes
// each, bit 7 the leftmost pixel. Drawn from offset 3 with explicit sizes.
#pragma once

extern const unsigned char intro[1539];
