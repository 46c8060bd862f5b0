// The cost of the drawing operations on the game's 128 x 96 framebuffer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "tvout/TVout.h"

namespace {

void start() {
  TV.end();
  TV.begin(1, 128, 96);
}

// A run over the whole framebuffer: from column 3 of row 0 across every row
// to column 125 of row 95 (1536 bytes, the two ends masked). Colour 2
// complements every byte, colour 1 stores them.
void BM_LongRow(benchmark::State& state) {
  start();
  const uint8_t colour = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    TV.draw_row(0, 3, 95 * 128 + 125, colour);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1536);
}
BENCHMARK(BM_LongRow)->Arg(1)->Arg(2);

void BM_FilledCircleRadius40(benchmark::State& state) {
  start();
  for (auto _ : state) {
    TV.draw_circle(64, 48, 40, 2, 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FilledCircleRadius40);

// A full-screen picture, byte-aligned (x = 0) and not (x = 3).
void BM_FullScreenBitmap(benchmark::State& state) {
  start();
  std::vector<unsigned char> picture(16 * 96);
  for (std::size_t k = 0; k < picture.size(); ++k) {
    picture[k] = static_cast<unsigned char>(k * 37 + 11);
  }
  const uint8_t x = static_cast<uint8_t>(state.range(0));
  for (auto _ : state) {
    TV.bitmap(x, 0, picture.data(), 0, 128, 96);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1536);
}
BENCHMARK(BM_FullScreenBitmap)->Arg(0)->Arg(3);

// Scrolling up by one text line of the 8-row fonts. The work is the same
// whatever the pixels are, so the picture is not renewed between runs.
void BM_ShiftUp8(benchmark::State& state) {
  start();
  for (auto _ : state) {
    TV.shift(8, 0);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 1536);
}
BENCHMARK(BM_ShiftUp8);

}  // namespace
