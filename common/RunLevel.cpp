#include "common/RunLevel.h"

bool followFrame(RunLevel& run, int32_t level, bool fromRecording) {
  ++run.frames;
  // A level rises by one win at a time; what counts is that the keys were
  // steering when it rose, and that it is above all the run has reached.
  bool rose = !fromRecording && !run.lost && level > run.shown && level > run.reached;
  run.shown = level;
  if (rose) {
    run.reached = level;
    run.reachedAt = run.frames;
  }
  return rose;
}

void recordingLost(RunLevel& run) {
  run.lost = true;
}

bool isNewRecord(const RunLevel& run, int32_t kept) {
  return run.reached > 0 && run.reached > kept;
}
