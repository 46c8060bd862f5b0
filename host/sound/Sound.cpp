#include "host/sound/Sound.h"

#include "host/TTYRenderTV.h"

const ToneHooks* toneHooks = nullptr;

void TVtone(uint32_t frequency, uint32_t durationMs) {
  if (toneHooks != nullptr) {
    toneHooks->tone(frequency, durationMs);
  } else if (hostHooks == nullptr) {
    TVsoundPost(frequency, durationMs);
  }
}

void TVnoTone() {
  if (toneHooks != nullptr) {
    toneHooks->noTone();
  } else if (hostHooks == nullptr) {
    TVsoundPost(0, 0);
  }
}
