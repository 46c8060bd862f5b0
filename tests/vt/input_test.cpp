// What the terminal sends, decoded one item at a time, and the held keys those
// items make: a table of sequences (plain, with modifiers, with event types,
// alternate keys and text, cut, malformed, huge numbers), then the held set's
// rules and the bytes a frame's keys are kept as.
#include <string>

#include <gtest/gtest.h>

#include "common/HeldKeys.h"
#include "vt/InputDecoder.h"

namespace {

using K = InputKind;

// One row of the table. The fields after length have defaults, so a row for a kind that carries no
// value, modifiers or event can stop at the length.
struct Case {
  const char* name;
  // Built from a literal, so it ends at the first zero byte; a sequence holding one would need an
  // explicit length.
  std::string bytes;
  InputKind kind;
  // How many bytes the caller should consume. It is 0 for an incomplete item, which takes nothing
  // and leaves the bytes in place until more arrive. A malformed sequence still has its full
  // length, so that its tail is not read as typed keys.
  std::size_t length;
  // The key code, the typed byte or the keyboard flags, according to the kind; for the other kinds
  // the test does not compare it.
  uint32_t value = 0;
  uint8_t modifiers = 0;
  // A sequence without an event field counts as a press, hence the default.
  uint8_t event = kEventPress;
};

// The modifier field is sent as one more than the bit mask. "\033[100;2:3u" is therefore code 100,
// 'd', with mask 2 - 1 = 1, shift, and event 3, a release, in 10 bytes. So 256 is the largest
// valid field, giving mask 255, while 0 and 257 have no mask in a byte and the sequence is
// ignored. Numbers too large for 32 bits stop at 0xFFFFFFFF instead of wrapping: 4294967296 would
// otherwise come out as flags 0.
const Case kCases[] = {
    // Typed bytes.
    {"a letter", "a", K::byte, 1, 'a'},
    {"a letter before more", "ws", K::byte, 1, 'w'},
    {"a high byte", "\xC3\xA9", K::byte, 1, 0xC3},
    {"Escape before Escape", "\033\033[A", K::byte, 1, 0x1B},
    {"Alt with a key", "\033a", K::ignored, 2},
    {"SS3 F1", "\033OP", K::ignored, 3},
    // Key events.
    {"plain", "\033[97u", K::key, 5, 'a'},
    {"space", "\033[32u", K::key, 5, ' '},
    {"shift", "\033[100;2u", K::key, 8, 'd', kModShift},
    {"ctrl", "\033[99;5u", K::key, 7, 'c', kModCtrl},
    {"caps lock", "\033[119;65u", K::key, 9, 'w', kModCapsLock},
    {"num lock and caps lock", "\033[119;193u", K::key, 10, 'w', kModCapsLock | kModNumLock},
    {"every modifier", "\033[119;256u", K::key, 10, 'w', 255},
    {"press", "\033[100;1:1u", K::key, 10, 'd', 0, kEventPress},
    {"repeat", "\033[100;1:2u", K::key, 10, 'd', 0, kEventRepeat},
    {"release", "\033[100;1:3u", K::key, 10, 'd', 0, kEventRelease},
    {"release with shift", "\033[100;2:3u", K::key, 10, 'd', kModShift, kEventRelease},
    {"alternate keys", "\033[97:65:97;2u", K::key, 13, 'a', kModShift},
    {"empty alternate", "\033[97::97u", K::key, 9, 'a'},
    {"text", "\033[97;1;97u", K::key, 10, 'a'},
    {"text of several", "\033[97;2;65:66u", K::key, 13, 'a', kModShift},
    // Arrows, as the letters they steer as; the other keys without a code of
    // their own are no key.
    {"up", "\033[A", K::key, 3, 'w'},
    {"down", "\033[B", K::key, 3, 's'},
    {"right", "\033[C", K::key, 3, 'd'},
    {"left", "\033[D", K::key, 3, 'a'},
    {"up in cursor key mode", "\033OA", K::key, 3, 'w'},
    {"down in cursor key mode", "\033OB", K::key, 3, 's'},
    {"right in cursor key mode", "\033OC", K::key, 3, 'd'},
    {"left in cursor key mode", "\033OD", K::key, 3, 'a'},
    {"arrow pressed", "\033[1;1:1A", K::key, 8, 'w', 0, kEventPress},
    {"arrow repeated", "\033[1;1:2C", K::key, 8, 'd', 0, kEventRepeat},
    {"arrow released", "\033[1;1:3B", K::key, 8, 's', 0, kEventRelease},
    {"left released", "\033[1;1:3D", K::key, 8, 'a', 0, kEventRelease},
    {"arrow with shift", "\033[1;2A", K::key, 6, 'w', kModShift},
    {"arrow with ctrl", "\033[1;5D", K::key, 6, 'a', kModCtrl},
    {"arrow with caps lock", "\033[1;65C", K::key, 7, 'd', kModCapsLock},
    {"arrow released with alt", "\033[1;3:3D", K::key, 8, 'a', kModAlt, kEventRelease},
    {"arrow's final after another number", "\033[2A", K::key, 4, 0},
    {"Home", "\033[H", K::key, 3, 0},
    {"End", "\033[1;1:3F", K::key, 8, 0, 0, kEventRelease},
    {"Home in cursor key mode", "\033OH", K::ignored, 3},
    {"F1", "\033[P", K::key, 3, 0},
    {"F2 in the old form", "\033OQ", K::ignored, 3},
    {"F5", "\033[15~", K::key, 5, 0},
    {"huge code", "\033[99999999999999999999u", K::key, 23, 0xFFFFFFFF},
    // Focus and answers.
    {"focus in", "\033[I", K::focusIn, 3},
    {"focus out", "\033[O", K::focusOut, 3},
    {"flags", "\033[?11u", K::keyboardFlags, 6, 11},
    {"no flags", "\033[?0u", K::keyboardFlags, 5, 0},
    {"huge flags", "\033[?4294967296u", K::keyboardFlags, 14, 0xFFFFFFFF},
    {"attributes", "\033[?62;22c", K::attributes, 9},
    {"pixels", "\033[4;600;800t", K::windowPixels, 12},
    {"graphics", "\033_Gi=31;OK\033\\", K::graphics, 12},
    {"another string", "\033]11;rgb:0/0/0\007", K::ignored, 15},
    // Cut: may still complete.
    {"lone escape", "\033", K::incomplete, 0},
    {"CSI", "\033[", K::incomplete, 0},
    {"half a key", "\033[97;1:", K::incomplete, 0},
    {"half an answer", "\033[?62;4", K::incomplete, 0},
    {"graphics without its end", "\033_Gi=31;O", K::incomplete, 0},
    {"graphics at its last escape", "\033_Gi=31;OK\033", K::incomplete, 0},
    {"SS3 cut", "\033O", K::incomplete, 0},
    // Malformed: dropped whole, never a key.
    {"cut by a new sequence", "\033[97\033[100u", K::ignored, 4},
    {"string cut by a new sequence", "\033_Gi=31\033[97u", K::ignored, 7},
    {"no code", "\033[;2u", K::ignored, 5},
    {"modifier 0", "\033[97;0u", K::ignored, 7},
    {"modifier too large", "\033[97;257u", K::ignored, 9},
    {"event 4", "\033[97;1:4u", K::ignored, 9},
    {"event without modifiers", "\033[97;:3u", K::ignored, 8},
    {"too many fields", "\033[97;1;97;1u", K::ignored, 12},
    {"too many alternates", "\033[97:1:2:3u", K::ignored, 11},
    {"private key", "\033[>97u", K::ignored, 6},
    {"flags not a number", "\033[?1;2u", K::ignored, 7},
    {"pixels of 0", "\033[4;0;800t", K::ignored, 10},
    {"pixels too many", "\033[4;70000;800t", K::ignored, 14},
    {"intermediate", "\033[1 q", K::ignored, 5},
    {"unknown final", "\033[5n", K::ignored, 4},
    {"focus with a parameter", "\033[1I", K::ignored, 4},
};

// Each row is decoded from the start of its own buffer. The checks are EXPECTs with the row's
// name, so one wrong row does not hide the ones after it.
TEST(InputDecoder, DecodesEveryKindOfSequence) {
  for (const Case& c : kCases) {
    InputItem item = decodeInput(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(item.kind, c.kind) << c.name;
    EXPECT_EQ(item.length, c.length) << c.name;
    // Other kinds are left out because their rows keep the default 0, which says nothing about
    // what the decoder stores there.
    if (c.kind == K::key || c.kind == K::byte || c.kind == K::keyboardFlags) {
      EXPECT_EQ(item.value, c.value) << c.name;
    }
    if (c.kind == K::key) {
      EXPECT_EQ(item.modifiers, c.modifiers) << c.name;
      EXPECT_EQ(item.event, c.event) << c.name;
    }
  }
}

// The fields that only answers fill in, which the table has no columns for.
TEST(InputDecoder, AnswersSayWhatTheyTell) {
  std::string sixel = "\033[?62;4;22c";
  EXPECT_TRUE(decodeInput(sixel.data(), sixel.size()).sixel);
  // Attribute 4 must be a whole field. 44 and 14 contain the digit but are other attributes, so a
  // search for the character '4' would fail here.
  for (std::string none : {"\033[?62;22c", "\033[?64;44c", "\033[?14;44c"}) {
    EXPECT_FALSE(decodeInput(none.data(), none.size()).sixel) << none;
  }
  // The 4 also counts in first place, with no separator before it.
  std::string first = "\033[?4c";
  EXPECT_TRUE(decodeInput(first.data(), first.size()).sixel);

  std::string pixels = "\033[4;600;800t";
  InputItem window = decodeInput(pixels.data(), pixels.size());
  // The answer gives the height before the width: 600 is the second number and 800 the third.
  EXPECT_EQ(window.height, 600);
  EXPECT_EQ(window.width, 800);

  std::string ok = "\033_Gi=31;OK\033\\";
  // A refusal has the same form and the same id as the acceptance; only the text after the
  // semicolon tells them apart.
  std::string refused = "\033_Gi=31;ENOTSUPPORTED:no\033\\";
  EXPECT_TRUE(decodeInput(ok.data(), ok.size()).shown);
  EXPECT_FALSE(decodeInput(refused.data(), refused.size()).shown);
}

// Every prefix of a whole sequence is incomplete: it is kept, never taken as
// keys, and never read past.
TEST(InputDecoder, EveryPrefixOfASequenceWaitsForTheRest) {
  // The list has one sequence for each way of ending: a final letter after parameters, a letter
  // right after the introducer, the two-byte string end, and the three-byte SS3 form.
  for (std::string whole : {"\033[100;2:3u", "\033[?62;4;22c", "\033_Gi=31;OK\033\\",
                            "\033[4;600;800t", "\033[?11u", "\033[O", "\033[1;1:3D", "\033OA"}) {
    // From 1 to one byte short of the whole: the empty buffer is not tried, and the whole sequence
    // would no longer be incomplete. A 10-byte key event gives 9 cuts.
    for (std::size_t n = 1; n < whole.size(); ++n) {
      // A separate string, so that a decoder reading past n would not find the real next byte and
      // appear to work.
      std::string cut = whole.substr(0, n);
      EXPECT_EQ(decodeInput(cut.data(), cut.size()).kind, K::incomplete) << n << " of " << whole;
    }
  }
}

// Input that never reaches a final byte cannot stay incomplete for ever, or the caller would keep
// buffering and no later key would get through. The item's length is exactly the bound, counted
// from the escape, and the bytes after it are left for the next call.
TEST(InputDecoder, ARunawaySequenceIsDroppedAtItsBound) {
  std::string longCsi = "\033[" + std::string(kLongestSequence * 2, '1');
  InputItem item = decodeInput(longCsi.data(), longCsi.size());
  EXPECT_EQ(item.kind, K::ignored);
  EXPECT_EQ(item.length, kLongestSequence);

  // Strings have a bound of their own, so they are tried separately with twice that many bytes.
  std::string longString = "\033_G" + std::string(kLongestString * 2, 'x');
  item = decodeInput(longString.data(), longString.size());
  EXPECT_EQ(item.kind, K::ignored);
  EXPECT_EQ(item.length, kLongestString);
}

// --- The held set.

struct Event {
  // The arguments of one applyKeyEvent call. The modifiers are the mask itself, not the number on
  // the wire, which is one higher.
  uint32_t code;
  uint8_t modifiers;
  uint8_t event;
};

// Each frame applies its events and then takes the keys once, so what matters is on which side of
// a take an event falls. A press and release before the same take still count once, as the tap
// shows. If the press was counted in an earlier frame, a release before the next take leaves
// nothing, even with a repeat ahead of it.
TEST(HeldKeys, EventsMakeTheFramesKeys) {
  constexpr uint8_t kNone = 0;
  // Both vectors need the same length, since wanted is indexed by the frame number without a
  // check. A frame with no events is written as {}.
  struct Script {
    const char* name;
    std::vector<std::vector<Event>> frames;  // the events before each frame
    std::vector<uint8_t> wanted;             // the keys each frame counts
  } scripts[] = {
      {"held across frames",
       {{{'d', 0, kEventPress}}, {}, {{'d', 0, kEventRepeat}}, {{'d', 0, kEventRelease}}, {}},
       {kKeyRight, kKeyRight, kKeyRight, kNone, kNone}},
      {"a tap inside one frame counts once",
       {{{'a', 0, kEventPress}, {'a', 0, kEventRelease}}, {}},
       {kKeyLeft, kNone}},
      {"a chord",
       {{{'w', 0, kEventPress}, {'a', 0, kEventPress}}, {{'w', 0, kEventRelease}}},
       {kKeyUp | kKeyLeft, kKeyLeft}},
      {"a repeat of a key not down is a press",
       {{{'s', 0, kEventRepeat}}, {}},
       {kKeyDown, kKeyDown}},
      {"a repeat of a key down is no new press: released in the same frame, it is gone",
       {{{'d', 0, kEventPress}}, {{'d', 0, kEventRepeat}, {'d', 0, kEventRelease}}, {}},
       {kKeyRight, kNone, kNone}},
      {"a release carries the modifiers of its moment",
       {{{'d', 0, kEventPress}}, {{'d', kModShift, kEventRelease}}},
       {kKeyRight, kNone}},
      {"with shift, alt, ctrl, super, hyper or meta a key is none",
       {{{'d', kModShift, kEventPress},
         {'a', kModAlt, kEventPress},
         {' ', kModCtrl, kEventPress},
         {'w', kModSuper, kEventPress},
         {'s', kModHyper, kEventPress}},
        {{'d', kModMeta, kEventPress}}},
       {kNone, kNone}},
      {"caps lock and num lock do not count",
       {{{'d', kModCapsLock | kModNumLock, kEventPress}}},
       {kKeyRight}},
      {"upper case is no key", {{{'D', 0, kEventPress}}}, {kNone}},
      {"q quits", {{{'q', 0, kEventPress}, {'q', 0, kEventRelease}}}, {kKeyQuit}},
  };
  for (const Script& s : scripts) {
    // A new set for each script, so that a key left down at the end of one does not show up in the
    // next.
    HeldKeys keys;
    for (std::size_t f = 0; f < s.frames.size(); ++f) {
      for (const Event& e : s.frames[f]) {
        // The result is the control character the event makes, 0 for none. No event in these
        // scripts makes one, not even ctrl with space.
        EXPECT_EQ(applyKeyEvent(keys, e.code, e.modifiers, e.event), 0) << s.name;
      }
      // Taking changes the set: it uses up the taps but keeps the keys still down, so it must be
      // called exactly once per frame.
      EXPECT_EQ(takeFrameKeys(keys), s.wanted[f]) << s.name << ", frame " << f;
    }
  }
}

// The arrows through the held set as the terminal sends them: each steers as
// its letter does, with every rule of the letters.
TEST(HeldKeys, ArrowsSteerAsTheirLetters) {
  struct Script {
    const char* name;
    // One string may hold several sequences back to back, and an empty one is a frame in which
    // nothing arrived.
    std::vector<std::string> frames;  // the bytes before each frame
    std::vector<uint8_t> wanted;      // the keys each frame counts
  } scripts[] = {
      {"left held across frames, then released",
       {"\033[D", "", "\033[1;1:2D", "\033[1;1:3D", ""},
       {kKeyLeft, kKeyLeft, kKeyLeft, 0, 0}},
      {"each arrow",
       {"\033[A\033[1;1:3A", "\033[B\033[1;1:3B", "\033[C\033[1;1:3C"},
       {kKeyUp, kKeyDown, kKeyRight}},
      {"up and left together", {"\033[A\033[D", "\033[1;1:3A"}, {kKeyUp | kKeyLeft, kKeyLeft}},
      {"with shift, alt, ctrl or super an arrow is none",
       {"\033[1;2A\033[1;3B\033[1;5C\033[1;9D"},
       {0}},
      {"caps lock and num lock do not count", {"\033[1;193D"}, {kKeyLeft}},
      {"released with a modifier", {"\033[B", "\033[1;2:3B"}, {kKeyDown, 0}},
      {"F-keys, Home and End are none", {"\033[P\033[15~\033[H\033[F\033[2A"}, {0}},
  };
  for (const Script& s : scripts) {
    HeldKeys keys;
    for (std::size_t f = 0; f < s.frames.size(); ++f) {
      // Steps through the frame's bytes one item at a time, each decode seeing only what is left.
      for (std::size_t at = 0; at < s.frames[f].size();) {
        InputItem item = decodeInput(s.frames[f].data() + at, s.frames[f].size() - at);
        // This has to be an ASSERT: an incomplete item has length 0, so going on after one would
        // repeat this loop without end.
        ASSERT_EQ(item.kind, K::key) << s.name << ", frame " << f;
        applyKeyEvent(keys, item.value, item.modifiers, item.event);
        at += item.length;
      }
      EXPECT_EQ(takeFrameKeys(keys), s.wanted[f]) << s.name << ", frame " << f;
    }
  }
}

// A terminal that has lost the focus may never send the releases, so the keys would stay down
// without this.
TEST(HeldKeys, FocusLostLetsEveryKeyGo) {
  HeldKeys keys;
  applyKeyEvent(keys, 'w', 0, kEventPress);
  applyKeyEvent(keys, 'd', 0, kEventPress);
  // Taken before letting go, to show that both keys were down and would have counted again in the
  // next frame.
  EXPECT_EQ(takeFrameKeys(keys), kKeyUp | kKeyRight);
  releaseAllKeys(keys);
  EXPECT_EQ(takeFrameKeys(keys), 0);
  // A key typed without events counts once.
  tapKey(keys, ' ');
  EXPECT_EQ(takeFrameKeys(keys), kKeyFire);
  // The tap is gone after one take although no release was sent.
  EXPECT_EQ(takeFrameKeys(keys), 0);
}

// The character is the low five bits of the code: 'c' is 0x63 and gives 3, '\\' is 0x5C and gives
// 0x1C. It is made on the press only, so holding the keys does not repeat it. Caps lock is
// disregarded, but shift beside ctrl prevents it, and '1' has no control character.
TEST(HeldKeys, CtrlAloneMakesTheControlCharacter) {
  struct {
    uint32_t code;
    uint8_t modifiers;
    uint8_t event;
    uint8_t character;
  } cases[] = {
      {'c', kModCtrl, kEventPress, 3},
      {'\\', kModCtrl, kEventPress, 0x1C},
      {'z', kModCtrl, kEventPress, 0x1A},
      {'l', kModCtrl, kEventPress, 12},
      {'c', kModCtrl | kModCapsLock, kEventPress, 3},
      {'c', kModCtrl, kEventRepeat, 0},
      {'c', kModCtrl, kEventRelease, 0},
      {'c', kModCtrl | kModShift, kEventPress, 0},
      {'c', 0, kEventPress, 0},
      {'1', kModCtrl, kEventPress, 0},
  };
  for (const auto& c : cases) {
    HeldKeys keys;
    EXPECT_EQ(applyKeyEvent(keys, c.code, c.modifiers, c.event), c.character) << c.code;
    // Whether or not a character was made, the event must leave nothing in the frame's keys.
    EXPECT_EQ(takeFrameKeys(keys), 0) << c.code;
  }
}

// A single key is kept as its letter and a chord as '@' plus its mask. Up with left is mask 3, so
// '@' + 3 = 'C'; all five game keys are 31, so '@' + 31 = '_'. Quit wins over whatever else is
// down.
TEST(HeldKeys, AFramesKeysAreKeptAsOneByte) {
  struct {
    uint8_t mask;
    // Wider than a byte so that -1, no key at all, differs from every byte value.
    int32_t byte;
  } cases[] = {
      {0, -1},
      {kKeyUp, 'w'},
      {kKeyFire, ' '},
      {kKeyUp | kKeyLeft, 'C'},
      {kKeyRight | kKeyFire, '@' + 24},
      {kGameKeys, '_'},
      {kKeyQuit | kKeyLeft, 'q'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frameKeyOf(c.mask), c.byte) << int(c.mask);
    // -1 and 'q' do not convert back to their masks; the checks after the loop show that both give
    // 0.
    if (c.byte >= 0 && c.byte != 'q') {
      EXPECT_EQ(keyMaskOf(c.byte, true), c.mask & kGameKeys) << int(c.mask);
    }
  }
  // Typed, the chord bytes are no key; '@' is no key either way.
  EXPECT_EQ(keyMaskOf('C', false), 0);
  EXPECT_EQ(keyMaskOf('@', true), 0);
  EXPECT_EQ(keyMaskOf('a', false), kKeyLeft);
  EXPECT_EQ(keyMaskOf('q', true), 0);
  EXPECT_EQ(keyMaskOf(-1, true), 0);
  // '`' is '@' + 32, one past the largest chord, so it must not be taken for a mask.
  EXPECT_EQ(keyMaskOf('`', true), 0);
}

}  // namespace
