// The frame's key: what the last frame wait took, as each host samples it,
// and what the game pad's queries (pollFire and the rest, and Controller's)
// read. Defined once, with those queries, in ButtonController.cpp.
#pragma once

#include <cstdint>

// The last key byte taken: -1 when none was waiting, 0 before the first frame.
extern int32_t ch;

// A frame's key byte may stand for several keys ('@' + mask) when it came
// from held keys, a replay or the headless host, never when typed. This is
// that byte then; a `ch` set any other way reads as typed.
constexpr int32_t kNoChord = -2;
extern int32_t chordKey;
