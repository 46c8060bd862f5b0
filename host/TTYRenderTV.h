// The terminal host: the only code that knows about the terminal, its modes,
// signals, standard input and output, and sleeping. The graphics and the game
// meet it through common/Host.h: TVrefresh (one presented frame, whose key
// the shared queries of common/ButtonController.cpp then read), TVsleep,
// TVtone and TVabort, defined here and in sound/.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "common/FrameKey.h"  // ch, the frame's key
#include "common/Host.h"

extern struct termios oldt;  // standard input's terminal attributes as found at start-up
extern struct termios newt;  // the attributes while the game runs: oldt without ICANON and ECHO
extern int32_t oldf;         // standard input's file-status flags as found at start-up

// Puts the terminal into the game's mode (no line editing, no echo, reads that
// never block) and clears the screen. Signals that end or stop the process
// restore the terminal first.
void TVsetup();

// The quit check: when `ch` is the q key, restores the terminal and ends the
// process with status 0. Otherwise returns 0.
int pollEvent();

// Writes every byte to the descriptor, waiting out a terminal that reads
// slowly; gives up only when the terminal is gone. Async-signal-safe.
void TVwriteAll(int fd, const char* bytes, std::size_t count);

// For a run the terminal cannot give what the command line asked for: restores
// the terminal, removes the still empty recording of this run, prints the
// message on standard error and ends the process with status 2.
[[noreturn]] void TVrefuse(const char* message);
