#include "vt/JoinedRepeats.h"

#include <algorithm>

namespace {

int indexOf(uint8_t bit) {
  for (int i = 0; i < JoinedRepeats::kKeys; ++i) {
    if (bit == (1u << i)) {
      return i;
    }
  }
  return -1;
}

void noteGap(JoinedRepeats& keys, int64_t gap) {
  keys.gaps[keys.gapNext] = gap;
  keys.gapNext = (keys.gapNext + 1) % JoinedRepeats::kGaps;
  keys.gapCount = std::min(keys.gapCount + 1, JoinedRepeats::kGaps);
}

}  // namespace

void joinedBeginFrame(JoinedRepeats& keys, int64_t nowMs) {
  keys.nowMs = nowMs;
  ++keys.frame;
  keys.tapped = 0;
}

void joinedTyped(JoinedRepeats& keys, uint8_t bit) {
  int i = indexOf(bit);
  if (i < 0) {
    return;
  }
  keys.tapped |= bit;
  if (keys.last != 0 && keys.last != bit) {
    // The keyboard repeats only the last key: the one before is up or silent.
    keys.ending |= keys.joined & keys.last;
  }
  bool seen = keys.lastFrame[i] != 0;
  if (seen && keys.lastFrame[i] == keys.frame) {
    return;  // read with the key's previous byte: nothing new
  }
  int64_t gap = keys.nowMs - keys.lastMs[i];
  if (seen && keys.last == bit && gap <= kRepeatGapMs) {
    noteGap(keys, gap);
    keys.joined |= bit;
    keys.ending &= static_cast<uint8_t>(~bit);
  }
  keys.lastMs[i] = keys.nowMs;
  keys.lastFrame[i] = keys.frame;
  keys.last = bit;
}

int64_t joinedLetGoMs(const JoinedRepeats& keys) {
  if (keys.gapCount == 0) {
    return kLongestLetGoMs;
  }
  int64_t sorted[JoinedRepeats::kGaps] = {};
  int count = std::clamp(keys.gapCount, 0, JoinedRepeats::kGaps);
  for (int i = 0; i < count; ++i) {  // insertion: five at most
    int j = i;
    for (; j > 0 && sorted[j - 1] > keys.gaps[i]; --j) {
      sorted[j] = sorted[j - 1];
    }
    sorted[j] = keys.gaps[i];
  }
  // The lower middle of an even count: a gap stretched by a late frame
  // weighs no more than one cut short.
  int64_t interval = sorted[(count - 1) / 2];
  return std::clamp<int64_t>(interval * 3 / 2, kShortestLetGoMs, kLongestLetGoMs);
}

uint8_t joinedEndFrame(JoinedRepeats& keys) {
  uint8_t mask = keys.joined | keys.tapped;
  int64_t letGo = joinedLetGoMs(keys);
  for (int i = 0; i < JoinedRepeats::kKeys; ++i) {
    uint8_t bit = static_cast<uint8_t>(1u << i);
    if ((keys.joined & bit) != 0 && keys.nowMs - keys.lastMs[i] > letGo) {
      keys.joined &= static_cast<uint8_t>(~bit);
      mask &= static_cast<uint8_t>(~bit);
    }
  }
  // A key that another ended counts in the frame the other came, no later.
  keys.joined &= static_cast<uint8_t>(~keys.ending);
  keys.ending = 0;
  keys.tapped = 0;
  return mask;
}

void joinedReleaseAll(JoinedRepeats& keys) {
  keys.joined = 0;
  keys.ending = 0;
  keys.last = 0;  // the next byte starts afresh, never a repeat
}
