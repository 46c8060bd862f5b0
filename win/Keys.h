// The keys as the Windows console reports them: a record for every press and
// every release, with the key's scan code, which names where the key is
// whatever the layout prints on it. Fed to the shared HeldKeys, they make a
// game pad's buttons: held keys, chords and releases, with nothing to ask.
#pragma once

#include <cstdint>

#include "common/HeldKeys.h"

// The steering key's code ('w', 'a', 's', 'd', ' ') at this scan code (set
// 1, as the console reports it): where the key is on a QWERTY keyboard,
// whatever the layout prints on it; the arrows steer as the letters do.
// Escape is 'q', on every layout. 0 for any other key. q is also told by the
// letter it types, on a key that is not a steering one.
uint32_t keyCodeOfScan(uint16_t scanCode, bool enhanced);

// HeldKeys' modifier bits of a key record's control-key state.
uint8_t modifiersOfControlState(uint32_t state);
