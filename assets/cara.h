// The pilot's five faces, 40 x 19 each, stacked: face k starts at byte 3 + 95 k.
// Drawn as text art in assets/cara.art and converted when the program builds.
// Layout: width, height, a reserved 0, then the rows, ceil(width / 8) bytes
// each, bit 7 the leftmost pixel. Drawn from offset 3 with explicit sizes.
#pragma once

extern const unsigned char cara[478];
