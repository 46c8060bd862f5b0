// The cost of turning one framebuffer into the bytes of a frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "vt/CellEncoder.h"

namespace {

// Each of the 96 rows gets the same 16 bytes, so the picture varies only along a row, never from
// one row to the next.
void encode(benchmark::State& state, uint8_t pattern) {
  uint8_t pixels[1536];
  std::fill(std::begin(pixels), std::end(pixels), pattern);
  static char out[frameCapacity(128, 96)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(encodeFrame(pixels, 96, 16, 128, 96, out));
    // Makes the compiler assume `out` is read, so the stores into it are kept.
    benchmark::ClobberMemory();
  }
}

void BM_EncodeBlackFrame(benchmark::State& state) {
  encode(state, 0x00);
}
void BM_EncodeWhiteFrame(benchmark::State& state) {
  encode(state, 0xFF);
}
// 0x5A is 01011010, which makes vertical stripes.
void BM_EncodeStripedFrame(benchmark::State& state) {
  encode(state, 0x5A);
}

BENCHMARK(BM_EncodeBlackFrame);
BENCHMARK(BM_EncodeWhiteFrame);
BENCHMARK(BM_EncodeStripedFrame);

}  // namespace
