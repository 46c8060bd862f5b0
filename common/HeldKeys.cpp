/*
 * Keeps held and tapped keys as bit masks and converts between masks and the single byte a frame
 * carries. Key events and taps set bits in HeldKeys, takeFrameKeys collects them once a frame, and
 * frameKeyOf packs the result into a byte that keyMaskOf can unpack.
 */
#include "common/HeldKeys.h"

namespace {

constexpr int32_t kNoKey = -1;
constexpr int32_t kQuitCode = 'q';
constexpr int32_t kChordBase = '@';
constexpr uint8_t kModifiersThatChange =
    kModShift | kModAlt | kModCtrl | kModSuper | kModHyper | kModMeta;

constexpr struct {
  uint8_t bit;
  char code;
} kKeys[] = {{kKeyUp, 'w'}, {kKeyLeft, 'a'}, {kKeyDown, 's'}, {kKeyRight, 'd'}, {kKeyFire, ' '}};

}  // namespace

uint8_t keyBitOf(uint32_t code) {
  for (const auto& key : kKeys) {
    if (code == static_cast<uint32_t>(key.code)) {
      return key.bit;
    }
  }
  return code == kQuitCode ? kKeyQuit : 0;
}

uint32_t foldCapsLock(uint32_t code) {
  switch (code) {
    case 'W':
    case 'A':
    case 'S':
    case 'D':
    case 'Q':
      return code - 'A' + 'a';
    default:
      return code;
  }
}

uint8_t keyMaskOf(int32_t byte, bool chords) {
  if (chords && byte >= kChordBase && byte <= kChordBase + kGameKeys) {
    return static_cast<uint8_t>(byte - kChordBase);
  }
  // Masking with kGameKeys drops the quit bit, so q gives 0 here.
  return byte < 0 ? 0 : static_cast<uint8_t>(keyBitOf(static_cast<uint32_t>(byte)) & kGameKeys);
}

int32_t frameKeyOf(uint8_t mask) {
  if (mask & kKeyQuit) {
    return kQuitCode;
  }
  mask &= kGameKeys;
  if (mask == 0) {
    return kNoKey;
  }
  for (const auto& key : kKeys) {
    if (mask == key.bit) {
      return key.code;
    }
  }
  // Up with right is 1 + 8 = 9, giving 64 + 9 = 73, 'I'.
  return kChordBase + mask;
}

uint8_t applyKeyEvent(HeldKeys& keys, uint32_t code, uint8_t modifiers, uint8_t event) {
  uint8_t bit = keyBitOf(code);
  // Handled before the modifiers: a key pressed plain and released under Shift would otherwise
  // stay down.
  if (event == kEventRelease) {
    keys.down &= static_cast<uint8_t>(~bit);
    return 0;
  }
  uint8_t changing = modifiers & kModifiersThatChange;
  if (changing != 0) {
    // Ctrl with a key of '@' to '_' or a letter is a control character, as a
    // terminal without the protocol would have sent it.
    bool control = changing == kModCtrl && event == kEventPress &&
                   ((code >= '@' && code <= '_') || (code >= 'a' && code <= 'z'));
    return control ? static_cast<uint8_t>(code & 0x1F) : 0;
  }
  // Marking a held key as tapped again would make it count for one more frame after its release.
  if (event == kEventRepeat && (keys.down & bit) != 0) {
    return 0;
  }
  keys.down |= bit;
  keys.tapped |= bit;
  return 0;
}

void tapKey(HeldKeys& keys, uint32_t code) {
  keys.tapped |= keyBitOf(code);
}

void releaseAllKeys(HeldKeys& keys) {
  keys.down = 0;
}

// Including `tapped` lets a key pressed and released between two frames still count once.
uint8_t takeFrameKeys(HeldKeys& keys) {
  uint8_t mask = keys.down | keys.tapped;
  keys.tapped = 0;
  return mask;
}
