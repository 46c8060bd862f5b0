// Held keys where nothing tells when a key comes up: the terminal sends plain
// bytes, and a held key's auto-repeats are joined back into one hold. The
// cost is the keyboard's repeat delay: a held key steers once, waits for the
// repeats, then steers in every frame until they stop.
//
// Terminals repeat only the last key pressed, so a second key ends the first
// key's repeats and the first is let go: there are no diagonals here.
//
// Pure: the terminal is read in TerminalInput.cpp.
#pragma once

#include <cstdint>

struct JoinedRepeats {
  static constexpr int kKeys = 5;  // the game keys, by the position of their kKey bit
  static constexpr int kGaps = 5;  // repeat gaps kept for the interval

  int64_t nowMs = 0;               // the frame's time, monotonic
  uint32_t frame = 0;              // the frame's number, from 1
  int64_t lastMs[kKeys] = {};      // when the key's last byte was read
  uint32_t lastFrame[kKeys] = {};  // the frame it was read in; 0 for none yet
  uint8_t joined = 0;              // keys whose repeats are joined into a hold
  uint8_t tapped = 0;              // keys typed in this frame
  uint8_t ending = 0;              // joined keys let go after this frame (another key came)
  uint8_t last = 0;                // the key typed last
  int64_t gaps[kGaps] = {};  // the last repeat gaps, ms, between bytes read in different frames
  int gapCount = 0;          // how many of them are filled
  int gapNext = 0;           // where the next one goes
};

// A byte within this of its key's previous byte is an auto-repeat.
constexpr int64_t kRepeatGapMs = 150;
// A joined key is let go when no byte of it came for 1.5 times the repeat
// interval, within these bounds (the longest also while no interval is known).
constexpr int64_t kShortestLetGoMs = 30;
constexpr int64_t kLongestLetGoMs = 150;

// Called once a frame, first, with the time now (ms, monotonic).
void joinedBeginFrame(JoinedRepeats& keys, int64_t nowMs);

// A byte of a game key (one kKey bit) read in this frame. Its first byte
// counts in its frame, so a tap steers once. A byte read in an earlier frame
// than the key's previous one, and at most 150 ms after it, is an
// auto-repeat: the key is joined from there on. The keyboard's first repeat
// comes after its repeat delay (far more than 150 ms) and steers once, like a
// tap; the second repeat is the first byte close enough, so joining starts
// there, and two taps are never a hold. Bytes read in one frame say nothing of
// their spacing: they count as one.
void joinedTyped(JoinedRepeats& keys, uint8_t bit);

// The keys that count in this frame; lets go the joined keys whose repeats
// have stopped. Ends the frame.
uint8_t joinedEndFrame(JoinedRepeats& keys);

// Every key let go (focus lost, a stop).
void joinedReleaseAll(JoinedRepeats& keys);

// How long a joined key outlives its last byte, from the repeat interval
// measured so far (the median of the gaps kept).
int64_t joinedLetGoMs(const JoinedRepeats& keys);
