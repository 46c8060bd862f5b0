#include "tvout/Overlay.h"

#include "tvout/TVout.h"

void overlaybitmap(int16_t, int16_t, const unsigned char*, uint16_t, uint8_t, uint8_t) {}

void erasebitmap(uint8_t, uint8_t, const unsigned char*, uint16_t, uint8_t, uint8_t) {}

void alphabitmap(uint8_t, uint8_t, const unsigned char*, const unsigned char*) {}
