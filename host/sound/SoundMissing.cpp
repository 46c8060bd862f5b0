// A build without the sound library: --sound is refused, and the rest does
// nothing.
#include "host/sound/Sound.h"

bool TVsoundOpen(std::string& why) {
  why = "--sound needs libasound, and this build has none";
  return false;
}

void TVsoundStart() {}
void TVsoundEnd() {}
void TVsoundEndFromSignal() {}
void TVsoundStop() {}
void TVsoundContinue() {}
void TVsoundPost(uint32_t, uint32_t) {}
