// Stands in for the X server's hold logic until it is built: nothing held.
#include "host/ServerHeld.h"

void serverHeldBeginFrame(ServerHeld&, int64_t, bool, uint8_t) {}
void serverHeldTyped(ServerHeld& held, uint8_t bit) {
  held.down |= bit;
}
uint8_t serverHeldEndFrame(ServerHeld& held) {
  uint8_t mask = held.down;
  held.down = 0;
  return mask;
}
void serverHeldReleaseAll(ServerHeld& held) {
  held.down = 0;
}
bool serverHeldBlind(const ServerHeld&) {
  return false;
}
