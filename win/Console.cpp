#include "win/Console.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/HeldKeys.h"
#include "common/Recording.h"
#include "tvout/TVout.h"
#include "vt/CellEncoder.h"
#include "vt/Options.h"
#include "vt/Presentation.h"
#include "vt/RecordKeeping.h"
#include "win/Keys.h"
#include "win/Sound.h"

uint32_t viewWidth = 128;
uint32_t viewHeight = 96;

namespace {

constexpr char kClearScreen[] = "\033[H\033[2J";
constexpr char kResetAttributes[] = "\033[0m";
constexpr int32_t kRedrawKey = 12;  // Ctrl-L

// Reverse video, as the game always drew, white (231) on black (16) whatever
// the theme; NO_COLOR leaves the theme's own. As the terminal host writes it.
constexpr char kGameAttributesInColour[] = "\033[7;38;5;16;48;5;231m";
constexpr char kGameAttributesPlain[] = "\033[7m";
const char* gameAttributes = kGameAttributesInColour;

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
HANDLE errors = INVALID_HANDLE_VALUE;

// What was found at start, so that a restore puts back only what was changed.
DWORD inputMode = 0;
bool inputModeSaved = false;
DWORD outputMode = 0;
bool outputModeSaved = false;
UINT outputCodePage = 0;
bool codePageSaved = false;
CONSOLE_CURSOR_INFO cursor = {};
bool cursorSaved = false;
bool timerRaised = false;

// One writer at a time: the Ctrl handler runs on a thread of its own, and
// its restore waits for the frame being written to end (a while at most),
// then keeps the lock for good, so that no frame is written after it.
CRITICAL_SECTION writing;

bool presentingWithBlitter = false;
bool heldKeys = false;  // keys from the console's records, as a game pad's buttons

// Where the keys come from.
enum class KeyInput : uint8_t {
  console,  // the console's key records
  file,     // a file or a pipe read a byte a frame; NUL reads as ended
  ended,    // the end of a file or pipe, or nothing to read: no key ever again
};
KeyInput keyInput = KeyInput::ended;
bool pipePeeks = true;  // PeekNamedPipe works on standard input (not under Wine)

HeldKeys held;
std::string typed;  // with -k typed: the bytes the keys typed, one a frame

int recordFd = -1;
Replay replay;

// The largest frame of the game's 128 x 96 picture.
char frameBytes[frameCapacity(128, 96)];

void writeHandle(HANDLE handle, const char* bytes, std::size_t count) {
  while (count > 0) {
    DWORD chunk = count > 65536 ? 65536 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) {
      return;  // the console or the file is gone; nothing more can be shown
    }
    bytes += written;
    count -= written;
  }
}

// Puts the console back as it was found. The caller holds `writing`.
void restoreConsole() {
  if (presentingWithBlitter) {
    presentationRestoreFirst();
  }
  writeHandle(output, kResetAttributes, sizeof kResetAttributes - 1);
  if (presentingWithBlitter) {
    presentationRestoreLast();
  }
  if (cursorSaved) {
    SetConsoleCursorInfo(output, &cursor);
  }
  if (inputModeSaved) {
    SetConsoleMode(input, inputMode);
  }
  if (outputModeSaved) {
    SetConsoleMode(output, outputMode);
  }
  if (codePageSaved) {
    SetConsoleOutputCP(outputCodePage);
  }
  if (timerRaised) {
    timeEndPeriod(1);
  }
}

[[noreturn]] void endProcess(int status) {
  TVsoundEnd();
  std::fflush(stdout);
  std::exit(status);
}

// Ctrl-C, Ctrl-Break, the window closed, the session ending: restore, then
// end as the console would have ended the program.
BOOL WINAPI onControl(DWORD) {
  // The frame being written is waited for, but not for ever: a console whose
  // output is paused (a selection, a scroll lock) holds that write, and
  // Ctrl-C must still end the game.
  for (int waited = 0; !TryEnterCriticalSection(&writing) && waited < 500; waited += 10) {
    Sleep(10);
  }
  restoreConsole();
  if (presentingWithBlitter) {
    presentationSayCut();
  }
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// The next byte of a file or pipe on standard input, or -1.
int32_t readFileKey() {
  if (keyInput != KeyInput::file) {
    return -1;
  }
  if (pipePeeks && GetFileType(input) == FILE_TYPE_PIPE) {
    DWORD waiting = 0;
    if (PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) {
      if (waiting == 0) {
        return -1;
      }
    } else if (GetLastError() == ERROR_BROKEN_PIPE) {
      keyInput = KeyInput::ended;
      return -1;
    } else {
      // Wine cannot peek into a pipe: its bytes are read as they come, each
      // read waiting for the next byte.
      pipePeeks = false;
    }
  }
  unsigned char byte = 0;
  DWORD count = 0;
  if (!ReadFile(input, &byte, 1, &count, nullptr) || count == 0) {
    keyInput = KeyInput::ended;
    return -1;
  }
  return byte;
}

// Every record the console has for us: key presses and releases, focus
// changes and resizes. Never waits.
void readConsoleRecords() {
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input, &waiting) || waiting == 0) {
      return;
    }
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(input, records, 64, &count) || count == 0) {
      return;
    }
    for (DWORD i = 0; i < count; ++i) {
      const INPUT_RECORD& record = records[i];
      if (record.EventType == FOCUS_EVENT) {
        // A key let go in another window never reports its release here.
        releaseAllKeys(held);
      } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
        if (presentingWithBlitter) {
          presentationResized();
        }
      } else if (record.EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        bool enhanced = (key.dwControlKeyState & ENHANCED_KEY) != 0;
        uint8_t modifiers = modifiersOfControlState(key.dwControlKeyState);
        // A release can carry another character than its press (Wine's do):
        // only the presses' characters are read.
        wchar_t character = key.uChar.UnicodeChar;
        if (!heldKeys) {
          if (key.bKeyDown && character > 0 && character < 128) {
            for (WORD n = 0; n < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++n) {
              typed += static_cast<char>(character);
            }
          }
          continue;
        }
        uint32_t code = keyCodeOfScan(key.wVirtualScanCode, enhanced);
        if (code == 0 && character == L'q') {
          code = 'q';
        }
        if (code == 0 && key.bKeyDown && character == kRedrawKey && presentingWithBlitter) {
          presentationRedraw();
        }
        if (code == 0) {
          continue;
        }
        applyKeyEvent(held, code, modifiers, key.bKeyDown ? kEventPress : kEventRelease);
      }
    }
  }
}

int32_t takeTyped() {
  if (typed.empty()) {
    return -1;
  }
  auto byte = static_cast<unsigned char>(typed.front());
  typed.erase(0, 1);
  return byte;
}

int32_t readKey() {
  int32_t key;
  bool fromRecording = false;
  if (keyInput == KeyInput::console) {
    readConsoleRecords();
  }
  if (keyInput == KeyInput::console && heldKeys) {
    int32_t frame = frameKeyOf(takeFrameKeys(held));
    fromRecording = replaying(replay) && frame != kQuitKey;
    key = fromRecording ? nextReplayKey(replay) : frame;
    chordKey = key;
  } else if (replaying(replay)) {
    // The recording plays at the game's pace; keys typed meanwhile are
    // dropped, except q, which quits.
    key = nextReplayKey(replay);
    chordKey = key;
    fromRecording = true;
    for (int32_t next = keyInput == KeyInput::console ? takeTyped() : readFileKey(); next != -1;
         next = keyInput == KeyInput::console ? takeTyped() : readFileKey()) {
      if (next == kQuitKey) {
        key = kQuitKey;
        fromRecording = false;
        break;
      }
      if (keyInput == KeyInput::file && !pipePeeks) {
        break;  // each read would wait for the pipe's next byte
      }
    }
  } else {
    key = keyInput == KeyInput::console ? takeTyped() : readFileKey();
    chordKey = kNoChord;
  }
  char byte = recordedKey(key, key == chordKey);
  if (recordFd >= 0) {
    _write(recordFd, &byte, 1);
  }
  recordsFrame(byte, fromRecording);
  if (key == kRedrawKey && presentingWithBlitter) {
    presentationRedraw();
  }
  return key;
}

// A refusal at start, with the console as it was found. The recording made
// for this run is still empty: it goes with the run.
[[noreturn]] void refuseUntouched(const char* message) {
  if (recordFd >= 0) {
    _close(recordFd);
    recordFd = -1;
    _unlink(hostOptions.recordPath.c_str());
  }
  std::string line = std::string("asteroides: ") + message + "\n";
  writeHandle(errors, line.data(), line.size());
  endProcess(2);
}

}  // namespace

void consoleWrite(const char* bytes, std::size_t count, bool error) {
  writeHandle(error ? errors : output, bytes, count);
}

void terminalWrite(const char* bytes, std::size_t count) {
  writeHandle(output, bytes, count);
}

void terminalWriteError(const char* bytes, std::size_t count) {
  writeHandle(errors, bytes, count);
}

void terminalWindow(uint16_t& columns, uint16_t& lines, uint16_t& pixelsW, uint16_t& pixelsH) {
  consoleWindow(columns, lines);
  pixelsW = 0;
  pixelsH = 0;
}

void consoleWindow(uint16_t& columns, uint16_t& lines) {
  columns = 0;
  lines = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
    columns = static_cast<uint16_t>(info.srWindow.Right - info.srWindow.Left + 1);
    lines = static_cast<uint16_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
  }
}

void TVsetup() {
  InitializeCriticalSection(&writing);
  input = GetStdHandle(STD_INPUT_HANDLE);
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  errors = GetStdHandle(STD_ERROR_HANDLE);
  const Presentation presentation = hostOptions.presentation;
  presentingWithBlitter = presentation != Presentation::classic;
  gameAttributes = hostOptions.colour ? kGameAttributesInColour : kGameAttributesPlain;
  recordFd = hostOptions.recordFd;
  replay.keys = hostOptions.replayKeys;
  DWORD mode = 0;
  bool console = input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode);
  // The console's records tell every press and release: held keys need no
  // asking here. -k typed takes the typed characters instead, a byte a frame.
  // Without -k that holds in the classic presentation too: the bytes it
  // writes do not depend on where the keys come from.
  heldKeys = !(hostOptions.keysGiven && hostOptions.keys == KeysMode::typed);
  if (hostOptions.keys == KeysMode::held && !console) {
    refuseUntouched(
        "--keys=held reads the keys from the keyboard, and standard input is not a console");
  }
  // The undo first: the handler restores only what has been saved.
  SetConsoleCtrlHandler(onControl, TRUE);
  TVsoundStart();
  timeBeginPeriod(1);  // Sleep to the millisecond, as the frames need
  timerRaised = true;
  if (console) {
    inputMode = mode;
    inputModeSaved = true;
    // No line editing and no echo: keys come as records, at once. Ctrl-C
    // stays a signal (processed input), which the handler restores on.
    // Window and focus records on; quick edit off, so that a click does
    // not freeze the game.
    DWORD game = (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                             ENABLE_QUICK_EDIT_MODE | ENABLE_MOUSE_INPUT)) |
                 ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
    SetConsoleMode(input, game);
    keyInput = KeyInput::console;
  } else {
    keyInput = GetFileType(input) == FILE_TYPE_CHAR || GetFileType(input) == FILE_TYPE_DISK ||
                       GetFileType(input) == FILE_TYPE_PIPE
                   ? KeyInput::file
                   : KeyInput::ended;
  }
  if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
    outputMode = mode;
    outputModeSaved = true;
    // VT sequences interpreted, and no line feed turned into a new line
    // before the last column has been written.
    SetConsoleMode(output, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                               DISABLE_NEWLINE_AUTO_RETURN);
    outputCodePage = GetConsoleOutputCP();
    codePageSaved = true;
    SetConsoleOutputCP(CP_UTF8);
    cursorSaved = GetConsoleCursorInfo(output, &cursor) != 0;
  }
  if (presentingWithBlitter) {
    // Nothing is asked of the console: its answers would come among the
    // key records, and its keys are held keys already. The cells that fit
    // the window are chosen, as for a terminal that does not answer.
    presentationOpen(presentation, outputModeSaved);
    presentationChoose();
    return;
  }
  consoleWrite(gameAttributes, std::strlen(gameAttributes));
  consoleWrite(kClearScreen, sizeof kClearScreen - 1);
}

void TVrefresh() {
  ch = readKey();
  EnterCriticalSection(&writing);
  if (presentingWithBlitter) {
    presentationFrame();
  } else if (viewWidth <= 128 && viewHeight <= 96) {
    std::size_t size = encodeFrame(display.pixels, display.rows, display.row_bytes, viewWidth,
                                   viewHeight, frameBytes);
    writeHandle(output, frameBytes, size);
  }
  LeaveCriticalSection(&writing);
  pollEvent();
}

int pollEvent() {
  if (ch != kQuitKey) {
    return 0;
  }
  EnterCriticalSection(&writing);
  restoreConsole();
  if (presentingWithBlitter) {
    presentationSayCut();
  }
  recordsEnd();  // on the restored console: its one line goes below the picture
  endProcess(0);
}

void TVsleep(uint32_t micros) {
  Sleep((micros + 500) / 1000);
}

void TVrefuse(const char* message) {
  EnterCriticalSection(&writing);
  restoreConsole();
  refuseUntouched(message);
}

void TVabort(const char* message) {
  EnterCriticalSection(&writing);
  restoreConsole();
  writeHandle(errors, message, std::strlen(message));
  writeHandle(errors, "\n", 1);
  endProcess(1);
}
