#include "host/keys/ServerHeld.h"

#include <algorithm>

#include "common/HeldKeys.h"

namespace {

// Bytes further apart than this are no auto-repeat, and a frame that began
// this long after the one before followed a sleep (bytes queued meanwhile).
constexpr int64_t kRepeatMs = 150;
// Bytes of one key in a row that the server showed up: it is blind.
constexpr int kBlindRun = 3;

int indexOf(uint8_t bit) {
  int index = 0;
  while (index < ServerHeld::kKeys && bit != (1u << index)) {
    ++index;
  }
  return index;
}

// What the first answer asked after a byte says of its key. A repeat of a key
// the server shows up is a sign of blindness; a double tap never is, as its
// bytes are further apart, nor a last repeat still on its way at the release,
// as it is one.
void judge(ServerHeld& held, const ServerHeldByte& byte, bool keyDown) {
  if (keyDown) {
    held.seen = true;
    held.runLength = 0;
    return;
  }
  if (byte.afterSleep) {
    held.runLength = 0;  // bytes that queued while the game slept tell nothing
    return;
  }
  if (held.runLength > 0 && held.runKey == byte.bit && byte.ms - held.runMs <= kRepeatMs) {
    ++held.runLength;
  } else {
    held.runKey = byte.bit;
    held.runLength = 1;
  }
  held.runMs = byte.ms;
  if (held.runLength >= kBlindRun && !held.seen) {
    held.blind = true;
  }
}

}  // namespace

void serverHeldBeginFrame(ServerHeld& held,
                          int64_t nowMs,
                          bool answered,
                          uint8_t serverDown,
                          int age) {
  held.afterSleep = held.frame > 0 && nowMs - held.frameMs > kRepeatMs;
  ++held.frame;
  held.frameMs = nowMs;
  if (!answered) {
    return;  // the hold stays as it is
  }
  // The frame at whose end the answer was asked, after that frame's bytes:
  // only bytes up to it can be judged by the answer, and only holds they
  // started ended.
  int64_t askedAfter = held.frame - std::max(age, 1);
  for (int index = 0; index < ServerHeld::kKeys; ++index) {
    uint8_t bit = static_cast<uint8_t>(1u << index);
    if ((held.down & bit) != 0 && (serverDown & bit) == 0 && held.heldFrom[index] <= askedAfter) {
      held.down &= static_cast<uint8_t>(~bit);
    }
  }
  int judged = 0;
  while (judged < held.unjudgedCount && held.unjudged[judged].frame <= askedAfter) {
    const ServerHeldByte& byte = held.unjudged[judged];
    judge(held, byte, (serverDown & byte.bit) != 0);
    ++judged;
  }
  std::copy(held.unjudged + judged, held.unjudged + held.unjudgedCount, held.unjudged);
  held.unjudgedCount -= judged;
}

void serverHeldTyped(ServerHeld& held, uint8_t bit) {
  int index = indexOf(bit);
  if (index == ServerHeld::kKeys || (bit & kGameKeys) == 0) {
    return;
  }
  // An auto-repeat of a key already down changes nothing to its hold.
  if ((held.down & bit) == 0) {
    held.down |= bit;
    held.heldFrom[index] = held.frame;
  }
  if (held.seen || held.blind) {
    return;  // nothing more to learn
  }
  // Bytes of a key read in one frame say nothing about their spacing: one.
  if (held.unjudgedCount > 0) {
    const ServerHeldByte& last = held.unjudged[held.unjudgedCount - 1];
    if (last.bit == bit && last.frame == held.frame) {
      return;
    }
  }
  if (held.unjudgedCount == ServerHeld::kUnjudged) {
    // No answer for this long: the server is lost long since. The oldest go.
    std::copy(held.unjudged + 1, held.unjudged + held.unjudgedCount, held.unjudged);
    --held.unjudgedCount;
  }
  held.unjudged[held.unjudgedCount++] = {bit, held.frame, held.frameMs, held.afterSleep};
}

uint8_t serverHeldEndFrame(ServerHeld& held) {
  return held.down;
}

void serverHeldReleaseAll(ServerHeld& held) {
  held.down = 0;
}

bool serverHeldBlind(const ServerHeld& held) {
  return held.blind;
}
