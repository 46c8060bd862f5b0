// The game in a real terminal under Xvfb, played with real key presses and
// releases, and its --record file watched as it grows: which frame took which
// key, and when. For tests of how keys held on a real keyboard reach the game.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Scratch.h"
#include "tests/support/Screenshot.h"

using SteadyTime = std::chrono::steady_clock::time_point;

// When each frame of a recording was taken. A recording has one byte a frame,
// written as the frame takes its key, so the file's growth is the frames'
// clock.
class RecordingWatch {
 public:
  explicit RecordingWatch(std::string path) : path_(std::move(path)) {}

  // Notes the frames recorded since the last look, as taken now; returns the
  // frames recorded so far.
  std::size_t look();
  // Looks every millisecond until `done` holds (true) or `timeout` passes.
  bool watchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  void watchFor(std::chrono::milliseconds time) {
    watchUntil([] { return false; }, time);
  }

  std::size_t frames() const { return times_.size(); }
  const std::vector<SteadyTime>& times() const { return times_; }  // when each frame was seen
  std::string bytes() const { return contentOf(path_); }           // the recording now

 private:
  std::string path_;
  std::vector<SteadyTime> times_;
};

// The frames around a hold: how many the recording had just before the keys
// went down and just after, just before they came up and just after, and when
// the watch that followed the release ended.
struct Hold {
  std::size_t pressBefore = 0;
  std::size_t pressAfter = 0;
  std::size_t releaseBefore = 0;
  std::size_t releaseAfter = 0;
  std::size_t watchedTo = 0;
  SteadyTime pressed{};  // once the keys were down
  SteadyTime released{};
};

// The first frame taken at or after `when` (times.size() when none was).
std::size_t frameAt(const std::vector<SteadyTime>& times, SteadyTime when);

// What one hold did to one recorded byte (`key`). The frames of the hold run
// from just before the press was sent to just before the release was; the
// frames after it, from there to the end of the watch.
struct HoldFigures {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t frames = 0;         // frames of the hold
  double framesPerSecond = 0;     // over the hold
  std::size_t steered = 0;        // frames of the hold that took `key`
  std::size_t firstStep = kNone;  // the first frame from the press on that took it
  std::size_t longestRun = 0;     // the most frames of the hold in a row that took it
  double secondStepMs = -1;       // the first step to the next; -1 when there was none
  std::size_t steeredAfter = 0;   // frames after the release that took it
};

HoldFigures measureHold(const std::string& recording,
                        const std::vector<SteadyTime>& times,
                        const Hold& hold,
                        char key);

// One line for the test's output: "93 frames (62.0 a second): 24 steered ...".
std::string describe(const HoldFigures& figures);

// `asteroides --record FILE OPTIONS...` in a real terminal (a window of
// 130 x 50 cells, DejaVu Sans Mono at 8 points), from a shell that reads the
// terminal's keyboard flags before and after it (tests/probe/keyflags.cpp)
// and keeps its exit status. The window has the focus. Everything is ended
// when the object goes. `launcher` goes before the game in its command line
// ("env", "DISPLAY=:5"): set there, the game's environment is not the
// terminal's.
class TerminalGame {
 public:
  TerminalGame(Terminal terminal,
               const std::vector<std::string>& options,
               const std::vector<std::string>& launcher = {});
  TerminalGame(const TerminalGame&) = delete;
  TerminalGame& operator=(const TerminalGame&) = delete;

  // Empty while the game runs in a focused window; otherwise what went wrong.
  const std::string& failure() const { return failure_; }

  // Waits until the game has taken `count` frames; false (with `why`) when it
  // ended or did not get there in time.
  bool waitForFrames(std::size_t count, std::string& why);
  // Waits for the title after the start-up pictures, starts a level with the
  // space bar, and waits until the flight is under way.
  bool startLevel(std::string& why);
  // Holds `keys` (X key names, "d") down together for `time`, then lets them
  // go and watches for `after`.
  bool hold(const std::vector<std::string>& keys,
            std::chrono::milliseconds time,
            std::chrono::milliseconds after,
            Hold& hold,
            std::string& why);
  // Presses `chord` ("q", "ctrl+c"), then waits for the game, the reading
  // after it and the terminal to end.
  bool end(const std::string& chord, std::string& why);

  // After `end`. The game's exit status as the shell saw it ("0", "130" for
  // an interrupt); the keyboard flags before and after it ("0", "none"); the
  // recording; what the game wrote on its standard error.
  std::string status() const;
  std::string flagsBefore() const;
  std::string flagsAfter() const;
  std::string recording() const { return watch_.bytes(); }
  std::string errors() const;

  RecordingWatch& watch() { return watch_; }
  const TerminalScreen& screen() const { return *screen_; }

 private:
  std::string ended() const;  // why the game is no longer there, or empty

  Scratch folder_;
  std::unique_ptr<TerminalScreen> screen_;
  RecordingWatch watch_;
  std::string failure_;
};
