// What the terminal sends while the game runs with -b: the answers to the
// questions asked at start, and the keys, either typed (a byte a frame, as
// the game always took them) or held (the kitty keyboard protocol's press,
// repeat and release events, read as a game pad's buttons every frame).
#pragma once

#include <signal.h>

#include <cstdint>

struct TerminalAnswers {
  bool kitty = false;    // the kitty graphics answer said OK
  bool sixel = false;    // the device attributes list sixel
  uint16_t pixelsW = 0;  // the window's size in pixels from CSI 14 t
  uint16_t pixelsH = 0;
  int32_t keyboardFlags = -1;  // the last CSI ? flags u; -1 when none came
};
extern TerminalAnswers terminalAnswers;

// Writes `questions` and waits at most `ms` for the device attributes' answer,
// which every terminal sends, and last. Keys typed meanwhile wait for the
// first frames. True when it came.
bool inputAsk(const char* questions, int ms);

// Typed keys: the next key from the terminal, with the answers left out
// wherever they are; -1 when none is waiting. A byte is one key, with W A S
// D Q folded to lower case when typed at the keyboard (caps lock); a whole
// sequence is one too: an arrow as the letter it steers as (up w, left a,
// down s, right d), anything else as its Escape, which is no key. The start
// of a sequence still arriving is held back for a while.
int32_t inputTypedKey();

// Held keys: applies every event that has arrived, and returns the keys that
// count in this frame (the kKey bits of HeldKeys.h, kKeyQuit included). Ctrl-C,
// Ctrl-\ and Ctrl-Z signal the foreground process group as the terminal would
// without the protocol; Ctrl-L redraws.
uint8_t inputHeldKeys();

// --- The keyboard protocol, asked for at start and undone on every way out.

// Held keys are in use: the flags have been pushed at start and are pushed
// again after every continue.
extern volatile sig_atomic_t heldKeysInUse;

// Pushes the flags the game needs (disambiguate, event types, all keys as
// escape codes) unless they are pushed already. Async-signal-safe.
void keyboardPush();
// With held keys in use: pushes the flags again and turns focus reporting on,
// unless they are on already. Async-signal-safe.
void keyboardResume();
// Pops what was pushed and turns focus reporting off, only if pushed, so that
// a restore that runs twice never pops the shell's own entry.
// Async-signal-safe.
void keyboardPop();
// Every key is let go before the next frame (a stop, a continue).
// Async-signal-safe.
void keyboardForgetKeys();
