// The cost of one flight frame: the game's logic and drawing, with the frame
// wait presenting nothing, or encoding the frame as the terminal host does.
// Levels 0 and 6: at 6 the asteroids come more than twice as fast and
// steering moves three units.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "game/main.h"
#include "headless/Headless.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"
#include "vt/CellEncoder.h"

namespace {

char frameBytes[frameCapacity(128, 96)];
std::size_t encodedBytes = 0;
uint32_t keyCount = 0;

// A right or an up now and then, as a player steers.
int32_t steeringKeys() {
  ++keyCount;
  return keyCount % 4 == 0 ? 100 : keyCount % 9 == 0 ? 119 : -1;
}
void encode(const Headless&) {
  encodedBytes += encodeFrame(display.pixels, display.rows, display.row_bytes, viewWidth,
                              viewHeight, frameBytes);
}

// The frames are counted and nothing is kept, as the terminal keeps nothing.
void flight(benchmark::State& state, void (*present)(const Headless&)) {
  Headless host;
  host.keySource = steeringKeys;
  host.keepFrames = false;
  host.onFrame = present;
  std::srand(1);
  TV.begin(1, 128, 96);
  level = static_cast<int32_t>(state.range(0));
  frames = 0;
  mover = 0;
  initLevel();
  for (int i = 0; i < 200; ++i) {  // into the stream of asteroids
    run();
  }
  for (auto _ : state) {
    // Keep the level going: neither lost nor won.
    energy = 10;
    gameState = 1;
    if (secondx > 90) {
      secondx = 0;
    }
    run();
  }
  benchmark::DoNotOptimize(encodedBytes);
  state.SetItemsProcessed(state.iterations());
}

void BM_FlightFrame(benchmark::State& state) {
  flight(state, nullptr);
}
void BM_FlightFramePresented(benchmark::State& state) {
  flight(state, encode);
}

BENCHMARK(BM_FlightFrame)->Arg(0)->Arg(6);
BENCHMARK(BM_FlightFramePresented)->Arg(0)->Arg(6);

}  // namespace
