// A real terminal to photograph: xterm on a private virtual X server (Xvfb),
// and its window read back as an RGB picture (xwd, xwdtopnm). For tests of
// what a terminal really shows, fonts and all.
#pragma once

#include <sys/types.h>

#include <cstdint>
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
// closed off; kills it when it runs past `timeoutMs`. True when it exited 0.
bool runProgram(const std::vector<std::string>& argv, std::string& output, int timeoutMs = 10000);

struct XtermSetup {
  std::vector<std::string> xtermArguments;  // theme, font, geometry, -ti ...
  std::vector<std::string> command;         // what runs inside, after -e
  std::vector<std::string> environment;     // "NAME=value" entries for xterm and the command
};

// Xvfb on a free display with xterm on it, at the screen's top-left corner
// with no border, running `command`. Both are ended (and waited for) when the
// object goes, on every path.
class XtermScreen {
 public:
  explicit XtermScreen(const XtermSetup& setup);
  ~XtermScreen();
  XtermScreen(const XtermScreen&) = delete;
  XtermScreen& operator=(const XtermScreen&) = delete;

  // Empty once both run and the window is mapped; otherwise what went wrong.
  const std::string& failure() const { return failure_; }
  // The xterm window as it is now. False (with `why`) when it could not be read.
  bool shoot(Image& image, std::string& why) const;

 private:
  bool startServer();
  bool findWindow();

  std::string display_;  // ":N"
  std::string window_;   // the xterm window's id, "0x..."
  pid_t server_ = -1;
  pid_t xterm_ = -1;
  std::string failure_;
};
