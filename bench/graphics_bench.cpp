// The cost of a pixel-image frame: encoding time and bytes per frame for a
// title frame (mostly black) and a flight frame, as sixel at scale 4 and as
// kitty graphics, beside the half-block frame of the same picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/main.h"
#include "headless/Headless.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"
#include "vt/CellEncoder.h"
#include "vt/GraphicsEncoder.h"

namespace {

// The 100th frame of the start-up: the title, its rocket and stars.
const std::vector<uint8_t>& titleFrame() {
  static const std::vector<uint8_t> frame = [] {
    Headless host;
    std::srand(1);
    setup();
    return host.frames[99].pixels;
  }();
  return frame;
}

// Level 0, 200 frames in: asteroids on their way and the cockpit.
const std::vector<uint8_t>& flightFrame() {
  static const std::vector<uint8_t> frame = [] {
    std::srand(1);
    TV.begin(1, 128, 96);
    level = 0;
    frames = 0;
    mover = 0;
    initLevel();
    Headless host;
    for (int i = 0; i < 200; ++i) {
      run();
    }
    return host.frames[199].pixels;
  }();
  return frame;
}

const std::vector<uint8_t>& picture(int64_t which) {
  return which == 0 ? titleFrame() : flightFrame();
}

void report(benchmark::State& state, std::size_t bytes, const std::vector<uint8_t>& pixels) {
  static char text[frameCapacity(128, 96)];
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["halfBlockBytes"] =
      static_cast<double>(encodeFrame(pixels.data(), 96, 16, 128, 96, text));
  state.SetLabel(state.range(0) == 0 ? "title" : "flight");
}

void BM_Sixel(benchmark::State& state) {
  const std::vector<uint8_t>& pixels = picture(state.range(0));
  const uint32_t scale = static_cast<uint32_t>(state.range(1));
  std::vector<char> out(sixelCapacity(128, 96, scale));
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = encodeSixel(pixels.data(), 96, 16, 128, 96, scale, out.data());
    benchmark::DoNotOptimize(bytes);
    benchmark::ClobberMemory();
  }
  report(state, bytes, pixels);
}

void kitty(benchmark::State& state, KittyFormat format) {
  if (!kittyAvailable(format)) {
    state.SkipWithError("built without the library this format needs");
    return;
  }
  const std::vector<uint8_t>& pixels = picture(state.range(0));
  std::string out;
  for (auto _ : state) {
    encodeKitty(format, pixels.data(), 96, 16, 128, 96, 128, 48, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  report(state, out.size(), pixels);
}

void BM_KittyPng(benchmark::State& state) {
  kitty(state, KittyFormat::Png);
}
void BM_KittyRgb(benchmark::State& state) {
  kitty(state, KittyFormat::Rgb);
}

// Arguments: the picture (0 title, 1 flight), then the sixel scale.
BENCHMARK(BM_Sixel)->Args({0, 4})->Args({1, 4})->Args({0, 1})->Args({1, 1});
BENCHMARK(BM_KittyPng)->Arg(0)->Arg(1);
BENCHMARK(BM_KittyRgb)->Arg(0)->Arg(1);

}  // namespace
