/*
 * Rewrites the options in place when the classic picture cannot fit.
 */
#include "vt/WindowFit.h"

void fitToWindow(HostOptions& options, uint16_t columns, uint16_t lines) {
  bool known = columns > 0 && lines > 0;
  // A 127 by 60 window falls through: one short side is enough.
  if (options.presentation != Presentation::classic || !known ||
      (columns >= kClassicColumns && lines >= kClassicLines)) {
    return;
  }
  options.presentation = Presentation::automatic;
  options.keys = options.keysGiven ? KeysMode::typed : KeysMode::automatic;
}
