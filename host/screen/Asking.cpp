/*
 * Asks the terminal, before the first frame, what it can show and how it reports keys, then
 * settles the key source and the presentation. presentationStart() joins its first questions into
 * one string, so they share one wait. inputAsk() leaves the answers in terminalAnswers, which is
 * read back here. Keyboard flags are asked for twice, before and after the push, because only the
 * second answer shows what the terminal kept.
 */
#include "host/screen/Asking.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/TTYRenderTV.h"
#include "host/keys/TerminalInput.h"
#include "vt/GraphicsEncoder.h"
#include "vt/Presentation.h"

namespace {

constexpr char kDeviceAttributes[] = "\033[c";
constexpr char kAskWindowPixels[] = "\033[14t";
constexpr char kAskKeyboardFlags[] = "\033[?u";
constexpr char kAskKeyboardFlagsAgain[] = "\033[?u\033[c";
constexpr int32_t kEventTypesFlag = 2;
constexpr int32_t kAllKeysFlag = 8;
constexpr int kAnswerWaitMs = 200;

}  // namespace

void terminalWrite(const char* bytes, std::size_t count) {
  TVwriteAll(STDOUT_FILENO, bytes, count);
}

void terminalWriteError(const char* bytes, std::size_t count) {
  TVwriteAll(STDERR_FILENO, bytes, count);
}

void terminalWindow(uint16_t& columns, uint16_t& lines, uint16_t& pixelsW, uint16_t& pixelsH) {
  struct winsize size;
  std::memset(&size, 0, sizeof size);
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
    // A failed call reports all zeros, which presentationStart() takes as an unknown pixel size.
    std::memset(&size, 0, sizeof size);
  }
  columns = size.ws_col;
  lines = size.ws_row;
  pixelsW = size.ws_xpixel;
  pixelsH = size.ws_ypixel;
}

bool presentationCanAsk() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

bool presentationStart(Presentation requested, KeysMode keysMode, bool server) {
  presentationOpen(requested, isatty(STDOUT_FILENO));
  bool talking = presentationCanAsk();
  uint16_t columns = 0, lines = 0, pixelsW = 0, pixelsH = 0;
  terminalWindow(columns, lines, pixelsW, pixelsH);
  bool pixelsUnknown = columns == 0 || lines == 0 || pixelsW == 0 || pixelsH == 0;
  bool askKeys = talking && keysMode != KeysMode::typed;
  std::string questions;
  if (talking && requested == Presentation::automatic && kittyAvailable()) {
    questions += kittyQuery;
  }
  if (talking && pixelsUnknown &&
      (requested == Presentation::automatic || requested == Presentation::sixel)) {
    questions += kAskWindowPixels;
  }
  if (askKeys) {
    questions += kAskKeyboardFlags;
  }
  // Automatic sends the attributes question even when no other question was added.
  if (!questions.empty() || (talking && requested == Presentation::automatic)) {
    questions += kDeviceAttributes;  // every terminal answers this, and last
    inputAsk(questions.c_str(), kAnswerWaitMs);
  }
  bool protocol = false;
  if (askKeys && terminalAnswers.keyboardFlags >= 0) {
    // The terminal speaks the protocol. What it keeps of our flags decides:
    // held keys need the event types (2) and every key as an escape code (8).
    keyboardPush();
    // Clears the first answer; otherwise silence after the push would pass for the old flags.
    terminalAnswers.keyboardFlags = -1;
    inputAsk(kAskKeyboardFlagsAgain, kAnswerWaitMs);
    int32_t flags = terminalAnswers.keyboardFlags;
    // Flags of 10 (2 + 8) or 11 pass, 2 alone does not. The sign test matters because -1 has both
    // bits set.
    protocol = flags >= 0 && (flags & kEventTypesFlag) != 0 && (flags & kAllKeysFlag) != 0;
    if (!protocol) {
      keyboardPop();
    }
  }
  bool keysFound = inputChooseSource(keysMode, protocol, server);
  presentationChoose();
  return keysFound;
}
