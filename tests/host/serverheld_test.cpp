// Held keys from typed bytes and the X server's answers, frame by frame. Each
// case is a script of frames, one token a frame:
//
//   [gap>][^age][answer][/typed]
//
// gap: ms since the frame before (16 when not given). answer: `.` none came,
// `-` a fresh one with no game key down, or the keys it shows down. age:
// frames from the answer's question to it (1 when not given: asked at the
// end of the frame before). typed: the bytes the frame read, in order. Keys
// are w a s d, and f for the space bar (fire).
#include <cctype>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/HeldKeys.h"
#include "host/keys/ServerHeld.h"

namespace {

constexpr char kNames[] = "wasdf";  // the kKey bits in order

uint8_t bitOf(char key) {
  for (int i = 0; kNames[i] != '\0'; ++i) {
    if (kNames[i] == key) {
      return static_cast<uint8_t>(1 << i);
    }
  }
  ADD_FAILURE() << "no key " << key;
  return 0;
}

std::string namesOf(uint8_t mask) {
  std::string names;
  for (int i = 0; kNames[i] != '\0'; ++i) {
    if ((mask & (1 << i)) != 0) {
      names += kNames[i];
    }
  }
  return names.empty() ? "-" : names;
}

struct Played {
  std::string frames;  // the keys each frame counted, space-separated
  bool blind = false;
};

Played play(const std::string& script) {
  ServerHeld held;
  std::istringstream tokens(script);
  std::string token;
  int64_t now = 1000;
  Played played;
  while (tokens >> token) {
    std::size_t at = 0;
    int64_t gap = 16;
    if (std::size_t arrow = token.find('>'); arrow != std::string::npos) {
      gap = std::stoll(token.substr(0, arrow));
      at = arrow + 1;
    }
    int age = 1;
    if (token[at] == '^') {
      age = token[at + 1] - '0';
      at += 2;
    }
    std::size_t slash = token.find('/', at);
    std::string answer =
        token.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    std::string typed = slash == std::string::npos ? "" : token.substr(slash + 1);
    uint8_t shown = 0;
    if (answer != "." && answer != "-") {
      for (char key : answer) {
        shown |= bitOf(key);
      }
    }
    now += gap;
    serverHeldBeginFrame(held, now, answer != ".", shown, age);
    for (char key : typed) {
      serverHeldTyped(held, bitOf(key));
    }
    played.frames += (played.frames.empty() ? "" : " ") + namesOf(serverHeldEndFrame(held));
  }
  played.blind = serverHeldBlind(held);
  return played;
}

struct Case {
  const char* what;
  const char* script;
  const char* frames;  // the keys each frame counts
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what << ": " << c.script;
}

class Holds : public ::testing::TestWithParam<Case> {};

TEST_P(Holds, CountInTheFramesTheServerShows) {
  Played played = play(GetParam().script);
  EXPECT_EQ(played.frames, GetParam().frames) << GetParam().script;
  EXPECT_FALSE(played.blind);
}

const Case kHolds[] = {
    {"a tap shorter than a frame counts once", "./d - -", "d - -"},
    {"a hold lasts while the server shows the key down", "./d d d/d d -", "d d d d -"},
    {"no fresh answer keeps the hold as it is", "./d . . -", "d d d -"},
    {"nor does a fresh answer keep a key never typed", "d d/a wa", "- a a"},
    // Asked before the byte was read: it cannot tell the key has come up.
    {"an answer collected in the byte's own frame", "-/d d -", "d d -"},
    {"an answer asked before the byte, collected late", "./d ^2- -", "d d -"},
    {"an answer asked after the byte, collected late", "./d . ^2- -", "d d - -"},
    // Repeats change nothing: the answer asked after the press but before
    // the repeat still ends the hold, and nothing is left over to steer.
    {"repeats of a key already down", "./d . ./d ^3- - -", "d d d - - -"},
    {"a repeat in the frame that ends the hold starts another", "./d d -/d -", "d d d -"},
    {"two keys typed and held both count", "./w w/a wa a -", "w wa wa a -"},
    {"two taps in one frame both count", "./wd - -", "wd - -"},
    {"the space bar", "./f f f -", "f f f -"},
};

INSTANTIATE_TEST_SUITE_P(ServerHeld,
                         Holds,
                         ::testing::ValuesIn(kHolds),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) {
                               name += *c;
                             } else if (*c == ' ' && name.size() > 0) {
                               name += '_';
                             }
                           }
                           return name;
                         });

TEST(ServerHeld, ReleaseAllLetsEveryKeyGoUntilTypedAgain) {
  ServerHeld held;
  serverHeldBeginFrame(held, 0, false, 0);
  serverHeldTyped(held, kKeyUp);
  serverHeldTyped(held, kKeyFire);
  EXPECT_EQ(serverHeldEndFrame(held), kKeyUp | kKeyFire);
  serverHeldReleaseAll(held);
  EXPECT_EQ(serverHeldEndFrame(held), 0);
  // The server still shows them down: no byte, no hold.
  serverHeldBeginFrame(held, 16, true, kKeyUp | kKeyFire);
  EXPECT_EQ(serverHeldEndFrame(held), 0);
  serverHeldTyped(held, kKeyUp);
  EXPECT_EQ(serverHeldEndFrame(held), kKeyUp);
}

TEST(ServerHeld, BytesOfNoGameKeyAreIgnored) {
  ServerHeld held;
  serverHeldBeginFrame(held, 0, false, 0);
  serverHeldTyped(held, 0);
  serverHeldTyped(held, kKeyQuit);
  EXPECT_EQ(serverHeldEndFrame(held), 0);
}

struct BlindCase {
  const char* what;
  const char* script;
  bool blind;
};

void PrintTo(const BlindCase& c, std::ostream* out) {
  *out << c.what << ": " << c.script;
}

class Blindness : public ::testing::TestWithParam<BlindCase> {};

TEST_P(Blindness, NeedsThreeRepeatsTheServerShowsUp) {
  EXPECT_EQ(play(GetParam().script).blind, GetParam().blind) << GetParam().script;
}

// Frames 16 ms apart, repeats 32 ms apart unless a gap says otherwise.
const BlindCase kBlindness[] = {
    {"three repeats the server shows up", "./d - -/d - -/d -", true},
    {"three repeats of the space bar", "./f - -/f - -/f -", true},
    {"two are not enough", "./d - -/d - -", false},
    {"nor is the third before an answer asked after it", "./d - -/d - -/d", false},
    {"nor with no fresh answer asked after it", "./d - -/d - -/d . .", false},
    {"nor with a late answer asked before it", "./d - -/d - -/d ^2- .", false},
    {"a run judged by a late answer", "./d . ./d . ./d ^5- -", true},
    {"bytes in one frame count as one", "./ddd - -/dd - -", false},
    {"a frame's bytes, then two more", "./ddd - -/d - -/d -", true},
    {"repeats 150 ms apart", "./d 100>- 50>-/d 100>- 50>-/d -", true},
    {"bytes further apart are typed", "./d 100>- 51>-/d 100>- 51>-/d -", false},
    {"a double tap and one more", "./d 100>- 100>- 100>-/d - -/d -", false},
    {"another key breaks the run", "./d - -/a - -/d - -/d -", false},
    {"a key of its own makes a run", "./d - -/a - -/a - -/a -", true},
    // Bytes queued while the game slept come together in the frame after.
    {"bytes read after a long sleep", "- 200>-/ddd - -/d - -/d -", false},
    {"and the repeats after them", "- 200>-/ddd - -/d - -/d - -/d -", true},
    // The answer asked after each press shows the key down: seen for good.
    {"quick taps the server sees", "-/d d -/d d -/d d -", false},
    {"once seen, never blind", "./d d d/d - -/d - -/d - -/d - -/d -", false},
};

INSTANTIATE_TEST_SUITE_P(ServerHeld,
                         Blindness,
                         ::testing::ValuesIn(kBlindness),
                         [](const ::testing::TestParamInfo<BlindCase>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) {
                               name += *c;
                             } else if (*c == ' ' && name.size() > 0) {
                               name += '_';
                             }
                           }
                           return name;
                         });

TEST(ServerHeld, ABlindServerStaysBlind) {
  Played played = play("./d - -/d - -/d - d/d d d");
  EXPECT_TRUE(played.blind);
}

}  // namespace
