// The presentations that the -b option chooses: cell blitters that write only
// the cells that changed, and pixel images (sixel, kitty). Everything here is
// opt-in; without -b the host presents frames as it always did.
//
// Portable: what it needs of the system it asks of the host that links it,
// through the three functions below, which every host defines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vt/Options.h"

// --- What the host gives. Each is async-signal-safe where the host has signals.

// Writes every byte to standard output, or to standard error.
void terminalWrite(const char* bytes, std::size_t count);
void terminalWriteError(const char* bytes, std::size_t count);
// Standard output's window in cells and, when the host knows it, in pixels
// (0 when not); all 0 when standard output is no terminal.
void terminalWindow(uint16_t& columns, uint16_t& lines, uint16_t& pixelsW, uint16_t& pixelsH);

// What the terminal answered at start, for a host that asks it.
struct TerminalAnswers {
  bool kitty = false;    // the kitty graphics answer said OK
  bool sixel = false;    // the device attributes list sixel
  uint16_t pixelsW = 0;  // the window's size in pixels from CSI 14 t
  uint16_t pixelsH = 0;
  int32_t keyboardFlags = -1;  // the last CSI ? flags u; -1 when none came
};
extern TerminalAnswers terminalAnswers;

// --- The presentation.

// The first step of a start: where standard output is a terminal, switches to
// its alternate screen (the restore leaves it), before the host asks the
// terminal anything.
void presentationOpen(Presentation requested, bool outputIsTerminal);

// The last: reads the window size, chooses from what the terminal answered
// and hides the cursor.
void presentationChoose();

// Writes the framebuffer as one frame, in one write.
void presentationFrame();

// The next frame redraws the whole screen (Ctrl-L). Async-signal-safe.
void presentationRedraw();

// The game continues after a stop: back on the alternate screen (before the
// keyboard flags are pushed again: the terminal keeps them for each screen),
// the cursor hidden again, and, since the shell may have written over the
// screen, the next frame redraws it all. Async-signal-safe.
void presentationResumed();

// The window changed size: the next frame reads it again, clears the screen
// once and (when automatic) chooses again. Async-signal-safe.
void presentationResized();

// What a restore writes first: ends a graphics string cut off mid-frame and
// deletes the image the terminal holds. Async-signal-safe.
void presentationRestoreFirst();

// What a restore writes after the attributes are reset: the cursor shown
// again, and the alternate screen left, which brings back the shell's screen
// and cursor; where standard output is no terminal, the cursor put on the
// line below the picture. Async-signal-safe.
void presentationRestoreLast();

// At the end of the game, after the restore: when some frame was cut by the
// window, one line on standard error that says so and what would fit.
// Async-signal-safe.
void presentationSayCut();
