// The bare command and the window it runs in. The classic output needs 128
// columns and 49 lines (48 lines of picture and the cursor's line below); in
// a window known to be smaller every frame would wrap and scroll, so the
// command runs as -b auto instead. Decided once, at start: a classic run
// later shrunk still wraps, and a fitted run later enlarged stays with -b.
#pragma once

#include <cstdint>

#include "vt/Options.h"

constexpr uint16_t kClassicColumns = 128;
constexpr uint16_t kClassicLines = 49;

// Without -b, in a window of known size (neither side 0) smaller than the
// classic picture's in either direction: -b auto, with the keys it reads by
// default unless -k typed was given. Anything else is left as it is.
void fitToWindow(HostOptions& options, uint16_t columns, uint16_t lines);
