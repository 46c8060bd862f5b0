// The Windows console's key records as the game's keys: by where the key is
// (its scan code), whatever the layout prints on it; the modifiers as the
// shared HeldKeys reads them.
#include <gtest/gtest.h>

#include <cstdint>

#include "common/HeldKeys.h"
#include "win/Keys.h"

namespace {

TEST(ConsoleKeys, ScanCodesNameTheKeysWhereQwertyHasThem) {
  struct Case {
    uint16_t scan;
    bool enhanced;
    uint32_t code;
  };
  const Case cases[] = {
      {0x11, false, 'w'},
      {0x1E, false, 'a'},
      {0x1F, false, 's'},
      {0x20, false, 'd'},
      {0x39, false, ' '},
      // The arrow block steers as the letters do.
      {0x48, true, 'w'},
      {0x4B, true, 'a'},
      {0x50, true, 's'},
      {0x4D, true, 'd'},
      // The keypad's arrows (num lock off) come without the flag: no key,
      // and no scan code of the arrow block is a letter without it either.
      {0x48, false, 0},
      {0x4B, false, 0},
      {0x50, false, 0},
      {0x4D, false, 0},
      // Escape ends the game wherever q sits (on AZERTY, q steers left).
      {0x01, false, 'q'},
      // Letters' codes with the flag, q (told by its letter), Enter.
      {0x11, true, 0},
      {0x10, false, 0},
      {0x1C, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyCodeOfScan(c.scan, c.enhanced), c.code)
        << "scan code 0x" << std::hex << c.scan << (c.enhanced ? " (enhanced)" : "");
  }
}

TEST(ConsoleKeys, ControlKeyStateIsHeldKeysModifiers) {
  struct Case {
    uint32_t state;
    uint8_t modifiers;
  };
  const Case cases[] = {
      {0x0000, 0},
      {0x0010, kModShift},
      {0x0001, kModAlt},   // right Alt
      {0x0002, kModAlt},   // left Alt
      {0x0004, kModCtrl},  // right Ctrl
      {0x0008, kModCtrl},  // left Ctrl
      {0x0080, kModCapsLock},
      {0x0020, kModNumLock},
      {0x0040, 0},  // scroll lock means nothing here
      {0x0100, 0},  // the enhanced-key flag is no modifier
      {0x001F, kModShift | kModAlt | kModCtrl},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modifiersOfControlState(c.state), c.modifiers) << "state 0x" << std::hex << c.state;
  }
}

// What the console host does with a record: a held d steers in every frame
// until its release, whatever character the release carries; caps lock
// leaves a press a key, Ctrl makes it none.
TEST(ConsoleKeys, RecordsFedToHeldKeysHoldAndLetGo) {
  HeldKeys keys;
  uint32_t d = keyCodeOfScan(0x20, false);
  applyKeyEvent(keys, d, modifiersOfControlState(0x0080), kEventPress);
  EXPECT_EQ(takeFrameKeys(keys), kKeyRight);
  EXPECT_EQ(takeFrameKeys(keys), kKeyRight);
  applyKeyEvent(keys, keyCodeOfScan(0x1E, false), 0, kEventPress);
  EXPECT_EQ(takeFrameKeys(keys), kKeyRight | kKeyLeft);
  applyKeyEvent(keys, d, 0, kEventRelease);
  EXPECT_EQ(takeFrameKeys(keys), kKeyLeft);
  releaseAllKeys(keys);
  EXPECT_EQ(takeFrameKeys(keys), 0);
  applyKeyEvent(keys, d, modifiersOfControlState(0x0008), kEventPress);
  EXPECT_EQ(takeFrameKeys(keys), 0);
}

}  // namespace
