// The game's tones on the sound device, with --sound. The graphics library's
// TV.tone and TV.noTone end here. Without --sound they stay silent.
//
// The sound is the program's one other thread: it alone calls the sound
// library, it is started with every signal blocked so that the handlers run
// on the game's thread, and the game hands it tones without waiting for it.
#pragma once

#include <cstdint>
#include <string>

#include "common/Host.h"  // TVtone and TVnoTone, defined in Sound.cpp

// Opens the sound library's default device, or says in `why` (one line, no
// end of line) why it cannot. Called before the terminal is touched.
bool TVsoundOpen(std::string& why);

// Starts feeding the opened device (nothing when none is open).
void TVsoundStart();

// Quit and start-up failure: the sound stops at once, the device is drained
// and closed, the thread joined. Does nothing when no sound was opened.
void TVsoundEnd();

// For the signal handlers; async-signal-safe. Each waits for the sound thread
// a bounded time (at most 300 ms).
void TVsoundEndFromSignal();  // the process is about to end: as TVsoundEnd
void TVsoundStop();           // Ctrl-Z: the sound stops, and a cut tone is forgotten
void TVsoundContinue();       // after a stop: the stream starts again

// Hands a tone (a frequency of 0: silence) to the sound thread, if any.
void TVsoundPost(uint32_t frequency, uint32_t durationMs);
