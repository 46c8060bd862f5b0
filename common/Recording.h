// A run's recording: one byte a frame, the key that frame took. The terminal
// writes it with --record and plays it back with --replay; the browser plays
// it from its address (#replay=) and hands it out. Both read it one way, so a
// run recorded in one plays the same in the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kQuitKey = 113;     // q; Q (81) is no key at all
constexpr char kNoKeyRecorded = '.';  // matches no key, and keeps a recording readable

// The byte a recording keeps of a frame's key: the key, a chord ('@' + mask,
// when `chord` says the byte stands for several keys), the final q, and '.'
// for everything else.
char recordedKey(int32_t key, bool chord);

// A recording being played back, a byte a frame.
struct Replay {
  std::string keys;
  std::size_t at = 0;  // the next frame's byte
};

// Whether frames are still to come from the recording.
bool replaying(const Replay& replay);

// The next frame's key: its byte, 0 to 255, read as a chord where it is one
// ('@' to '_'). Only while `replaying`.
int32_t nextReplayKey(Replay& replay);
