// Title picture, 72 x 24: the rocket ship.
// Drawn as text art in assets/rocket.art and converted when the program builds.
// Layout: width, height, a reserved 0, then the rows, ceil(width / 8) bytes
// each, bit 7 the leftmost pixel. Drawn from offset 3 with explicit sizes.
#pragma once

extern const unsigned char rocket[219];
