// What the terminal sends while the game runs with -b: the answers to the
// questions asked at start, and the keys, either typed (a byte a frame, as
// the game always took them) or held, read as a game pad's buttons every
// frame: from the kitty keyboard protocol's press, repeat and release events,
// from typed bytes and the X server's key state, or from typed bytes whose
// auto-repeats are joined.
#pragma once

#include <signal.h>

#include <cstdint>

#include "vt/Options.h"
#include "vt/Presentation.h"  // terminalAnswers, which the input fills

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

// Held keys: applies every event and byte that has arrived, and returns the
// keys that count in this frame (the kKey bits of HeldKeys.h, kKeyQuit
// included), from the key source in use. With the protocol, Ctrl-C, Ctrl-Z
// and Ctrl-\ signal the foreground process group as the terminal would
// without it; elsewhere they never reach here (the line discipline has them).
// Ctrl-L redraws.
uint8_t inputHeldKeys();

// --- Where the keys come from, chosen at start.

enum class KeySource : uint8_t {
  protocol,  // the kitty keyboard protocol's press, repeat and release events
  xserver,   // typed bytes start a hold, the X server's key state ends it
  joined,    // typed bytes, a held key's auto-repeats joined into a hold
  typed,     // a byte a frame, as the game always took them
};

// The source in use, as a KeySource; read by the handlers. Changed only at
// start and by the fallbacks (the server lost or found blind: joined).
extern volatile sig_atomic_t keySource;

inline KeySource keySourceNow() {
  return static_cast<KeySource>(keySource);
}

// Chooses the source once the terminal has been asked (`protocol`: it keeps
// the flags held keys need) and the X server tried (`server`: connected).
// Sources other than typed turn focus reporting on. False when `keys` is held
// and neither is there.
bool inputChooseSource(KeysMode keys, bool protocol, bool server);

// Ends the run's use of the X server (a normal end).
void inputEnd();

// --- The keyboard protocol and focus reporting, asked for at start and
// undone on every way out.

// Pushes the flags the game needs (disambiguate, event types, all keys as
// escape codes) unless they are pushed already. Async-signal-safe.
void keyboardPush();
// As the key source needs: the protocol's flags pushed again, and focus
// reporting on with every held source, unless they are on already.
// Async-signal-safe.
void keyboardResume();
// Pops what was pushed and turns focus reporting off, only if pushed, so that
// a restore that runs twice never pops the shell's own entry.
// Async-signal-safe.
void keyboardPop();
// Every key is let go before the next frame (a stop, a continue).
// Async-signal-safe.
void keyboardForgetKeys();
