// The -b presentations' start on a POSIX terminal: what is asked of the
// terminal before the presentation (vt/Presentation.h) chooses, and the
// writes and window it draws with.
#pragma once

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
