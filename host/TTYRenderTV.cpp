#include "host/TTYRenderTV.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/HeldKeys.h"
#include "common/Recording.h"
#include "host/Records.h"
#include "host/keys/TerminalInput.h"
#include "host/keys/XServerKeys.h"
#include "host/screen/Asking.h"
#include "host/sound/Sound.h"
#include "tvout/TVout.h"
#include "vt/CellEncoder.h"
#include "vt/Options.h"
#include "vt/Presentation.h"

uint32_t viewWidth = 128;
uint32_t viewHeight = 96;
struct termios oldt;
struct termios newt;
int32_t oldf = 0;

namespace {

constexpr char kClearScreen[] = "\033[H\033[2J";
constexpr int32_t kRedrawKey = 12;  // Ctrl-L

// Reverse video, as the game always drew: a lit half block is painted in the
// background colour. The explicit colours make that white (231) on black (16)
// whatever the terminal's theme; NO_COLOR leaves the theme's own.
constexpr char kGameAttributesInColour[] = "\033[7;38;5;16;48;5;231m";
constexpr char kGameAttributesPlain[] = "\033[7m";
const char* gameAttributes = kGameAttributesInColour;  // chosen before any handler is installed

// Frames in one of the -b presentations rather than the classic one.
volatile sig_atomic_t presentingWithBlitter = 0;

// The record file, written a byte per frame as the keys are taken, so that
// nothing is lost however the program ends; -1 when not recording.
int recordFd = -1;
Replay replay;  // --replay's keys, taken from hostOptions at start

constexpr char kResetAttributes[] = "\033[0m";

// What has been saved, so that a restore puts back only what was changed.
// Read by the signal handlers.
volatile sig_atomic_t attributesSaved = 0;
volatile sig_atomic_t flagsSaved = 0;

// The largest frame of the game's 128 x 96 picture.
char frameBytes[frameCapacity(128, 96)];

}  // namespace

// Standard input and output usually share one open file description on a
// terminal, so the O_NONBLOCK the game puts on standard input makes writes to
// standard output non-blocking too. A write that would block is therefore
// waited for with poll (no spinning) and resumed, so that every byte of every
// frame reaches the terminal however slowly it reads. Only write and poll are
// used: this also runs inside signal handlers.
void TVwriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd ready = {fd, POLLOUT, 0};
      poll(&ready, 1, -1);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the terminal is gone; nothing more can be shown
    }
  }
}

namespace {

void writeText(const char* text) {
  TVwriteAll(STDOUT_FILENO, text, std::strlen(text));
}

// Puts the terminal back as it was found. Async-signal-safe.
void restoreTerminal() {
  if (presentingWithBlitter) {
    presentationRestoreFirst();
  }
  keyboardPop();
  if (attributesSaved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &oldt);
  }
  if (flagsSaved) {
    fcntl(STDIN_FILENO, F_SETFL, oldf);
  }
  TVwriteAll(STDOUT_FILENO, kResetAttributes, sizeof kResetAttributes - 1);
  if (presentingWithBlitter) {
    presentationRestoreLast();
  }
}

// Applies the game's terminal mode from the saved state. Async-signal-safe.
void applyGameMode() {
  if (attributesSaved) {
    tcsetattr(STDIN_FILENO, TCSANOW, &newt);
  }
  if (flagsSaved) {
    fcntl(STDIN_FILENO, F_SETFL, oldf | O_NONBLOCK);
  }
}

void install(int signal, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void unblock(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// A signal that ends the process: restore, then end by that same signal (its
// default action, reset on entry by SA_RESETHAND) so the exit status tells it.
extern "C" void onEndingSignal(int signal) {
  int savedErrno = errno;
  TVsoundEndFromSignal();
  restoreTerminal();
  if (presentingWithBlitter) {
    presentationSayCut();
  }
  unblock(signal);
  raise(signal);
  errno = savedErrno;
}

extern "C" void onContinue(int) {
  int savedErrno = errno;
  TVsoundContinue();
  applyGameMode();
  keyboardForgetKeys();
  if (presentingWithBlitter) {
    presentationResumed();  // first: the screen the keyboard flags are pushed on
  }
  keyboardResume();
  if (!presentingWithBlitter) {
    TVwriteAll(STDOUT_FILENO, gameAttributes, std::strlen(gameAttributes));
    TVwriteAll(STDOUT_FILENO, kClearScreen, sizeof kClearScreen - 1);
  }
  errno = savedErrno;
}

// Ctrl-Z: hand the terminal back as it was, stop, and take it again on continue.
extern "C" void onStop(int) {
  int savedErrno = errno;
  keyboardForgetKeys();
  TVsoundStop();
  restoreTerminal();
  install(SIGTSTP, SIG_DFL, 0);
  unblock(SIGTSTP);
  raise(SIGTSTP);  // stops here until SIGCONT
  install(SIGTSTP, onStop, 0);
  errno = savedErrno;
}

extern "C" void onWindowChange(int) {
  presentationResized();
}

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT};

void installSignalHandlers() {
  for (int signal : kEndingSignals) {
    install(signal, onEndingSignal, SA_RESETHAND);
  }
  install(SIGTSTP, onStop, 0);
  install(SIGCONT, onContinue, SA_RESTART);
  if (presentingWithBlitter) {
    install(SIGWINCH, onWindowChange, SA_RESTART);
  }
}

// The byte a frame takes from the terminal (or the file on standard input).
int32_t readTerminalKey() {
  if (presentingWithBlitter) {
    return inputTypedKey();
  }
  // Standard input is non-blocking: an empty queue fails at once, and that,
  // an error and the end of input all read as no key (-1).
  return std::getchar();
}

int32_t readKey() {
  int32_t key;
  bool fromRecording = false;
  if (keySourceNow() != KeySource::typed) {
    // Every event that has come is applied, whether the keys or the
    // recording steer this frame; q quits either way.
    int32_t held = frameKeyOf(inputHeldKeys());
    fromRecording = replaying(replay) && held != kQuitKey;
    key = fromRecording ? nextReplayKey(replay) : held;
    chordKey = key;
  } else if (replaying(replay)) {
    // The recording plays at the game's pace; keys typed meanwhile are
    // dropped, except q, which quits.
    key = nextReplayKey(replay);
    chordKey = key;
    fromRecording = true;
    for (int32_t typed = readTerminalKey(); typed != -1; typed = readTerminalKey()) {
      if (typed == kQuitKey) {
        key = kQuitKey;
        fromRecording = false;
        break;
      }
    }
  } else {
    key = readTerminalKey();
    chordKey = kNoChord;
  }
  char byte = recordedKey(key, key == chordKey);
  if (recordFd >= 0) {
    while (write(recordFd, &byte, 1) < 0 && errno == EINTR) {
    }
  }
  recordsFrame(byte, fromRecording);
  if (key == kRedrawKey && presentingWithBlitter) {
    presentationRedraw();
  }
  return key;
}

[[noreturn]] void endProcess(int status) {
  inputEnd();
  TVsoundEnd();
  std::exit(status);
}

constexpr char kHeldKeysNeed[] =
    "--keys=held needs the kitty keyboard protocol in the terminal, or an X server reachable "
    "through DISPLAY";

// A refusal at start, with the terminal and standard output as they were
// found. The recording made for this run is still empty: it goes with the run.
[[noreturn]] void refuseUntouched(const char* message) {
  if (recordFd >= 0) {
    close(recordFd);
    recordFd = -1;
    unlink(hostOptions.recordPath.c_str());
  }
  std::string line = std::string("asteroides: ") + message + "\n";
  TVwriteAll(STDERR_FILENO, line.data(), line.size());
  endProcess(2);
}

}  // namespace

void TVsetup() {
  const Presentation presentation = hostOptions.presentation;
  presentingWithBlitter = presentation != Presentation::classic ? 1 : 0;
  gameAttributes = hostOptions.colour ? kGameAttributesInColour : kGameAttributesPlain;
  recordFd = hostOptions.recordFd;
  replay.keys = hostOptions.replayKeys;
  TVsoundStart();
  // The undo is registered before each change: the handlers restore only what
  // has been saved.
  installSignalHandlers();
  // The X server is tried before the terminal is touched: connecting may
  // take up to 200 ms, and a key typed meanwhile still reaches the game.
  bool heldWanted =
      presentingWithBlitter && hostOptions.keys != KeysMode::typed && isatty(STDIN_FILENO);
  bool server = heldWanted && xkeysConnect();
  // -k held that nothing here can give is refused before the terminal is
  // touched. Only a terminal that may speak the keyboard protocol has to be
  // asked first, and then the questions are on the screen before the refusal.
  if (presentingWithBlitter && hostOptions.keys == KeysMode::held && !server) {
    if (!isatty(STDIN_FILENO)) {
      refuseUntouched(
          "--keys=held reads the keys from the keyboard, and standard input is not a terminal");
    }
    if (!presentationCanAsk()) {
      refuseUntouched(kHeldKeysNeed);
    }
  }
  if (tcgetattr(STDIN_FILENO, &oldt) == 0) {
    newt = oldt;
    // No line editing: keys arrive one byte at a time, without waiting for Enter.
    // No echo: the keys do not print over the picture.
    // ISIG stays on, so the interrupt key keeps working (and restores, above).
    newt.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    attributesSaved = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &newt);
  }
  oldf = fcntl(STDIN_FILENO, F_GETFL);
  if (oldf != -1) {
    flagsSaved = 1;
    // Reads never block: a frame wait takes a key only when one is waiting.
    fcntl(STDIN_FILENO, F_SETFL, oldf | O_NONBLOCK);
  }
  if (presentingWithBlitter) {
    // Asking the terminal needs the game's mode: its answers come as input.
    if (!presentationStart(presentation, hostOptions.keys, server)) {
      TVrefuse(kHeldKeysNeed);
    }
    return;
  }
  writeText(gameAttributes);
  writeText(kClearScreen);
}

void TVrefresh() {
  ch = readKey();
  if (presentingWithBlitter) {
    presentationFrame();
  } else if (viewWidth <= 128 && viewHeight <= 96) {
    std::size_t size = encodeFrame(display.pixels, display.rows, display.row_bytes, viewWidth,
                                   viewHeight, frameBytes);
    TVwriteAll(STDOUT_FILENO, frameBytes, size);
  }
  pollEvent();
}

int pollEvent() {
  if (ch != kQuitKey) {
    return 0;
  }
  restoreTerminal();
  if (presentingWithBlitter) {
    presentationSayCut();
  }
  recordsEnd();  // on the restored terminal: its one line goes below the picture
  endProcess(0);
}

void TVsleep(uint32_t micros) {
  // One call however long: the C library's usleep takes 3 s and more at once.
  // A signal (a resize, a continue) cuts it short; the rest is still slept,
  // so that the game's timing stays exact.
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (usleep(micros) != 0 && errno == EINTR) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t elapsed = (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * 1000000 +
                      (now.tv_nsec - start.tv_nsec) / 1000;
    if (elapsed >= static_cast<int64_t>(micros)) {
      break;
    }
    micros -= static_cast<uint32_t>(elapsed);
    start = now;
  }
}

void TVrefuse(const char* message) {
  restoreTerminal();
  refuseUntouched(message);
}

void TVabort(const char* message) {
  restoreTerminal();
  TVwriteAll(STDERR_FILENO, message, std::strlen(message));
  TVwriteAll(STDERR_FILENO, "\n", 1);
  endProcess(1);
}
