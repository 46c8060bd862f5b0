// The X server's key state as the game reads it, from a private Xvfb: keys
// pressed and let go with xdotool (through the server, as a keyboard does),
// a server that is stopped, one that refuses, one killed mid-run, and one
// behind a relay that holds its replies back or stops reading.
#include "host/keys/XServerKeys.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/HeldKeys.h"
#include "tests/support/Scratch.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ServerRelay.h"
#include "tests/support/VirtualServer.h"

#ifdef ASTEROIDES_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A variable of the environment as a test sets it (null: unset), and as it
// was again afterwards.
class Variable {
 public:
  Variable(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) {
      before_ = before;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Variable() {
    if (before_) {
      setenv(name_.c_str(), before_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

struct Display : Variable {
  explicit Display(const char* value) : Variable("DISPLAY", value) {}
};

// What the program writes on its standard output and error meanwhile.
class Captured {
 public:
  Captured() : file_(scratch_.file("written")) {
    fflush(stdout);
    fflush(stderr);
    int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    out_ = dup(STDOUT_FILENO);
    err_ = dup(STDERR_FILENO);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  // Restores both and returns what was written.
  std::string end() {
    if (out_ >= 0) {
      fflush(stdout);
      fflush(stderr);
      dup2(out_, STDOUT_FILENO);
      dup2(err_, STDERR_FILENO);
      close(out_);
      close(err_);
      out_ = err_ = -1;
    }
    return contentOf(file_);
  }
  ~Captured() { end(); }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

 private:
  Scratch scratch_;
  std::string file_;
  int out_ = -1;
  int err_ = -1;
};

#define SKIP_WITHOUT_XVFB()                                                  \
  do {                                                                       \
    std::vector<std::string> missing = missingPrograms({"Xvfb", "xdotool"}); \
    if (!missing.empty()) {                                                  \
      GTEST_SKIP() << "needs Xvfb and xdotool; missing: " << missing[0]      \
                   << (missing.size() > 1 ? " and " + missing[1] : "")       \
                   << " (apt-get install xvfb xdotool)";                     \
    }                                                                        \
  } while (false)

TEST(XServerKeys, NoDisplayNoConnection) {
  Display display(nullptr);
  EXPECT_FALSE(xkeysConnect());
  EXPECT_EQ(xkeysSocket(), -1);
  EXPECT_EQ(xkeysCollect(), XKeysAnswer::none);
  Display empty("");
  EXPECT_FALSE(xkeysConnect());
}

#ifdef ASTEROIDES_HAVE_XCB

// An authority file with one cookie, for any display: what a display manager
// gives the clients of its server (the layout libXau reads and writes).
void writeAuthority(const std::string& path) {
  auto field = [](const std::string& bytes) {
    return std::string{static_cast<char>(bytes.size() >> 8),
                       static_cast<char>(bytes.size() & 0xff)} +
           bytes;
  };
  std::string entry = "\xff\xff";  // any family
  entry += field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field("0123456789abcdef");
  writeFile(path, entry);
}

// Asks and collects, as frames do, until an answer shows `wanted` down; false
// when the connection was lost or the server never showed it.
bool answerShows(uint8_t wanted, std::string& why) {
  auto deadline = Clock::now() + 10s;
  uint8_t last = 0;
  while (Clock::now() < deadline) {
    xkeysAsk();
    struct pollfd ready = {xkeysSocket(), POLLIN, 0};
    poll(&ready, 1, 100);
    XKeysAnswer answer = xkeysCollect();
    if (answer == XKeysAnswer::lost) {
      why = "the connection was lost";
      return false;
    }
    if (answer == XKeysAnswer::fresh) {
      last = xkeysDown();
      if (last == wanted) {
        return true;
      }
    }
  }
  why = "the answers showed " + std::to_string(last) + ", not " + std::to_string(wanted);
  return false;
}

// A server that cannot be reached, or one that refuses a client without its
// cookie: false, and nothing said about it.
TEST(XServerKeys, ARefusingServerIsNotUsedAndNothingIsPrinted) {
  Scratch scratch;
  {
    Display display(":65000");
    Captured captured;
    EXPECT_FALSE(xkeysConnect());
    EXPECT_EQ(captured.end(), "");
  }
  std::vector<std::string> missing = missingPrograms({"Xvfb"});
  if (!missing.empty()) {
    GTEST_SKIP() << "a server that refuses needs Xvfb (apt-get install xvfb)";
  }
  writeAuthority(scratch.file("authority"));
  VirtualServer server(scratch.file("authority"));
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  Variable authority("XAUTHORITY", scratch.file("none").c_str());
  Captured captured;
  bool connected = xkeysConnect();
  std::string written = captured.end();
  EXPECT_FALSE(connected);
  EXPECT_EQ(written, "");
  EXPECT_EQ(xkeysSocket(), -1);
  // With the cookie, the same server lets it in.
  Variable cookie("XAUTHORITY", scratch.file("authority").c_str());
  EXPECT_TRUE(xkeysConnect());
  xkeysDisconnect();
}

// The descriptors open in this process now.
int openDescriptors() {
  int count = 0;
  if (DIR* listing = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(listing)) {
      count += entry->d_name[0] != '.' ? 1 : 0;
    }
    closedir(listing);
    --count;  // the listing's own
  }
  return count;
}

// What becomes of a stopped server after the program gave up on it.
enum class Later { killed, continued };

void PrintTo(Later later, std::ostream* out) {
  *out << (later == Later::killed ? "killed" : "continued");
}

class StoppedServer : public ::testing::TestWithParam<Later> {};

// A stopped server takes the connection and never answers: connecting gives
// up at its deadline of 200 ms, well within the 600 ms allowed here (a
// suspended remote display must not hold the start up for a second). The
// try left behind finishes when the server ends or goes on, and closes what
// it opened; the program goes on without a server. Measured in real time:
// ctest runs these under the lock `realtime`, never beside another timed test.
TEST_P(StoppedServer, IsGivenUpPromptlyAndTheLateTryClosesWhatItOpened) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ASSERT_TRUE(server.stop());
  Display display(server.display().c_str());
  int before = openDescriptors();
  bool connected = true;
  std::string written;
  auto start = Clock::now();
  {
    Captured captured;
    connected = xkeysConnect();
    written = captured.end();
  }
  auto took = Clock::now() - start;
  EXPECT_FALSE(connected);
  EXPECT_LT(took, 600ms);
  EXPECT_EQ(written, "");
  EXPECT_EQ(xkeysSocket(), -1);

  if (GetParam() == Later::killed) {
    server.kill(SIGKILL);
  } else {
    ASSERT_EQ(::kill(server.pid(), SIGCONT), 0);
  }
  auto deadline = Clock::now() + 10s;
  while (openDescriptors() > before && Clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(xkeysSocket(), -1);
  xkeysAsk();
  EXPECT_EQ(xkeysCollect(), XKeysAnswer::none);
}

INSTANTIATE_TEST_SUITE_P(XServerKeys,
                         StoppedServer,
                         ::testing::Values(Later::killed, Later::continued),
                         [](const ::testing::TestParamInfo<Later>& info) {
                           return std::string(info.param == Later::killed ? "Killed" : "Continued");
                         });

struct Key {
  const char* name;  // as xdotool names it
  uint8_t bit;
};

void PrintTo(const Key& key, std::ostream* out) {
  *out << key.name;
}

class GameKeys : public ::testing::TestWithParam<Key> {};

// Every key that makes a game key, in the server's own keyboard mapping.
TEST_P(GameKeys, ShowDownWhileHeldAndUpAfter) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  ASSERT_TRUE(xkeysConnect());
  std::string why;
  EXPECT_TRUE(answerShows(0, why)) << why;
  ASSERT_TRUE(server.xdotool({"keydown", GetParam().name}));
  EXPECT_TRUE(answerShows(GetParam().bit, why)) << why;
  ASSERT_TRUE(server.xdotool({"keyup", GetParam().name}));
  EXPECT_TRUE(answerShows(0, why)) << why;
  xkeysDisconnect();
  EXPECT_EQ(xkeysSocket(), -1);
}

INSTANTIATE_TEST_SUITE_P(XServerKeys,
                         GameKeys,
                         ::testing::Values(Key{"w", kKeyUp},
                                           Key{"a", kKeyLeft},
                                           Key{"s", kKeyDown},
                                           Key{"d", kKeyRight},
                                           Key{"space", kKeyFire},
                                           Key{"Left", kKeyLeft},
                                           Key{"Up", kKeyUp},
                                           Key{"Right", kKeyRight},
                                           Key{"Down", kKeyDown},
                                           Key{"KP_Left", kKeyLeft},
                                           Key{"KP_Up", kKeyUp},
                                           Key{"KP_Right", kKeyRight},
                                           Key{"KP_Down", kKeyDown}),
                         [](const ::testing::TestParamInfo<Key>& info) {
                           return std::string(info.param.name);
                         });

TEST(XServerKeys, TwoKeysHeldTogether) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  ASSERT_TRUE(xkeysConnect());
  std::string why;
  ASSERT_TRUE(server.xdotool({"keydown", "w", "a", "q", "e"}));
  EXPECT_TRUE(answerShows(kKeyUp | kKeyLeft, why)) << why;  // q and e are no game keys here
  ASSERT_TRUE(server.xdotool({"keyup", "w", "a", "q", "e"}));
  EXPECT_TRUE(answerShows(0, why)) << why;
  xkeysDisconnect();
}

// The player's layout holds, and its changes: a key that makes w in another
// group of the mapping counts as w once the server says the mapping changed.
TEST(XServerKeys, AChangedMappingIsReadAgain) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  ASSERT_TRUE(xkeysConnect());

  // The test's own connection finds the key code of z and adds w to it.
  xcb_connection_t* own = xcb_connect(server.display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(own), 0);
  const xcb_setup_t* setup = xcb_get_setup(own);
  uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
      own, xcb_get_keyboard_mapping(own, setup->min_keycode, count), nullptr);
  ASSERT_NE(mapping, nullptr);
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
  int perCode = mapping->keysyms_per_keycode;
  int zCode = -1;
  for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping); ++i) {
    if (keysyms[i] == 0x7a && zCode < 0) {
      zCode = setup->min_keycode + i / perCode;
    }
  }
  std::free(mapping);
  ASSERT_GE(zCode, 0) << "no key makes z";

  // Before: z is no game key. (d, pressed after it, shows that the server
  // has taken both.)
  std::string why;
  ASSERT_TRUE(server.xdotool({"keydown", "z", "d"}));
  EXPECT_TRUE(answerShows(kKeyRight, why)) << why;
  ASSERT_TRUE(server.xdotool({"keyup", "z", "d"}));
  EXPECT_TRUE(answerShows(0, why)) << why;

  const xcb_keysym_t zAndW[] = {0x7a, 0x5a, 0x77, 0x57};  // z Z, and w W in the second group
  xcb_generic_error_t* error = xcb_request_check(
      own,
      xcb_change_keyboard_mapping_checked(own, 1, static_cast<xcb_keycode_t>(zCode), 4, zAndW));
  EXPECT_EQ(error, nullptr);
  std::free(error);
  xcb_disconnect(own);

  ASSERT_TRUE(server.xdotool({"keydown", "z"}));
  EXPECT_TRUE(answerShows(kKeyUp, why)) << why;
  ASSERT_TRUE(server.xdotool({"keyup", "z"}));
  EXPECT_TRUE(answerShows(0, why)) << why;
  xkeysDisconnect();
}

// The frames go on when the server stops: ten frames without an answer, and
// the connection is dropped.
TEST(XServerKeys, TenFramesWithoutAnAnswerLoseTheServer) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  ASSERT_TRUE(xkeysConnect());  // nothing is asked yet
  ASSERT_TRUE(server.stop());
  xkeysAsk();
  for (int frame = 1; frame < 10; ++frame) {
    EXPECT_EQ(xkeysCollect(), XKeysAnswer::none) << "frame " << frame;
  }
  EXPECT_EQ(xkeysCollect(), XKeysAnswer::lost);
  EXPECT_EQ(xkeysSocket(), -1);
  EXPECT_EQ(xkeysCollect(), XKeysAnswer::lost);
  xkeysAsk();  // does nothing, and raises nothing
  xkeysDisconnect();
  EXPECT_EQ(xkeysCollect(), XKeysAnswer::none);
}

// A server slower than a frame: its answer comes frames after the question,
// and says how many.
TEST(XServerKeys, ALateAnswerSaysHowManyFramesItTook) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  ASSERT_TRUE(xkeysConnect());  // nothing is asked yet
  ASSERT_TRUE(server.stop());
  xkeysAsk();
  int frames = 0;
  for (; frames < 3; ++frames) {
    EXPECT_EQ(xkeysCollect(), XKeysAnswer::none);
  }
  ASSERT_EQ(::kill(server.pid(), SIGCONT), 0);
  XKeysAnswer answer = XKeysAnswer::none;
  while (answer == XKeysAnswer::none && frames < 9) {
    struct pollfd ready = {xkeysSocket(), POLLIN, 0};
    poll(&ready, 1, 10000);
    answer = xkeysCollect();
    ++frames;
  }
  ASSERT_EQ(answer, XKeysAnswer::fresh);
  EXPECT_EQ(xkeysAnswerAge(), frames);
  EXPECT_EQ(xkeysDown(), 0);
  xkeysDisconnect();
}

// Several questions in flight, as over ssh -X or a remote display: each
// answer reaches the program three frames after its question, a question is
// asked every frame, so every answer comes while the two asked after it
// still wait. Its age is counted from its own question, never the newest.
TEST(XServerKeys, AnAnswersAgeIsCountedFromItsOwnQuestion) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  ServerRelay relay(server.display());
  ASSERT_FALSE(relay.display().empty()) << "no display free for the relay";
  Display display(relay.display().c_str());
  ASSERT_TRUE(xkeysConnect());
  relay.holdReplies();
  constexpr int kDelay = 3;  // frames from a question to its answer
  for (int frame = 1; frame <= 12; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame > kDelay) {
      ASSERT_TRUE(relay.passReplies(1)) << "the server did not answer";
    }
    XKeysAnswer answer = xkeysCollect();
    if (frame > kDelay) {
      ASSERT_EQ(answer, XKeysAnswer::fresh);
      EXPECT_EQ(xkeysAnswerAge(), kDelay);
    } else {
      EXPECT_EQ(answer, XKeysAnswer::none);
    }
    xkeysAsk();  // at the frame's end, after its keys
  }
  xkeysDisconnect();
}

// A server lost mid-run: the connection's error is seen, and writing to it
// raises no SIGPIPE (which would end the game). Killed, its socket is closed
// and libxcb reads the end before it writes; shut for reading, the socket is
// still open and never readable, so the next question's write fails and
// raises SIGPIPE, which must be taken back.
TEST(XServerKeys, AServerLostMidRunIsLostWithoutASignal) {
  SKIP_WITHOUT_XVFB();
  for (bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "the server killed" : "its socket shut for reading");
    VirtualServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ServerRelay relay(server.display());
    ASSERT_FALSE(relay.display().empty()) << "no display free for the relay";
    Display display(killed ? server.display().c_str() : relay.display().c_str());
    ASSERT_TRUE(xkeysConnect());
    std::string why;
    ASSERT_TRUE(answerShows(0, why)) << why;
    // SIGPIPE, should one come through, is noted rather than ending the test.
    static volatile sig_atomic_t pipes = 0;
    pipes = 0;
    struct sigaction counting = {}, before = {};
    counting.sa_handler = [](int) { pipes = pipes + 1; };
    sigemptyset(&counting.sa_mask);
    sigaction(SIGPIPE, &counting, &before);
    if (killed) {
      // Its socket is closed by now: the first frame finds out, long before
      // ten frames without an answer would.
      server.kill(SIGKILL);
    } else {
      relay.shutReading();
    }
    xkeysAsk();
    EXPECT_EQ(xkeysCollect(), XKeysAnswer::lost);
    EXPECT_EQ(xkeysDown(), 0);
    xkeysAsk();  // does nothing, and raises nothing
    EXPECT_EQ(pipes, 0) << "SIGPIPE came through";
    sigaction(SIGPIPE, &before, nullptr);
    xkeysDisconnect();
  }
}

// Programs the game starts (sound plugins may) do not inherit the connection.
TEST(XServerKeys, TheSocketIsClosedOnExec) {
  SKIP_WITHOUT_XVFB();
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Display display(server.display().c_str());
  ASSERT_TRUE(xkeysConnect());
  int fd = xkeysSocket();
  ASSERT_GE(fd, 0);
  int flags = fcntl(fd, F_GETFD);
  ASSERT_GE(flags, 0);
  EXPECT_NE(flags & FD_CLOEXEC, 0);
  xkeysDisconnect();
}

#else

TEST(XServerKeys, ABuildWithoutLibxcbNeverConnects) {
  Display display(":0");
  EXPECT_FALSE(xkeysConnect());
  EXPECT_EQ(xkeysSocket(), -1);
  EXPECT_EQ(xkeysCollect(), XKeysAnswer::none);
}

#endif

}  // namespace
