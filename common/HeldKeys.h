// The game's keys as a game pad's buttons: which are down now, and which went
// down since the frame before. Fed with key events (press, repeat, release),
// read once a frame. Pure: each host feeds it from its own events.
#pragma once

#include <cstdint>

// One bit a key; the same bits make the byte a recording stores for a frame
// with several keys ('@' + mask: w with a is 'C').
constexpr uint8_t kKeyUp = 1;     // w
constexpr uint8_t kKeyLeft = 2;   // a
constexpr uint8_t kKeyDown = 4;   // s
constexpr uint8_t kKeyRight = 8;  // d
constexpr uint8_t kKeyFire = 16;  // space
constexpr uint8_t kKeyQuit = 32;  // q
constexpr uint8_t kGameKeys = kKeyUp | kKeyLeft | kKeyDown | kKeyRight | kKeyFire;

// Modifier bits of a key event, as the kitty keyboard protocol numbers them
// (its field is 1 + these); the browser's events are mapped onto the same.
constexpr uint8_t kModShift = 1;
constexpr uint8_t kModAlt = 2;
constexpr uint8_t kModCtrl = 4;
constexpr uint8_t kModSuper = 8;
constexpr uint8_t kModHyper = 16;
constexpr uint8_t kModMeta = 32;
constexpr uint8_t kModCapsLock = 64;
constexpr uint8_t kModNumLock = 128;

// Event types of a key event.
constexpr uint8_t kEventPress = 1;
constexpr uint8_t kEventRepeat = 2;
constexpr uint8_t kEventRelease = 3;

// The bit of a key code (a byte as typed, or a key event's code); 0 for a
// code that is no key. Letters count in lower case only.
uint8_t keyBitOf(uint32_t code);

// A typed key as caps lock leaves it: W A S D Q act as their lower case does.
// Folded where -b reads the terminal, before the frame's byte is made and
// recorded, so that a recorded byte never reads as a chord.
uint32_t foldCapsLock(uint32_t code);

// The keys a frame's key byte stands for. With `chords`, the bytes '@' to '_'
// stand for '@' + mask (as --replay reads a recording); without, they are no
// key, as a typed 'C' never was one.
uint8_t keyMaskOf(int32_t byte, bool chords);

// The byte a frame with these keys takes: q when q went down, -1 for none,
// the key's own code for one, '@' + mask for several.
int32_t frameKeyOf(uint8_t mask);

struct HeldKeys {
  uint8_t down = 0;    // keys down now
  uint8_t tapped = 0;  // keys that went down since the last frame
};

// Applies one key event. A press, or a repeat of a key that is not down, sets
// the key; a repeat of a key already down changes nothing; a release lets the
// key go whatever modifiers it carries. With Shift, Alt, Ctrl, Super, Hyper or
// Meta held a press is no key (caps lock and num lock do not count). Returns
// the control character that a press with Ctrl alone makes (Ctrl-C is 3,
// Ctrl-L 12), or 0.
uint8_t applyKeyEvent(HeldKeys& keys, uint32_t code, uint8_t modifiers, uint8_t event);

// A key typed without events (a byte): down and up within the frame.
void tapKey(HeldKeys& keys, uint32_t code);

// Every key let go (focus lost, a stop): nothing counts until pressed again.
void releaseAllKeys(HeldKeys& keys);

// The keys that count in this frame, down now or gone down since the last
// one; starts the next frame's taps afresh.
uint8_t takeFrameKeys(HeldKeys& keys);
