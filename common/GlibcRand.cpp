// glibc's default generator (random(3) with its 128-byte state, the "TYPE_3"
// additive feedback generator), from its published description:
//
//   r[0] = seed
//   r[i] = 16807 * r[i - 1] mod (2^31 - 1)    for i = 1 to 30
//   r[i] = r[i - 31]                           for i = 31 to 33
//   r[i] = r[i - 3] + r[i - 31] mod 2^32       for i from 34
//
// and the k-th number drawn is r[k + 344] >> 1: the first 310 values of the
// feedback are drawn and dropped when seeding.
#include "common/GlibcRand.h"

namespace {

constexpr int kLag = 31;  // the longer tap; the shorter is 3
constexpr int kShortLag = 3;
constexpr int kDropped = 310;  // r[34] to r[343]

uint32_t state[kLag];  // r[i - 31] to r[i - 1], each in slot (its index mod 31)
int next = 0;          // the slot of r[i] (i mod 31), which now holds r[i - 31]
bool seeded = false;

// One step of the feedback: r[i] = r[i - 31] + r[i - 3], in place of r[i - 31].
uint32_t step() {
  int shorter = next - kShortLag < 0 ? next - kShortLag + kLag : next - kShortLag;
  state[next] += state[shorter];
  uint32_t value = state[next];
  next = next + 1 == kLag ? 0 : next + 1;
  return value;
}

}  // namespace

void glibcSrand(uint32_t seed) {
  // glibc keeps the seed as a signed 32-bit word and multiplies by Schrage's
  // method, which stays within 32 bits: 16807 * r mod m as 16807 * (r mod q)
  // - 2836 * (r div q), with m = 2^31 - 1 = 16807 * 127773 + 2836.
  int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
  state[0] = static_cast<uint32_t>(word);
  for (int i = 1; i < kLag; ++i) {
    int32_t hi = word / 127773;
    int32_t lo = word % 127773;
    word = 16807 * lo - 2836 * hi;
    if (word < 0) {
      word += 2147483647;
    }
    state[i] = static_cast<uint32_t>(word);
  }
  // r[31] to r[33] are r[0] to r[2], which the slots 0 to 2 already hold;
  // the feedback starts at r[34], in slot 3.
  next = 34 % kLag;
  for (int i = 0; i < kDropped; ++i) {
    step();
  }
  seeded = true;
}

int glibcRand() {
  if (!seeded) {
    glibcSrand(1);
  }
  return static_cast<int>(step() >> 1);
}
