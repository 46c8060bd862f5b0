// The game's tones through waveOut (winmm), with --sound: the shared
// ToneGenerator's samples, fed by a thread of their own so that the game
// never waits for the device. Without --sound, TV.tone and TV.noTone stay
// silent.
#pragma once

#include <cstdint>
#include <string>

#include "common/Host.h"  // TVtone and TVnoTone, defined in Sound.cpp

// Opens the default wave device, or says in `why` (one line, no end of line)
// why it cannot. Called before the console is touched.
bool TVsoundOpen(std::string& why);

// Starts feeding the opened device (nothing when none is open).
void TVsoundStart();

// The end of the run: the sound stops at once, the device is closed and the
// thread joined. Does nothing when no sound was opened.
void TVsoundEnd();
