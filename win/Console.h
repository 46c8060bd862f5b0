// The Windows console host: the only code that knows about the console, its
// modes and code page, its input records and the Ctrl handler. The graphics
// and the game meet it through common/Host.h, as they meet the terminal's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/FrameKey.h"  // ch, the frame's key
#include "common/Host.h"

// Puts the console into the game's mode (VT sequences and UTF-8 on, no line
// editing, no echo, size and focus events on) and clears the screen. Every
// way out (q, Ctrl-C, Ctrl-Break, closing the window, an error) puts back
// the modes, the code page and the cursor as they were found.
void TVsetup();

// The quit check: when `ch` is the q key, restores the console and ends the
// process with status 0. Otherwise returns 0.
int pollEvent();

// Writes every byte to standard output (or, with `error`, standard error).
void consoleWrite(const char* bytes, std::size_t count, bool error = false);

// For a run the console cannot give what the command line asked for:
// restores the console, removes the still empty recording of this run,
// prints the message on standard error and ends the process with status 2.
[[noreturn]] void TVrefuse(const char* message);

// Standard output's window in cells (the console's visible window); 0 x 0
// when standard output is no console.
void consoleWindow(uint16_t& columns, uint16_t& lines);
