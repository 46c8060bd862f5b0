#include "common/Host.h"

ButtonController Controller;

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
