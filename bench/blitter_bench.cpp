// The cost of presenting a frame in each cell blitter and in the default half
// blocks: encode, then write(2) to /dev/null, over a recorded flight. Beside
// each, its floor: copying the same bytes and writing them. A full frame
// redraws every cell; a changed frame writes what differs from the frame
// before.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/main.h"
#include "headless/Headless.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"
#include "vt/CellEncoder.h"

namespace {

constexpr int kRecorded = 300;

std::vector<std::vector<uint8_t>> flight;
uint32_t keyCount = 0;

int32_t steeringKeys() {
  ++keyCount;
  return keyCount % 4 == 0 ? 100 : keyCount % 9 == 0 ? 119 : -1;
}
void record(const Headless&) {
  flight.emplace_back(display.pixels, display.pixels + 96 * 16);
}

// A level-0 flight into its stream of asteroids, then kRecorded frames of it.
const std::vector<std::vector<uint8_t>>& recordedFlight() {
  if (flight.empty()) {
    Headless host;
    host.keySource = steeringKeys;
    host.keepFrames = false;
    std::srand(1);
    TV.begin(1, 128, 96);
    initLevel();
    for (int i = 0; i < 200; ++i) {
      run();
    }
    host.onFrame = record;
    while (flight.size() < kRecorded) {
      energy = 10;
      gameState = 1;
      run();
    }
    flight.resize(kRecorded);
  }
  return flight;
}

int devNull() {
  static int fd = open("/dev/null", O_WRONLY);
  return fd;
}

constexpr CellBlitter kBlitters[] = {CellBlitter::half, CellBlitter::quadrant, CellBlitter::sextant,
                                     CellBlitter::braille};

CellScreen screenFor(CellBlitter blitter) {
  CellScreen screen;
  screen.blitter = blitter;
  CellShape shape = cellShape(blitter);
  screen.windowColumns = static_cast<uint16_t>(128 / shape.width);
  screen.windowLines = static_cast<uint16_t>(96 / shape.height);
  return screen;
}

// The frames as the encoder writes them, in flight order: the floor copies
// and writes exactly these.
std::vector<std::string> encodedFlight(int blitter, bool changes) {
  const auto& frames = recordedFlight();
  std::vector<std::string> encoded;
  std::vector<char> out(std::max(cellFrameCapacity(), frameCapacity(128, 96)));
  CellScreen screen = screenFor(kBlitters[blitter < 0 ? 0 : blitter]);
  // Twice round for changed frames, so the first is a change from the last,
  // as when the benchmark cycles.
  for (std::size_t i = 0; i < (changes ? 2 : 1) * frames.size(); ++i) {
    const auto& pixels = frames[i % frames.size()];
    std::size_t size;
    if (blitter < 0) {
      size = encodeFrame(pixels.data(), 96, 16, 128, 96, out.data());
    } else {
      screen.valid = changes && screen.valid;
      size = encodeCells(screen, pixels.data(), 96, 16, 128, 96, out.data());
    }
    encoded.emplace_back(out.data(), size);
  }
  encoded.erase(encoded.begin(), encoded.end() - static_cast<std::ptrdiff_t>(frames.size()));
  return encoded;
}

void reportBytes(benchmark::State& state, std::size_t bytes) {
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// range(0): the blitter (0 half, 1 quadrant, 2 sextant, 3 braille; -1 the
// default frame); range(1): 1 for changed frames, 0 for full ones.
void BM_Present(benchmark::State& state) {
  const int blitter = static_cast<int>(state.range(0));
  const bool changes = state.range(1) != 0;
  const auto& frames = recordedFlight();
  std::vector<char> out(std::max(cellFrameCapacity(), frameCapacity(128, 96)));
  CellScreen screen = screenFor(kBlitters[blitter < 0 ? 0 : blitter]);
  std::size_t next = 0, bytes = 0;
  for (auto _ : state) {
    const uint8_t* pixels = frames[next].data();
    next = next + 1 == frames.size() ? 0 : next + 1;
    std::size_t size;
    if (blitter < 0) {
      size = encodeFrame(pixels, 96, 16, 128, 96, out.data());
    } else {
      screen.valid = changes && screen.valid;
      size = encodeCells(screen, pixels, 96, 16, 128, 96, out.data());
    }
    benchmark::DoNotOptimize(write(devNull(), out.data(), size));
    bytes += size;
  }
  reportBytes(state, bytes);
}

void BM_CopyAndWrite(benchmark::State& state) {
  const std::vector<std::string> encoded =
      encodedFlight(static_cast<int>(state.range(0)), state.range(1) != 0);
  std::vector<char> out(std::max(cellFrameCapacity(), frameCapacity(128, 96)));
  std::size_t next = 0, bytes = 0;
  for (auto _ : state) {
    const std::string& frame = encoded[next];
    next = next + 1 == encoded.size() ? 0 : next + 1;
    std::memcpy(out.data(), frame.data(), frame.size());
    benchmark::ClobberMemory();
    benchmark::DoNotOptimize(write(devNull(), out.data(), frame.size()));
    bytes += frame.size();
  }
  reportBytes(state, bytes);
}

void cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"blitter", "changes"});
  b->Args({-1, 0});
  for (int blitter = 0; blitter < 4; ++blitter) {
    b->Args({blitter, 0});
    b->Args({blitter, 1});
  }
}

BENCHMARK(BM_Present)->Apply(cases);
BENCHMARK(BM_CopyAndWrite)->Apply(cases);

}  // namespace
