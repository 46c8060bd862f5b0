#include "tests/support/TerminalGame.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The game's start-up: one long frame, 150 title frames and 50 of the pilot's
// picture; the title's frames follow, and the first of them that takes a
// space starts a level.
constexpr std::size_t kStartUpFrames = 1 + 150 + 50;
// Long enough for a loaded machine (and a sanitised build) to get there.
constexpr milliseconds kPatience{60000};

double msBetween(SteadyTime from, SteadyTime to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

}  // namespace

std::size_t RecordingWatch::look() {
  struct stat about;
  if (stat(path_.c_str(), &about) == 0) {
    auto now = Clock::now();
    while (times_.size() < static_cast<std::size_t>(about.st_size)) {
      times_.push_back(now);
    }
  }
  return times_.size();
}

bool RecordingWatch::watchUntil(const std::function<bool()>& done, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    look();
    if (done()) {
      return true;
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(milliseconds(1));
  }
}

std::size_t frameAt(const std::vector<SteadyTime>& times, SteadyTime when) {
  return static_cast<std::size_t>(std::lower_bound(times.begin(), times.end(), when) -
                                  times.begin());
}

HoldFigures measureHold(const std::string& recording,
                        const std::vector<SteadyTime>& times,
                        const Hold& hold,
                        char key) {
  HoldFigures figures;
  std::size_t from = std::min(hold.pressBefore, recording.size());
  std::size_t to = std::min(hold.releaseBefore, recording.size());
  std::size_t end = std::min(hold.watchedTo, recording.size());
  figures.frames = to > from ? to - from : 0;
  double seconds = msBetween(hold.pressed, hold.released) / 1000;
  figures.framesPerSecond = seconds > 0 ? static_cast<double>(figures.frames) / seconds : 0;
  std::size_t run = 0;
  std::size_t secondStep = HoldFigures::kNone;
  for (std::size_t i = from; i < end; ++i) {
    bool took = recording[i] == key;
    if (i < to) {
      figures.steered += took ? 1 : 0;
      run = took ? run + 1 : 0;
      figures.longestRun = std::max(figures.longestRun, run);
    } else {
      figures.steeredAfter += took ? 1 : 0;
    }
    if (took && figures.firstStep == HoldFigures::kNone) {
      figures.firstStep = i;
    } else if (took && secondStep == HoldFigures::kNone) {
      secondStep = i;
    }
  }
  if (secondStep != HoldFigures::kNone && secondStep < times.size()) {
    figures.secondStepMs = msBetween(times[figures.firstStep], times[secondStep]);
  }
  return figures;
}

std::string describe(const HoldFigures& figures) {
  char line[256];
  std::snprintf(line, sizeof line,
                "%zu frames held (%.1f a second): %zu steered, at most %zu in a row; "
                "the second step %.0f ms after the first; %zu steered after the release",
                figures.frames, figures.framesPerSecond, figures.steered, figures.longestRun,
                figures.secondStepMs, figures.steeredAfter);
  return line;
}

TerminalGame::TerminalGame(Terminal terminal,
                           const std::vector<std::string>& options,
                           const std::vector<std::string>& launcher)
    : watch_(folder_.file("keys")) {
  // The flags are read around the game, whatever it ends with; an interrupt
  // meant for the game reaches the shell too (they share the foreground),
  // and the trap keeps the shell going, without changing what the game gets.
  static const char kScript[] =
      "keyflags=$1 folder=$2; shift 2\n"
      "trap : INT QUIT\n"
      "\"$keyflags\" \"$folder/flags-before\"\n"
      "\"$@\" 2>\"$folder/errors\"\n"
      "echo $? >\"$folder/status.part\" && mv \"$folder/status.part\" \"$folder/status\"\n"
      "\"$keyflags\" \"$folder/flags-after\"\n"
      ": >\"$folder/done\"\n";
  std::string folder = folder_.file("");
  folder.pop_back();
  TerminalSetup setup;
  setup.arguments = windowArguments(terminal, 130, 50, 8);
  setup.command = {"sh", "-c", kScript, "sh", KEYFLAGS_BINARY, folder};
  setup.command.insert(setup.command.end(), launcher.begin(), launcher.end());
  setup.command.insert(setup.command.end(), {ASTEROIDES_BINARY, "--record", folder_.file("keys")});
  setup.command.insert(setup.command.end(), options.begin(), options.end());
  screen_ = std::make_unique<TerminalScreen>(terminal, setup);
  failure_ = screen_->failure();
  if (failure_.empty()) {
    screen_->focus(failure_);
  }
}

std::string TerminalGame::ended() const {
  std::string status = firstLine(contentOf(folder_.file("status")));
  if (!status.empty()) {
    return "the game ended with status " + status + ": " + errors();
  }
  return "";
}

bool TerminalGame::waitForFrames(std::size_t count, std::string& why) {
  if (!failure_.empty()) {
    why = failure_;
    return false;
  }
  std::string gone;
  if (watch_.watchUntil(
          [&] {
            gone = ended();
            return watch_.frames() >= count || !gone.empty();
          },
          kPatience) &&
      gone.empty()) {
    return true;
  }
  why = "waiting for frame " + std::to_string(count) + " of the game, " +
        (gone.empty() ? "in vain after " + std::to_string(watch_.frames()) : gone);
  return false;
}

bool TerminalGame::startLevel(std::string& why) {
  if (!waitForFrames(kStartUpFrames + 3, why) || !screen_->press("space", why)) {
    return false;
  }
  std::size_t space = std::string::npos;
  std::string gone;
  bool started = watch_.watchUntil(
      [&] {
        space = watch_.bytes().find(' ', kStartUpFrames);
        gone = ended();
        return space != std::string::npos || !gone.empty();
      },
      kPatience);
  if (!started || !gone.empty()) {
    why = "waiting for the space bar to start a level, " + (gone.empty() ? "in vain" : gone);
    return false;
  }
  // The start's two long frames, then a while of flight.
  return waitForFrames(space + 1 + 2 + 20, why);
}

bool TerminalGame::hold(const std::vector<std::string>& keys,
                        milliseconds time,
                        milliseconds after,
                        Hold& hold,
                        std::string& why) {
  if (!failure_.empty()) {
    why = failure_;
    return false;
  }
  hold.pressBefore = watch_.look();
  if (!screen_->keyDown(keys, why)) {
    return false;
  }
  hold.pressed = Clock::now();
  hold.pressAfter = watch_.look();
  watch_.watchFor(time - std::chrono::duration_cast<milliseconds>(Clock::now() - hold.pressed));
  hold.releaseBefore = watch_.look();
  bool released = screen_->keyUp(keys, why);
  hold.released = Clock::now();
  hold.releaseAfter = watch_.look();
  watch_.watchFor(after);
  hold.watchedTo = watch_.look();
  std::string gone = ended();
  if (released && !gone.empty()) {
    why = "during the hold, " + gone;
    return false;
  }
  return released;
}

bool TerminalGame::end(const std::string& chord, std::string& why) {
  if (!failure_.empty()) {
    why = failure_;
    return false;
  }
  if (!screen_->press(chord, why)) {
    return false;
  }
  // The run is over once the script's last step is done. kitty itself, in
  // software rendering on a loaded machine, may linger long after its shell
  // has gone; it is ended with the screen, like every process of the test.
  auto deadline = Clock::now() + kPatience;
  bool over = false;
  while (!over && Clock::now() < deadline) {
    struct stat about;
    over = stat(folder_.file("done").c_str(), &about) == 0 || screen_->ended(50);
  }
  if (!over) {
    // What the game took last, and whether it ended, tell a key that never
    // arrived from a game or a shell that did not end.
    std::string keys = watch_.bytes();
    std::string gone = ended();
    why = "the terminal was still there after " + chord + " (" +
          (gone.empty() ? std::string("the game still running") : gone) +
          "; its last frames took \"" +
          keys.substr(keys.size() - std::min<std::size_t>(keys.size(), 80)) +
          "\"): " + screen_->log();
    return false;
  }
  watch_.look();
  return true;
}

std::string TerminalGame::status() const {
  return firstLine(contentOf(folder_.file("status")));
}

std::string TerminalGame::flagsBefore() const {
  return firstLine(contentOf(folder_.file("flags-before")));
}

std::string TerminalGame::flagsAfter() const {
  return firstLine(contentOf(folder_.file("flags-after")));
}

std::string TerminalGame::errors() const {
  return contentOf(folder_.file("errors"));
}
