// The browser host's start, called by its main before the game's setup: hands
// the page this instance's memory and exports, and takes the page's replay
// and the level of the record it keeps. `level` is the game's, followed in
// every frame for the record.
#pragma once

#include <cstdint>

void webStart(const int32_t* level);
