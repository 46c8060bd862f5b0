// Where held keys come from, in a real pseudo-terminal played by the test:
// the key source chosen at start (the protocol, the X server, joined repeats,
// typed bytes) and its fallbacks, then joined repeats with the bytes timed as
// a keyboard sends them (the first, the repeat delay, a repeat every 40 ms).
// The recording (a byte a frame) shows what each frame took.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ServerRelay.h"
#include "tests/support/VirtualServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kAsk = "\033[?u\033[c";
const std::string kPush = "\033[>11u";
const std::string kPop = "\033[<u";
const std::string kFocusOn = "\033[?1004h";
const std::string kFocusOff = "\033[?1004l";
const std::string kHideCursor = "\033[?25l";
const std::string kAttributes = "\033[?62;22c";

// The sockets a process holds open: the X server's connection is its only one.
int socketsOf(pid_t pid) {
  std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    return -1;
  }
  int sockets = 0;
  while (struct dirent* entry = readdir(dir)) {
    char target[256];
    std::string link = folder + "/" + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)).rfind("socket:", 0) == 0) {
      ++sockets;
    }
  }
  closedir(dir);
  return sockets;
}

// The probe with -b half and a recording, on a terminal the test plays;
// with `toFile`, its standard output goes to a file instead, as with
// `> FILE` typed at the terminal.
struct Game {
  Scratch scratch;
  std::string recording = scratch.file("keys");
  std::string outputFile;
  std::unique_ptr<PtyJob> job;

  explicit Game(std::vector<std::string> extra = {},
                std::vector<std::string> environment = {},
                bool toFile = false)
      : outputFile(toFile ? scratch.file("output") : "") {
    std::vector<std::string> arguments = {"-b", "half", "--record", recording};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    job = std::make_unique<PtyJob>(HOSTPROBE_BINARY, arguments,
                                   PtySetup{.environment = environment, .outputFile = outputFile});
  }

  std::string keys() const { return contentOf(recording); }
  bool waitFor(const std::function<bool()>& done) { return job->pumpUntil(done, 30); }
  bool frames(std::size_t n) {
    std::size_t wanted = keys().size() + n;
    return waitFor([&] { return keys().size() >= wanted; });
  }
  // What the program wrote to its standard output.
  std::string written() const { return outputFile.empty() ? job->output : contentOf(outputFile); }
  bool found(const std::string& bytes, std::size_t from = 0) const {
    return written().find(bytes, from) != std::string::npos;
  }
  std::size_t count(const std::string& bytes) const {
    std::string all = written();
    std::size_t n = 0;
    for (std::size_t at = all.find(bytes); at != std::string::npos; at = all.find(bytes, at + 1)) {
      ++n;
    }
    return n;
  }
  // Answers the questions at start as xterm does (the device attributes
  // alone) or as a terminal that speaks the protocol and keeps the flags.
  void start(bool protocol) {
    ASSERT_TRUE(waitFor([&] { return found(kAsk); })) << "no question";
    if (protocol) {
      job->type("\033[?0u" + kAttributes);
      ASSERT_TRUE(waitFor([&] { return found(kPush + kAsk); })) << "no push";
      job->type("\033[?11u" + kAttributes);
    } else {
      job->type(kAttributes);
    }
    ASSERT_TRUE(waitFor([&] { return found(kHideCursor); }));
    ASSERT_TRUE(frames(3));
  }
  // Types `bytes` at `when`, reading the output meanwhile.
  // The output is read until just before, then the last few milliseconds
  // slept exactly: the reads poll 10 ms at a time.
  void typeAt(Clock::time_point when, const std::string& bytes) {
    job->pumpUntil([&] { return Clock::now() >= when - 12ms; }, 30);
    std::this_thread::sleep_until(when);
    job->type(bytes);
  }
  // A key held as a keyboard sends it: the first byte, the repeat delay,
  // then a repeat every 40 ms until `length` has passed. Returns the
  // recording's length when the repeats began and when they ended.
  std::pair<std::size_t, std::size_t> hold(char key, std::chrono::milliseconds length) {
    auto start = Clock::now();
    job->type(std::string(1, key));
    auto next = start + 600ms;
    typeAt(next, std::string(1, key));
    std::size_t repeating = 0;
    int repeat = 1;
    for (next += 40ms; next < start + length; next += 40ms, ++repeat) {
      typeAt(next, std::string(1, key));
      if (repeat == 1) {
        repeating = keys().size();
      }
    }
    return {repeating, keys().size()};
  }
  void quit() {
    job->type("q");
    expectExitedRestoring(*job, job->finish(), 0);
  }
};

std::size_t countOf(const std::string& keys, char key, std::size_t from = 0) {
  return static_cast<std::size_t>(std::count(
      keys.begin() + static_cast<std::ptrdiff_t>(std::min(from, keys.size())), keys.end(), key));
}

// A hold's frames, for failure messages: '|' where the repeats began and ended.
std::string marked(const std::string& keys, std::size_t from, std::size_t to) {
  return keys.substr(0, from) + "|" + keys.substr(from, to - from) + "|" + keys.substr(to);
}

// --- The key source.

#ifdef ASTEROIDES_HAVE_XCB
constexpr bool kWithXcb = true;
#else
constexpr bool kWithXcb = false;
#endif

TEST(KeySource, ChosenAtStartFromWhatIsThere) {
  std::string missing = missingPrograms({"Xvfb"}).empty() ? "" : "Xvfb";
  enum class Display { unset, live, stopped };
  struct Case {
    const char* name;
    bool protocol;
    Display display;
    std::vector<std::string> options;
    bool focus;  // focus reporting on
    // The X server's connection held while the game runs; -1: not checked
    // (a connection given up at its deadline may still hang in the kernel).
    int connected;
    // Standard output a file, standard input still the terminal: nothing
    // asked, and none of the modes that only a terminal takes.
    bool toFile = false;
  } cases[] = {
      {"the protocol answered, a server there too", true, Display::live, {}, true, 0},
      {"DISPLAY unset", false, Display::unset, {}, true, 0},
      {"a stopped server", false, Display::stopped, {}, true, -1},
      {"a server that answers", false, Display::live, {}, true, kWithXcb ? 1 : 0},
      {"a server, typed keys asked for", false, Display::live, {"--keys=typed"}, false, 0},
      {"standard output a file", false, Display::unset, {}, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VirtualServer> server;
    std::vector<std::string> environment;
    if (c.display != Display::unset) {
      if (!missing.empty()) {
        std::printf("skipped without Xvfb: %s\n", c.name);
        continue;
      }
      server = std::make_unique<VirtualServer>();
      ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
      if (c.display == Display::stopped) {
        ASSERT_TRUE(server->stop());
      }
      environment.push_back("DISPLAY=" + server->display());
    }
    auto started = Clock::now();
    Game game(c.options, environment, c.toFile);
    if (c.options.empty() && !c.toFile) {
      game.start(c.protocol);
    } else {
      ASSERT_TRUE(game.waitFor([&] { return game.found(kHideCursor); }));
      ASSERT_TRUE(game.frames(3));
    }
    // A server that never answers costs the start at most its 200 ms (and
    // a loaded machine's share).
    EXPECT_LT(Clock::now() - started, 10s);
    EXPECT_EQ(game.found(kPush), c.protocol);
    EXPECT_EQ(game.found(kFocusOn), c.focus);
    if (c.connected >= 0) {
      EXPECT_EQ(socketsOf(game.job->job()), c.connected);
    }
    // A tap steers once, whatever the source.
    std::size_t mark = game.keys().size();
    game.job->type(c.protocol ? "\033[100u\033[100;1:3u" : "d");
    ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'd', mark) > 0; }));
    ASSERT_TRUE(game.frames(10));
    if (c.connected != 1) {
      EXPECT_EQ(countOf(game.keys(), 'd', mark), 1u) << game.keys().substr(mark);
    }
    game.quit();
    EXPECT_EQ(game.count(kFocusOff), c.focus ? 1u : 0u);
    if (c.toFile) {
      // Focus reporting, the keyboard protocol's flags and the alternate
      // screen are the terminal's; hiding the cursor is part of the picture.
      for (const char* mode : {"\033[?1004", "\033[>", "\033[<u", "\033[?u", "\033[?1049"}) {
        EXPECT_FALSE(game.found(mode)) << "in the file: " << mode + 1;
      }
      EXPECT_TRUE(game.found(kHideCursor));
    }
  }
}

// The X server's source falls back to joined repeats for the rest of the run
// when the connection is lost, or the server never sees the keys (a hold's
// repeats find the key up); -k held is kept then, not refused.
TEST(KeySource, TheServerLostOrBlindFallsBackToJoinedRepeats) {
  if (!kWithXcb) {
    GTEST_SKIP() << "this build has no libxcb";
  }
  if (!missingPrograms({"Xvfb"}).empty()) {
    GTEST_SKIP() << "needs Xvfb (apt-get install xvfb)";
  }
  enum class Loss {
    killed,  // the server is ended mid-run
    // The connection is shut for reading mid-run, through a relay: still
    // open, never readable, so the next question's write raises SIGPIPE.
    shut,
    blind,  // the server never sees a key down
  };
  struct Case {
    const char* name;
    Loss loss;
    std::vector<std::string> options;
  } cases[] = {
      {"the connection lost mid-run", Loss::killed, {}},
      {"the connection shut for reading mid-run", Loss::shut, {}},
      {"a server that never shows a key down", Loss::blind, {}},
      {"blind while -k held", Loss::blind, {"--keys=held"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    std::unique_ptr<ServerRelay> relay;
    if (c.loss == Loss::shut) {
      relay = std::make_unique<ServerRelay>(server.display());
      ASSERT_FALSE(relay->display().empty()) << "no display free for the relay";
    }
    Game game(c.options, {"DISPLAY=" + (relay ? relay->display() : server.display())});
    game.start(false);
    ASSERT_EQ(socketsOf(game.job->job()), 1);
    if (c.loss != Loss::blind) {
      if (c.loss == Loss::killed) {
        server.end();
      } else {
        relay->shutReading();
      }
      ASSERT_TRUE(game.waitFor([&] { return socketsOf(game.job->job()) != 1; }));
      if (socketsOf(game.job->job()) != 0) {
        int status = game.job->finish();
        FAIL() << "the game ended, "
               << (WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                                       : "status " + std::to_string(WEXITSTATUS(status)));
      }
    }
    const auto held = game.hold('d', 1500ms);
    const std::size_t from = held.first, to = held.second;
    ASSERT_TRUE(game.frames(30));
    EXPECT_EQ(socketsOf(game.job->job()), 0) << "the server still used";
    // Joined: the repeats' frames steer, each of them.
    std::string keys = game.keys();
    std::string repeats = keys.substr(from + 8, to - (from + 8));
    EXPECT_EQ(repeats, std::string(repeats.size(), 'd')) << marked(keys, from, to);
    EXPECT_GE(repeats.size(), 10u) << marked(keys, from, to);
    game.quit();
  }
}

// With the X server as the source, a key the server still shows down stops
// steering at once when the window loses the focus, and a stop (Ctrl-Z, then
// fg) ends its hold too: only the key's next byte starts it again, whatever
// the server shows meanwhile.
TEST(KeySource, AFocusOutAndAStopLetTheServersHoldsGo) {
  if (!kWithXcb) {
    GTEST_SKIP() << "this build has no libxcb";
  }
  std::vector<std::string> missing = missingPrograms({"Xvfb", "xdotool"});
  if (!missing.empty()) {
    GTEST_SKIP() << "needs Xvfb and xdotool; missing: " << missing[0]
                 << " (apt-get install xvfb xdotool)";
  }
  VirtualServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Game game({}, {"DISPLAY=" + server.display()});
  game.start(false);
  ASSERT_EQ(socketsOf(game.job->job()), 1) << "not the X server's source";
  ASSERT_TRUE(server.xdotool({"keydown", "d"}));
  // The key's byte starts a hold that lasts while the server shows it down.
  auto held = [&](const char* bytes) {
    std::size_t mark = game.keys().size();
    game.job->type(bytes);
    ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'd', mark) > 0; }));
    ASSERT_TRUE(game.frames(10));
    std::string keys = game.keys();
    EXPECT_EQ(keys.substr(keys.size() - 10), std::string(10, 'd')) << keys.substr(mark);
  };
  // Frames taken after `mark`: one may have read its keys before the
  // focus-out or the stop came; none after that steers.
  auto letGo = [&](const char* after, std::size_t mark) {
    ASSERT_TRUE(game.frames(15));
    EXPECT_LE(countOf(game.keys(), 'd', mark), 1u) << after << ": " << game.keys().substr(mark);
  };
  held("d");
  game.job->type("\033[O");
  letGo("the focus-out", game.keys().size());
  held("\033[Id");

  std::size_t output = game.job->output.size();
  game.job->type("\x1a");
  ASSERT_TRUE(game.waitFor(
      [&] { return game.job->echoing() && game.found(kFocusOff, output) && game.job->stopped(); }));
  output = game.job->output.size();
  kill(game.job->job(), SIGCONT);
  ASSERT_TRUE(game.waitFor([&] { return game.found(kFocusOn, output); }));
  letGo("the stop", game.keys().size());
  held("d");
  ASSERT_TRUE(server.xdotool({"keyup", "d"}));
  game.quit();
}

TEST(KeySource, KeysHeldIsRefusedWithNeitherTheProtocolNorAServer) {
  Game game({"--keys=held"});
  ASSERT_TRUE(game.waitFor([&] { return game.found(kAsk); }));
  game.job->type(kAttributes);
  expectExitedRestoring(*game.job, game.job->finish(), 2);
  std::size_t line = game.job->output.find("asteroides: --keys=held needs ");
  ASSERT_NE(line, std::string::npos) << game.job->output;
  std::string text = game.job->output.substr(line);
  EXPECT_NE(text.find("kitty keyboard protocol"), std::string::npos) << text;
  EXPECT_NE(text.find("DISPLAY"), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

// Standard input a file: typed keys, a byte a frame, nothing asked, no
// server, even with -b auto and a server to ask.
TEST(KeySource, StandardInputFromAFileIsTyped) {
  std::unique_ptr<VirtualServer> server;
  std::vector<std::string> environment = {"DISPLAY=:0"};
  if (missingPrograms({"Xvfb"}).empty()) {
    server = std::make_unique<VirtualServer>();
    environment = {"DISPLAY=" + server->display()};
  }
  Scratch scratch;
  std::string input = scratch.file("input");
  std::string recording = scratch.file("keys");
  {
    FILE* file = std::fopen(input.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("ddxq", file);
    std::fclose(file);
  }
  std::string output;
  std::string command = std::string("exec '") + HOSTPROBE_BINARY + "' -b auto --record '" +
                        recording + "' < '" + input + "'";
  ASSERT_TRUE(runProgram({"sh", "-c", command}, output, 30000, environment));
  EXPECT_EQ(contentOf(recording), "dd.q");
  EXPECT_EQ(output.find("\033[c"), std::string::npos) << "something was asked";
  EXPECT_EQ(output.find(kFocusOn), std::string::npos);
}

// A string the terminal never ends (ESC P, ESC _, ESC ]) is given up after
// 30 frames whatever the source, and what followed it is input.
TEST(KeySource, AnUnfinishedStringIsGivenUpAndWhatFollowsIsInput) {
  enum class Mode { typed, protocol, joined };
  struct Case {
    const char* name;
    Mode mode;
    std::string opening;
  } cases[] = {
      {"typed, ESC P", Mode::typed, "\033P"},       {"typed, ESC _", Mode::typed, "\033_"},
      {"typed, ESC ]", Mode::typed, "\033]"},       {"protocol, ESC P", Mode::protocol, "\033P"},
      {"protocol, ESC _", Mode::protocol, "\033_"}, {"protocol, ESC ]", Mode::protocol, "\033]"},
      {"joined, ESC P", Mode::joined, "\033P"},     {"joined, ESC _", Mode::joined, "\033_"},
      {"joined, ESC ]", Mode::joined, "\033]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool typed = c.mode == Mode::typed;
    Game game(typed ? std::vector<std::string>{"--keys=typed"} : std::vector<std::string>{});
    if (typed) {
      ASSERT_TRUE(game.waitFor([&] { return game.found(kHideCursor); }));
      ASSERT_TRUE(game.frames(3));
    } else {
      game.start(c.mode == Mode::protocol);
    }
    std::size_t mark = game.keys().size();
    // Plain bytes after it: a new sequence would end the string at once.
    game.job->type(c.opening + "1xd");
    ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'd', mark) > 0; }));
    std::size_t d = game.keys().find('d', mark);
    EXPECT_GE(d, mark + 30) << game.keys().substr(mark);
    EXPECT_LE(d, mark + 60) << game.keys().substr(mark);
    game.quit();
  }
}

// --- Joined repeats, bytes timed as a keyboard sends them.

class JoinedInATerminal : public ::testing::Test {
 protected:
  void SetUp() override { game.start(false); }
  Game game;
};

TEST_F(JoinedInATerminal, ATapAndADoubleTapStepOncePerTap) {
  std::size_t mark = game.keys().size();
  game.job->type("d");
  ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'd', mark) > 0; }));
  game.typeAt(Clock::now() + 300ms, "d");
  ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'd', mark) > 1; }));
  ASSERT_TRUE(game.frames(20));
  std::string keys = game.keys().substr(mark);
  EXPECT_EQ(countOf(keys, 'd'), 2u) << keys;
  // Bytes read together count as one.
  mark = game.keys().size();
  game.job->type("aaaa");
  ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'a', mark) > 0; }));
  ASSERT_TRUE(game.frames(20));
  EXPECT_EQ(countOf(game.keys(), 'a', mark), 1u) << game.keys().substr(mark);
  game.quit();
}

TEST_F(JoinedInATerminal, AHoldSteersInEveryFrameOfItsRepeatsAndStopsSoonAfter) {
  std::size_t start = game.keys().size();
  const auto held = game.hold('d', 1600ms);
  const std::size_t from = held.first, to = held.second;
  // The silence after: a joined key outlives its last repeat by at most
  // 150 ms, a few frames; these are well after that.
  game.job->pumpUntil([] { return false; }, 1);
  std::size_t quiet = game.keys().size();
  ASSERT_TRUE(game.frames(20));
  std::string keys = game.keys();
  // The first byte steers, then nothing through the repeat delay.
  std::size_t first = keys.find('d', start);
  ASSERT_LT(first, from) << marked(keys, from, to);
  EXPECT_EQ(keys.substr(first + 1, 10), std::string(10, '.')) << marked(keys, from, to);
  // A few frames after the repeats began, d in every frame until they end.
  std::string repeats = keys.substr(from + 4, to - (from + 4));
  EXPECT_EQ(repeats, std::string(repeats.size(), 'd')) << marked(keys, from, to);
  EXPECT_GE(repeats.size(), 15u) << marked(keys, from, to);
  EXPECT_EQ(countOf(keys, 'd', quiet), 0u) << marked(keys, from, to);
  game.quit();
}

TEST_F(JoinedInATerminal, AnotherKeyMidHoldLetsTheFirstGo) {
  const auto held = game.hold('d', 1200ms);
  const std::size_t from = held.first, to = held.second;
  game.job->type("w");
  ASSERT_TRUE(game.waitFor([&] {
    std::string k = game.keys();
    return k.find_first_of("wI", to) != std::string::npos;
  }));
  ASSERT_TRUE(game.frames(20));
  std::string keys = game.keys();
  std::size_t w = keys.find_first_of("wI", to);
  // d steers at most up to the frame that took w, and never after.
  EXPECT_EQ(keys.find_first_of("dI", w + 1), std::string::npos) << marked(keys, from, to);
  game.quit();
}

// A lone ESC is the Escape key, not the start of a sequence that swallows
// the keys after it: 200 bytes queued with one among them, then q, quits in
// the frame that reads them.
TEST_F(JoinedInATerminal, QueuedBytesWithAnEscapeThenQQuitAtOnce) {
  std::string queued;
  for (int i = 0; i < 100; ++i) {
    queued += i == 60 ? "\033" : "x";
    queued += 'd';
  }
  std::size_t mark = game.keys().size();
  game.job->type(queued + "q");
  expectExitedRestoring(*game.job, game.job->finish(), 0);
  std::string keys = game.keys();
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back(), 'q');
  EXPECT_LE(keys.size(), mark + 2) << keys.substr(mark);
}

TEST_F(JoinedInATerminal, ALoneEscapeIsTheEscapeKeyAndWhatFollowsIsInput) {
  std::size_t mark = game.keys().size();
  game.job->type("\033");
  ASSERT_TRUE(game.frames(10));
  game.job->type("d");
  ASSERT_TRUE(game.waitFor([&] { return countOf(game.keys(), 'd', mark) > 0; }));
  mark = game.keys().size();
  game.job->type("\033q");
  expectExitedRestoring(*game.job, game.job->finish(), 0);
  EXPECT_LE(game.keys().size(), mark + 2);
  EXPECT_EQ(game.keys().back(), 'q');
}

// Focus reporting without the protocol: a focus-out lets a joined key go at
// once; Ctrl-Z turns reporting off with the rest of the restore, and the
// continue turns it on again, with no key held.
TEST_F(JoinedInATerminal, FocusOutLetsGoAndAStopTurnsReportingOff) {
  const auto held = game.hold('d', 1200ms);
  const std::size_t from = held.first, to = held.second;
  // Without the focus-out, d would outlive this repeat by 60 ms, 4 frames.
  std::size_t mark = game.keys().size();
  game.job->type("d\033[O");
  ASSERT_TRUE(game.frames(12));
  EXPECT_LE(countOf(game.keys(), 'd', mark), 2u) << marked(game.keys(), from, to);

  std::size_t output = game.job->output.size();
  game.job->type("\x1a");
  ASSERT_TRUE(game.waitFor(
      [&] { return game.job->echoing() && game.found(kFocusOff, output) && game.job->stopped(); }));
  output = game.job->output.size();
  kill(game.job->job(), SIGCONT);
  ASSERT_TRUE(game.waitFor([&] { return game.found(kFocusOn, output); }));
  EXPECT_FALSE(game.found(kPush));
  game.quit();
  EXPECT_EQ(game.job->count(kFocusOn), 2u);
  EXPECT_EQ(game.job->count(kFocusOff), 2u);
}

// Plain bytes as the terminal types them: an arrow's sequence steers as its
// letter, in either form; caps lock's upper case as the lower; Ctrl-L redraws.
TEST_F(JoinedInATerminal, ArrowsAndCapsLockSteerAsTheLetters) {
  struct {
    std::string bytes;
    char recorded;
  } cases[] = {
      {"\033[A", 'w'}, {"\033[D", 'a'}, {"\033[B", 's'}, {"\033[C", 'd'},
      {"\033OA", 'w'}, {"\033OC", 'd'}, {"W", 'w'},      {"D", 'd'},
  };
  for (const auto& c : cases) {
    std::size_t mark = game.keys().size();
    game.job->type(c.bytes);
    ASSERT_TRUE(game.waitFor([&] {
      return game.keys().find_first_not_of('.', mark) != std::string::npos;
    })) << c.bytes;
    ASSERT_TRUE(game.frames(12));
    std::string keys = game.keys().substr(mark);
    EXPECT_EQ(keys.find_first_not_of('.'), keys.find_last_not_of('.')) << c.bytes << ": " << keys;
    EXPECT_EQ(keys[keys.find_first_not_of('.')], c.recorded) << c.bytes << ": " << keys;
  }
  // An arrow with Shift, Ctrl or Alt (as xterm sends them) is no key.
  for (const char* modified : {"\033[1;2C", "\033[1;5C", "\033[1;3C"}) {
    std::size_t mark = game.keys().size();
    game.job->type(modified);
    ASSERT_TRUE(game.frames(12));
    EXPECT_EQ(game.keys().find_first_not_of('.', mark), std::string::npos)
        << modified + 1 << ": " << game.keys().substr(mark);
  }
  std::size_t output = game.job->output.size();
  game.job->type("\x0c");
  ASSERT_TRUE(game.waitFor([&] { return game.found("\033[H\033[2J", output); }));
  game.quit();
}

}  // namespace
