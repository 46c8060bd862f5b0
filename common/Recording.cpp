/*
 * Reduces a frame's key to one recorded byte and plays such bytes back in order.
 */
#include "common/Recording.h"

#include "common/HeldKeys.h"

char recordedKey(int32_t key, bool chord) {
  if (key == kQuitKey || keyMaskOf(key, chord) != 0) {
    return static_cast<char>(key);
  }
  return kNoKeyRecorded;
}

bool replaying(const Replay& replay) {
  return replay.at < replay.keys.size();
}

int32_t nextReplayKey(Replay& replay) {
  // The cast keeps bytes above 127 from turning negative where char is signed.
  return static_cast<unsigned char>(replay.keys[replay.at++]);
}
