/*
 * Answers the game pad's queries from one shared value, the frame's key `ch`. Free functions and
 * Controller methods alike end in one test of a key bit against the mask made from `ch`. Nothing
 * is consumed, so asking twice in a frame gives the same answer.
 */
#include "common/FrameKey.h"
#include "common/HeldKeys.h"
#include "common/Host.h"

int32_t ch = 0;
int32_t chordKey = kNoChord;

ButtonController Controller;

namespace {

// With `ch` and `chordKey` both 'C' (67) the mask is 3, so up and left both read as pressed.
int keyIs(uint8_t bit) {
  return (keyMaskOf(ch, ch == chordKey) & bit) != 0 ? 1 : 0;
}

}  // namespace

int pollFire() {
  return keyIs(kKeyFire);
}

int pollLeft() {
  return keyIs(kKeyLeft);
}

int pollRight() {
  return keyIs(kKeyRight);
}

int pollUp() {
  return keyIs(kKeyUp);
}

int pollDown() {
  return keyIs(kKeyDown);
}

ButtonController::ButtonController() = default;

ButtonController::ButtonController(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}

void ButtonController::init(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}

bool ButtonController::firePressed() {
  return pollFire() != 0;
}

bool ButtonController::leftPressed() {
  return pollLeft() != 0;
}

bool ButtonController::rightPressed() {
  return pollRight() != 0;
}

bool ButtonController::upPressed() {
  return pollUp() != 0;
}

bool ButtonController::downPressed() {
  return pollDown() != 0;
}
