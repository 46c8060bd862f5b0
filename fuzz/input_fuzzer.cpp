// Feeds arbitrary bytes to the decoder of what the terminal sends, as the
// frames take them: item after item, each applied to a held set, until what
// is left may still be completing. The bytes are copied into a buffer exactly
// as long as the input, so reading past it is caught.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/HeldKeys.h"
#include "vt/InputDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<char> bytes(data, data + size);
  HeldKeys keys;
  std::size_t at = 0;
  while (at < bytes.size()) {
    InputItem item = decodeInput(bytes.data() + at, bytes.size() - at);
    if (item.kind == InputKind::incomplete) {
      // Only a sequence's beginning waits, and never longer than its bound.
      if (item.length != 0 || bytes[at] != '\033' || bytes.size() - at >= kLongestString) {
        std::abort();
      }
      break;
    }
    if (item.length == 0 || item.length > bytes.size() - at) {
      std::abort();
    }
    if (item.kind == InputKind::key) {
      applyKeyEvent(keys, item.value, item.modifiers, item.event);
    } else if (item.kind == InputKind::focusOut) {
      releaseAllKeys(keys);
    }
    at += item.length;
  }
  uint8_t mask = takeFrameKeys(keys);
  if (frameKeyOf(mask) == 0 || (mask & ~(kGameKeys | kKeyQuit)) != 0) {
    std::abort();
  }
  return 0;
}
