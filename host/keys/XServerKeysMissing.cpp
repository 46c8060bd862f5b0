// A build without libxcb: the X server is never asked, and every call reports
// nothing.
#include "host/keys/XServerKeys.h"

bool xkeysConnect() {
  return false;
}

void xkeysAsk() {}

XKeysAnswer xkeysCollect() {
  return XKeysAnswer::none;
}

uint8_t xkeysDown() {
  return 0;
}

int xkeysAnswerAge() {
  return 1;
}

void xkeysDisconnect() {}

int xkeysSocket() {
  return -1;
}
