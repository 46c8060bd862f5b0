#include "host/keys/TerminalInput.h"

#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "common/HeldKeys.h"
#include "host/TTYRenderTV.h"
#include "host/keys/ServerHeld.h"
#include "host/keys/XServerKeys.h"
#include "vt/InputDecoder.h"
#include "vt/JoinedRepeats.h"
#include "vt/Presentation.h"

volatile sig_atomic_t keySource = static_cast<sig_atomic_t>(KeySource::typed);

namespace {

constexpr int32_t kRedrawKey = 12;  // Ctrl-L
constexpr int32_t kEscape = 0x1B;
// Frames an unfinished sequence at the front may wait for its end; after
// that it was typed, or cut off for good, and what follows it is input.
constexpr int kHoldFrames = 30;
// Where the terminal sends plain bytes, a lone ESC is the Escape key once
// nothing has followed it for this long: a sequence's bytes come together.
constexpr int64_t kLoneEscapeMs = 50;
// What the terminal may send between two frames; far beyond any real typing,
// and a bound on what a runaway stream can take.
constexpr std::size_t kLongestInput = 1 << 16;

// Bytes from the terminal not yet taken, in the order they came.
std::string input;
int heldFrames = 0;  // frames the front of `input` has been an unfinished sequence

HeldKeys keys;               // the protocol's
ServerHeld serverKeys;       // the X server's
JoinedRepeats joinedKeys;    // joined repeats'
uint8_t quitTyped = 0;       // kKeyQuit when a q byte came this frame
int64_t escapeSinceMs = -1;  // when the lone ESC at the front was first read
volatile sig_atomic_t forgetKeys = 0;

// What the protocol has changed on the terminal now. Read by the handlers.
volatile sig_atomic_t flagsPushed = 0;
volatile sig_atomic_t focusReported = 0;
// Focus reports are asked for only where they can be asked: standard output
// is the terminal.
volatile sig_atomic_t focusWanted = 0;

constexpr char kPushFlags[] = "\033[>11u";  // 1 disambiguate + 2 event types + 8 all keys
constexpr char kPopFlags[] = "\033[<u";
constexpr char kFocusOn[] = "\033[?1004h";
constexpr char kFocusOff[] = "\033[?1004l";

void put(const char* bytes, std::size_t count) {
  TVwriteAll(STDOUT_FILENO, bytes, count);
}

// Reads what the terminal has sent without waiting.
void takeInput() {
  char buffer[4096];
  while (input.size() < kLongestInput) {
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      return;
    }
    input.append(buffer, static_cast<std::size_t>(n));
  }
}

// Notes what an answer says; false when the item is no answer.
bool takeAnswer(const InputItem& item) {
  switch (item.kind) {
    case InputKind::attributes:
      terminalAnswers.sixel = terminalAnswers.sixel || item.sixel;
      return true;
    case InputKind::keyboardFlags:
      terminalAnswers.keyboardFlags = static_cast<int32_t>(item.value & 0x7FFFFFFF);
      return true;
    case InputKind::graphics:
      terminalAnswers.kitty = terminalAnswers.kitty || item.shown;
      return true;
    case InputKind::windowPixels:
      terminalAnswers.pixelsH = item.height;
      terminalAnswers.pixelsW = item.width;
      return true;
    case InputKind::focusIn:
    case InputKind::focusOut:
      return true;
    default:
      return false;
  }
}

// Takes the whole answers out of `input`, wherever they are among the keys.
// True when the device attributes' answer was among them.
bool takeAnswers() {
  bool attributesSeen = false;
  for (std::size_t at = input.find('\033'); at != std::string::npos;) {
    InputItem item = decodeInput(input.data() + at, input.size() - at);
    if (item.kind != InputKind::incomplete && takeAnswer(item)) {
      attributesSeen = attributesSeen || item.kind == InputKind::attributes;
      input.erase(at, item.length);
      at = input.find('\033', at);
    } else {
      at = input.find('\033', at + 1);
    }
  }
  return attributesSeen;
}

int64_t nowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long millisecondsSince(const struct timespec& start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// Standard input is the terminal, whose keyboard caps lock may be on.
bool typedAtAKeyboard() {
  return isatty(STDIN_FILENO) != 0;
}

// The bytes after an Escape that make it a sequence of the terminal's own;
// after any other byte it is the Escape key, and that byte is typed on its
// own (so that Escape q still quits).
bool opensSequence(char second) {
  return second == '[' || second == 'O' || second == 'P' || second == ']' || second == '_';
}

// A whole sequence read as typed keys is one frame's key: an arrow is the
// letter it steers as, unless shift, alt, ctrl or super changes it, as in
// the protocol; anything else is no key, and reads as the Escape it starts
// with.
int32_t typedSequence(const InputItem& item) {
  if (item.kind == InputKind::key) {
    HeldKeys one;
    applyKeyEvent(one, item.value, item.modifiers, item.event);
    int32_t key = frameKeyOf(takeFrameKeys(one));
    if (key >= 0) {
      return key;
    }
  }
  return kEscape;
}

// As the terminal does with these characters when it sends them itself.
void control(uint8_t character) {
  if (character == kRedrawKey) {
    presentationRedraw();
    return;
  }
  if ((oldt.c_lflag & ISIG) == 0) {
    return;
  }
  int signal = character == oldt.c_cc[VINTR]   ? SIGINT
               : character == oldt.c_cc[VQUIT] ? SIGQUIT
               : character == oldt.c_cc[VSUSP] ? SIGTSTP
                                               : 0;
  if (signal == 0) {
    return;
  }
  pid_t group = tcgetpgrp(STDIN_FILENO);
  if (group > 0) {
    kill(-group, signal);
  } else {
    raise(signal);
  }
  // Back from a stop: whatever was down then has been let go meanwhile.
  keys = HeldKeys{};
}

void applyProtocol(const InputItem& item) {
  switch (item.kind) {
    case InputKind::key:
      if (uint8_t character = applyKeyEvent(keys, item.value, item.modifiers, item.event)) {
        control(character);
      }
      break;
    case InputKind::byte:
      if (item.value == kRedrawKey) {
        presentationRedraw();
      } else {
        tapKey(keys, item.value);
      }
      break;
    case InputKind::focusOut:
      // The key that is let go in another window never reports it here.
      releaseAllKeys(keys);
      break;
    default:
      takeAnswer(item);
      break;
  }
}

// A game key's byte (or an arrow) typed where the terminal sends plain bytes.
void typedBit(uint8_t bit) {
  if (bit == kKeyQuit) {
    quitTyped = kKeyQuit;
  } else if (keySourceNow() == KeySource::xserver) {
    serverHeldTyped(serverKeys, bit);
  } else {
    joinedTyped(joinedKeys, bit);
  }
}

void releasePlain() {
  serverHeldReleaseAll(serverKeys);
  joinedReleaseAll(joinedKeys);
}

// Sources 2 and 3: bytes as typed, arrows as sequences, no events. Ctrl-C,
// Ctrl-Z and Ctrl-\ never come: the line discipline makes them signals.
void applyPlain(const InputItem& item) {
  switch (item.kind) {
    case InputKind::key:
      // An arrow (the decoder names it by the letter it steers as); with a
      // modifier it is no key, as a letter is.
      if ((item.modifiers & (kModShift | kModAlt | kModCtrl | kModSuper | kModHyper | kModMeta)) ==
              0 &&
          item.event != kEventRelease) {
        typedBit(keyBitOf(item.value));
      }
      break;
    case InputKind::byte: {
      uint32_t code = foldCapsLock(item.value);
      if (code == kRedrawKey) {
        presentationRedraw();
      } else if (uint8_t bit = keyBitOf(code)) {
        typedBit(bit);
      }
      break;
    }
    case InputKind::focusOut:
      releasePlain();
      break;
    default:
      takeAnswer(item);
      break;
  }
}

// The item at the front of `input` from `at` for a plain source: an ESC
// followed by anything that opens no sequence is the Escape key, and so is
// one alone that nothing has followed for kLoneEscapeMs.
InputItem plainItem(std::size_t at, int64_t now) {
  const char* bytes = input.data() + at;
  std::size_t size = input.size() - at;
  if (static_cast<unsigned char>(bytes[0]) == kEscape) {
    bool alone = size == 1;
    if (alone && escapeSinceMs < 0) {
      escapeSinceMs = now;
    }
    bool opens = !alone && opensSequence(bytes[1]);
    if ((!alone && !opens) || (alone && now - escapeSinceMs >= kLoneEscapeMs)) {
      escapeSinceMs = -1;
      InputItem escape;
      escape.kind = InputKind::byte;
      escape.length = 1;
      escape.value = static_cast<uint32_t>(kEscape);
      return escape;
    }
    if (alone) {
      return InputItem{};  // incomplete: it may still open a sequence
    }
  }
  escapeSinceMs = -1;
  return decodeInput(bytes, size);
}

// Decodes and applies what has arrived. A sequence left unfinished at the
// front for kHoldFrames frames is given up: its opening goes, and what
// followed it is input.
void applyInput(bool plain, int64_t now) {
  std::size_t at = 0;
  for (;;) {
    while (at < input.size()) {
      InputItem item =
          plain ? plainItem(at, now) : decodeInput(input.data() + at, input.size() - at);
      if (item.kind == InputKind::incomplete) {
        break;
      }
      at += item.length;
      if (plain) {
        applyPlain(item);
      } else {
        applyProtocol(item);
      }
    }
    input.erase(0, at);
    at = 0;
    if (input.empty()) {
      heldFrames = 0;
      return;
    }
    if (++heldFrames <= kHoldFrames) {
      return;
    }
    heldFrames = 0;
    escapeSinceMs = -1;
    input.erase(0, std::min<std::size_t>(2, input.size()));
  }
}

// Held keys through the X server are given up for joined repeats, for the
// rest of the run: the connection failed, or the server never sees the keys.
void fallToJoined() {
  xkeysDisconnect();
  joinedKeys = JoinedRepeats{};
  keySource = static_cast<sig_atomic_t>(KeySource::joined);
}

// Writes with every signal held off, so that the flag and the terminal never
// disagree when a handler looks at the flag.
void change(const char* bytes, std::size_t count, volatile sig_atomic_t& flag, int value) {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  put(bytes, count);
  flag = value;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

bool inputAsk(const char* questions, int ms) {
  put(questions, std::strlen(questions));
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    takeInput();
    if (takeAnswers()) {
      return true;
    }
    long elapsed = millisecondsSince(start);
    if (elapsed >= ms) {
      return false;
    }
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    poll(&ready, 1, static_cast<int>(ms - elapsed));
  }
}

int32_t inputTypedKey() {
  takeInput();
  takeAnswers();
  if (input.empty()) {
    heldFrames = 0;
    return -1;
  }
  // The start of a sequence still arriving is held back for a while; if it
  // never completes it was typed, and goes to the game byte by byte.
  InputItem front = decodeInput(input.data(), input.size());
  if (front.kind == InputKind::incomplete && heldFrames < kHoldFrames) {
    ++heldFrames;
    return -1;
  }
  heldFrames = 0;
  if (front.kind != InputKind::incomplete && front.length > 1 && opensSequence(input[1])) {
    input.erase(0, front.length);
    return typedSequence(front);
  }
  // Caps lock folded here, before the frame's byte is made and recorded: a
  // typed W is the w it stands for, never the chord byte W. A file's bytes
  // are what they are.
  uint32_t byte = static_cast<unsigned char>(input[0]);
  input.erase(0, 1);
  return static_cast<int32_t>(typedAtAKeyboard() ? foldCapsLock(byte) : byte);
}

uint8_t inputHeldKeys() {
  int64_t now = nowMs();
  takeInput();
  if (forgetKeys) {
    forgetKeys = 0;
    keys = HeldKeys{};
    releasePlain();
  }
  KeySource source = keySourceNow();
  if (source == KeySource::protocol) {
    applyInput(false, now);
    return takeFrameKeys(keys);
  }
  if (source == KeySource::xserver) {
    XKeysAnswer answer = xkeysCollect();
    if (answer == XKeysAnswer::lost) {
      fallToJoined();
      source = KeySource::joined;
    } else {
      serverHeldBeginFrame(serverKeys, now, answer == XKeysAnswer::fresh, xkeysDown(),
                           xkeysAnswerAge());
    }
  }
  if (source == KeySource::joined) {
    joinedBeginFrame(joinedKeys, now);
  }
  quitTyped = 0;
  applyInput(true, now);
  if (source == KeySource::joined) {
    return joinedEndFrame(joinedKeys) | quitTyped;
  }
  uint8_t mask = serverHeldEndFrame(serverKeys) | quitTyped;
  if (serverHeldBlind(serverKeys)) {
    fallToJoined();
  } else {
    xkeysAsk();
  }
  return mask;
}

bool inputChooseSource(KeysMode mode, bool protocol, bool server) {
  KeySource source = KeySource::typed;
  if (mode != KeysMode::typed && isatty(STDIN_FILENO)) {
    source = protocol ? KeySource::protocol : server ? KeySource::xserver : KeySource::joined;
  }
  if (source != KeySource::xserver) {
    xkeysDisconnect();
  }
  if (mode == KeysMode::held && source != KeySource::protocol && source != KeySource::xserver) {
    return false;
  }
  focusWanted = isatty(STDOUT_FILENO) ? 1 : 0;
  keySource = static_cast<sig_atomic_t>(source);
  keyboardResume();
  return true;
}

void inputEnd() {
  if (keySourceNow() == KeySource::xserver) {
    xkeysDisconnect();
  }
}

void keyboardPush() {
  if (!flagsPushed) {
    change(kPushFlags, sizeof kPushFlags - 1, flagsPushed, 1);
  }
}

void keyboardResume() {
  KeySource source = keySourceNow();
  if (source == KeySource::typed) {
    return;
  }
  if (source == KeySource::protocol) {
    keyboardPush();
  }
  if (focusWanted && !focusReported) {
    change(kFocusOn, sizeof kFocusOn - 1, focusReported, 1);
  }
}

void keyboardPop() {
  if (flagsPushed) {
    change(kPopFlags, sizeof kPopFlags - 1, flagsPushed, 0);
  }
  if (focusReported) {
    change(kFocusOff, sizeof kFocusOff - 1, focusReported, 0);
  }
}

void keyboardForgetKeys() {
  forgetKeys = 1;
}
