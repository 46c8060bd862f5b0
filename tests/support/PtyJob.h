// A program run as the foreground job of a fresh pseudo-terminal, for tests
// of what it does to a real terminal: the modes it sets and restores, its
// output, its answers to keys, signals, stops and window changes.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How the terminal and the program's environment are set up before it starts.
struct PtySetup {
  // "NAME=value" entries added to (or replacing) ours; ours never passes NO_COLOR on.
  std::vector<std::string> environment{};
  uint16_t rows = 60;
  uint16_t columns = 200;
  // The window in pixels (ws_xpixel, ws_ypixel); 0 x 0 is a terminal that
  // does not say, like most pseudo-terminals.
  uint16_t pixelsWide = 0;
  uint16_t pixelsHigh = 0;
  std::string typedAhead{};  // bytes already typed when the program starts
  // A file standard input reads instead of the terminal (empty: the terminal).
  std::string inputFile{};
  // A file standard output is written to instead of the terminal, as with
  // `> FILE` (empty: the terminal). Standard error stays the terminal.
  std::string outputFile{};
};

// A session leader owns the terminal and waits for the program, which runs in
// its own process group, so that a stop from the terminal really stops it, as
// under a shell. The test keeps a descriptor of the terminal's side that the
// program uses, sharing its file-status flags.
class PtyJob {
 public:
  explicit PtyJob(const std::string& path,
                  const std::vector<std::string>& arguments = {},
                  const PtySetup& setup = {});
  ~PtyJob();
  PtyJob(const PtyJob&) = delete;
  PtyJob& operator=(const PtyJob&) = delete;

  struct termios attributes() const;  // the terminal's attributes now
  bool echoing() const;               // line editing and echo on
  bool raw() const;                   // line editing and echo off
  bool nonBlocking() const;
  // The program is stopped (by Ctrl-Z or SIGSTOP), as the kernel says: its
  // restore may be written before it really stops, and a continue sent in
  // between would be lost.
  bool stopped() const;
  // The attributes as the test set the terminal up, before the program ran.
  const struct termios& saved() const { return saved_; }
  pid_t job() const { return job_; }

  void type(const std::string& keys);
  // Sets the window size, in cells and in pixels (0 x 0: not told); the
  // kernel tells the foreground job with SIGWINCH.
  void resize(uint16_t rows, uint16_t columns, uint16_t pixelsWide = 0, uint16_t pixelsHigh = 0);

  // Reads what the program wrote, at most `chunk` bytes at a time with a pause
  // of `pauseMs` after each read, until `done` holds (true) or `seconds` pass
  // (false).
  bool pumpUntil(const std::function<bool()>& done,
                 int seconds = 20,
                 std::size_t chunk = 65536,
                 int pauseMs = 0);

  // Waits for the program to end while taking its output, and returns the
  // leader's wait status, which mirrors the program's. A program still running
  // after `seconds` is killed and the test fails.
  int finish(int seconds = 20);

  std::size_t count(const std::string& what) const;  // occurrences in the output

  std::string output;  // everything read from the terminal so far

 private:
  void drain();

  int master_ = -1, slave_ = -1;
  pid_t leader_ = -1, job_ = -1;
  bool ended_ = false;
  struct termios saved_ = {};
};

// Equal in every mode flag and control character (the speeds aside).
bool sameAttributes(const struct termios& a, const struct termios& b);

// The program ended with `code` and left the terminal as it found it: the
// same attributes, and reads blocking again.
void expectExitedRestoring(const PtyJob& job, int status, int code);
