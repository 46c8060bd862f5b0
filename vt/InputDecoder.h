// Everything the terminal sends, one item at a time: typed bytes, key events
// of the kitty keyboard protocol, focus changes and the answers to the
// questions asked at start. A pure function of the bytes, so that it can be
// tested and fuzzed without a terminal: it never reads past `size`, and a
// sequence that may still be arriving is reported as incomplete rather than
// guessed at.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/HeldKeys.h"  // the key events' modifier bits and types

enum class InputKind : uint8_t {
  incomplete,     // the bytes may still become a sequence: keep them for the next read
  byte,           // one byte that opens no sequence (a typed key, as terminals send it)
  key,            // a key event: CSI code[:alternates] ; modifiers[:event] ; text u,
                  // or a key without a code of its own: an arrow (CSI or SS3) as
                  // the letter it steers as, up w, left a, down s, right d; F-keys,
                  // Home, End and the rest as `value` 0
  attributes,     // CSI ? ... c, the device attributes
  keyboardFlags,  // CSI ? flags u, the keyboard protocol's flags
  graphics,       // ESC _ G ... ESC \, the kitty graphics answer
  windowPixels,   // CSI 4 ; height ; width t
  focusIn,        // CSI I
  focusOut,       // CSI O
  ignored,        // a whole sequence that means nothing here, or a malformed one
};

struct InputItem {
  InputKind kind = InputKind::incomplete;
  std::size_t length = 0;       // bytes the item takes; 0 only when incomplete
  uint32_t value = 0;           // byte: the byte; key: the key's code; keyboardFlags: the flags
  uint8_t modifiers = 0;        // key: the kMod bits
  uint8_t event = kEventPress;  // key: press, repeat or release
  bool sixel = false;           // attributes: 4 is among the parameters
  bool shown = false;           // graphics: the answer says OK
  uint16_t height = 0;          // windowPixels
  uint16_t width = 0;
};

// Longest control sequence taken as one; anything longer is dropped.
constexpr std::size_t kLongestSequence = 256;
// Longest string (the graphics answer and other terminal strings).
constexpr std::size_t kLongestString = 4096;

// The item at the start of bytes[0, size).
InputItem decodeInput(const char* bytes, std::size_t size);
