// A real terminal to photograph and type into: xterm or kitty on a private
// virtual X server (Xvfb), its window read back as an RGB picture (xwd,
// xwdtopnm) and real key presses and releases sent to it (xdotool). For tests
// of what a terminal really shows, fonts and all, and of what it really sends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// An 8-bit RGB picture, row after row from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* at(int x, int y) const {
    return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
  }
  // The brightness, 0 to 255, weighting the channels equally.
  int brightness(int x, int y) const {
    const uint8_t* p = at(x, y);
    return (p[0] + p[1] + p[2]) / 3;
  }
};

// Reads a binary PPM (P6, maximum 255). On failure `why` says what was wrong.
bool parsePpm(const std::string& bytes, Image& image, std::string& why);

// Those of `programs` that are not on the PATH.
std::vector<std::string> missingPrograms(const std::vector<std::string>& programs);

// Runs a program with its standard output taken, standard input and error
// closed off, and `environment` ("NAME=value") added to ours; kills it when it
// runs past `timeoutMs`. True when it exited 0.
bool runProgram(const std::vector<std::string>& argv,
                std::string& output,
                int timeoutMs = 10000,
                const std::vector<std::string>& environment = {});

enum class Terminal : uint8_t { xterm, kitty };

const char* nameOf(Terminal terminal);

// Names the terminal in test listings.
inline void PrintTo(Terminal terminal, std::ostream* out) {
  *out << nameOf(terminal);
}

// Why a test of `terminal` cannot run here (what is missing and which Debian
// packages bring it), for GTEST_SKIP; empty when it can. `typing`: the test
// also presses keys.
std::string cannotRun(Terminal terminal, bool typing);

// The terminal's arguments for a window of `columns` x `lines` cells, white
// on black, in DejaVu Sans Mono at `points`.
std::vector<std::string> windowArguments(Terminal terminal, int columns, int lines, int points);

struct TerminalSetup {
  // The terminal's own: xterm's theme, font and geometry (-fa, -fs, -geometry
  // ...), kitty's options (-o font_size=8 ...).
  std::vector<std::string> arguments;
  std::vector<std::string> command;      // what runs inside
  std::vector<std::string> environment;  // "NAME=value" entries for the terminal and the command
};

// Xvfb on a free display with the terminal on it, at the screen's top-left
// corner with no border, running `command`. Both are ended (and waited for)
// when the object goes, on every path.
//
// xterm is started with no resources from the user's files; kitty with
// `--config NONE` on Mesa's software renderer, its window the size asked for
// (`initial_window_width`, `initial_window_height`) and not remembered.
class TerminalScreen {
 public:
  TerminalScreen(Terminal terminal, const TerminalSetup& setup);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Empty once both run and the window is mapped; otherwise what went wrong.
  const std::string& failure() const { return failure_; }
  // The terminal's window as it is now. False (with `why`) when it could not be read.
  bool shoot(Image& image, std::string& why) const;

  // Real keys, through the X server as a keyboard sends them (xdotool), to
  // the window that has the focus. Keys are X key names: "d", "space",
  // "ctrl+c". False (with `why`) when xdotool failed.
  bool focus(std::string& why) const;  // gives the terminal the focus, and waits until it has it
  bool keyDown(const std::vector<std::string>& keys, std::string& why) const;
  bool keyUp(const std::vector<std::string>& keys, std::string& why) const;
  bool press(const std::string& chord, std::string& why) const;  // down and up again

  // Waits up to `timeoutMs` for the terminal to end by itself (its command
  // ended); true when it has.
  bool ended(int timeoutMs);
  // What the terminal wrote on its standard output and error so far, for
  // failure messages.
  std::string log() const;

 private:
  bool startServer();
  bool findWindow();
  bool xdotool(const std::vector<std::string>& arguments, std::string& why) const;

  Terminal terminal_;
  std::string display_;  // ":N"
  std::string window_;   // the terminal window's id, "0x..."
  std::string logPath_;  // the terminal's standard output and error
  pid_t server_ = -1;
  pid_t terminalPid_ = -1;
  std::string failure_;
};

// Photographs `screen` until `verdict` finds nothing wrong (an empty string)
// or `deadline` passes; returns the last verdict (or why no photograph could
// be taken).
std::string shootUntil(const TerminalScreen& screen,
                       std::chrono::steady_clock::time_point deadline,
                       const std::function<std::string(const Image&)>& verdict);

// The picture the probe (tests/probe/hostprobe.cpp) writes with
// HOSTPROBE_STILL=1: 96 rows of 128 characters, '#' white, '.' black.
using ProbePicture = std::vector<std::string>;

// Waits until `deadline` for the probe to write its picture to `path`.
bool readProbePicture(const std::string& path,
                      std::chrono::steady_clock::time_point deadline,
                      ProbePicture& rows);

// What makes `rows` useless for telling a right presentation from a wrong one
// (too dark, too bright, symmetric), or empty: a flip, a shift or an
// inversion must change the picture.
std::string unlikeItsMirrors(const ProbePicture& rows);
