// How far a run has got, followed a frame at a time, and what makes it a
// record. Both hosts feed it the game's `level` as each frame shows it and
// whether that frame's key came from a recording being played back; it
// knows nothing of files or pages.
//
// A run's level is the highest level it reached since the keys took over:
// frames played from a recording (--replay, #replay=) move no level of the
// run's, and a level already shown when the keys take over is not one they
// reached. A record is kept with the recording of its run up to and with
// the frame that first showed the level (`reachedAt`), not to the run's q:
// that frame is the proof, whatever the run did after it (a game over, a
// while on the title) is no part of the record, and a recording without its
// q hands over to the keys once played back, so that watching a record ends
// at the title of its level, ready to play on from there.
#pragma once

#include <cstdint>

struct RunLevel {
  int32_t shown = 0;       // the level the last frame followed showed
  int32_t reached = 0;     // the highest level reached since the keys took over
  uint64_t frames = 0;     // frames followed
  uint64_t reachedAt = 0;  // frames up to and with the one that first showed `reached`
  bool lost = false;       // the recording has missed a frame since `reachedAt`
};

// Follows one presented frame. True when this frame reached a level the run
// had not reached before: from then on the run is worth `reached`, kept as
// its first `reachedAt` frames.
bool followFrame(RunLevel& run, int32_t level, bool fromRecording);

// The run's recording misses a frame from now on (too long, or no memory for
// it): no later level can be proved by it. A level reached before stands:
// its frames are all kept.
void recordingLost(RunLevel& run);

// Whether the run beats `kept`, the level of the record kept so far (0 when
// there is none: a record is level 1 or more). The first run to reach a
// level keeps it; another that only equals it does not.
bool isNewRecord(const RunLevel& run, int32_t kept);
