// Pure: the console is read in Console.cpp. The scan codes are the PC
// keyboard's set 1, which the console gives on every layout.
#include "win/Keys.h"

namespace {

// KEY_EVENT_RECORD's dwControlKeyState bits (wincon.h), kept here so that this
// file needs no Windows header and its tests run anywhere.
constexpr uint32_t kRightAlt = 0x0001;
constexpr uint32_t kLeftAlt = 0x0002;
constexpr uint32_t kRightCtrl = 0x0004;
constexpr uint32_t kLeftCtrl = 0x0008;
constexpr uint32_t kShift = 0x0010;
constexpr uint32_t kNumLock = 0x0020;
constexpr uint32_t kCapsLock = 0x0080;

}  // namespace

uint32_t keyCodeOfScan(uint16_t scanCode, bool enhanced) {
  if (enhanced) {
    // The arrows of the arrow block (the keypad's, with num lock off, come
    // without the flag and are no key).
    switch (scanCode) {
      case 0x48:
        return 'w';
      case 0x4B:
        return 'a';
      case 0x50:
        return 's';
      case 0x4D:
        return 'd';
      default:
        return 0;
    }
  }
  switch (scanCode) {
    case 0x11:
      return 'w';
    case 0x1E:
      return 'a';
    case 0x1F:
      return 's';
    case 0x20:
      return 'd';
    case 0x39:
      return ' ';
    case 0x01:
      // Escape ends the game as q does: on a layout that puts q where a
      // steering key is (AZERTY's is at a), the letter q steers.
      return 'q';
    default:
      return 0;
  }
}

uint8_t modifiersOfControlState(uint32_t state) {
  uint8_t modifiers = 0;
  if ((state & kShift) != 0) {
    modifiers |= kModShift;
  }
  if ((state & (kLeftAlt | kRightAlt)) != 0) {
    modifiers |= kModAlt;
  }
  if ((state & (kLeftCtrl | kRightCtrl)) != 0) {
    modifiers |= kModCtrl;
  }
  if ((state & kCapsLock) != 0) {
    modifiers |= kModCapsLock;
  }
  if ((state & kNumLock) != 0) {
    modifiers |= kModNumLock;
  }
  return modifiers;
}
