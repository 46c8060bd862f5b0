/*
 * Passes both calls to TVsoundPost(); stopping is a tone of frequency 0.
 */
#include "host/sound/Sound.h"

void TVtone(uint32_t frequency, uint32_t durationMs) {
  TVsoundPost(frequency, durationMs);
}

void TVnoTone() {
  TVsoundPost(0, 0);
}
