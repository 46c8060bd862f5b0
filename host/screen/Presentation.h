// The presentations that the -b option chooses: cell blitters that write only
// the cells that changed, and pixel images (sixel, kitty). Everything here is
// opt-in; without -b the host presents frames as it always did.
#pragma once

#include <cstdint>

#include "vt/Options.h"

// Whether the terminal can be asked what it shows and how it reports keys:
// its answers come on standard input, so both streams must be the terminal.
bool presentationCanAsk();

// Sets up the chosen presentation once the terminal is in the game's mode:
// asks the terminal what it can show when `automatic` or sixel needs it, and
// whether it reports held keys unless `keys` is typed (one wait of at most
// 200 ms); with an answer, pushes the keyboard flags and asks again, keeping
// them only when the terminal does. Then chooses where the keys come from
// (`server`: the X server is connected). Reads the window size and hides the
// cursor. Where standard output is a terminal, first switches to its
// alternate screen (the restore leaves it). False when `keys` is held and
// neither the protocol nor the server can give them.
bool presentationStart(Presentation requested, KeysMode keys, bool server);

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
