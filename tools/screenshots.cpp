// asteroides-screenshots: plays the game headless with scripted keys and
// writes real frames as PNG files (scale 4), for people to look at.
//
//   asteroides-screenshots <outdir>
//
// title.png     a title frame after the start-up sequence
// intro.png     the first frame of the shaking start-up picture
// flight.png    a flight frame: cockpit and asteroids
// crash.png     the frame of a crash: the screen inverted
// gameover.png  the cockpit frame with "GAME OVER"
// won.png       the picture of a won level
// face-0.png .. face-4.png   the cockpit with each of the pilot's faces
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "headless/Game.h"
#include "headless/Headless.h"
#include "tools/ImageFile.h"
#include "tvout/TVout.h"

namespace {

Headless* host = nullptr;  // its frames: every frame presented in the current run
int32_t (*policy)() = nullptr;
bool started = false;  // the start-up sequence is over: the keys may play

int32_t readKey() {
  return started && policy != nullptr ? policy() : -1;
}

// A fresh program: globals as at start, the random sequence from its start.
void restart(int32_t (*keys)()) {
  freshGame();
  host->frames.clear();
  policy = keys;
  started = false;
  setup();
  started = true;
}

// Space on the title, nothing in flight.
int32_t startAndDrift() {
  return gameState == 0 ? 32 : -1;
}
// Space on the title, the right key held in flight.
int32_t startAndHoldRight() {
  return gameState == 0 ? 32 : 100;
}

std::string outDir;
int failures = 0;

void save(const char* name, const std::vector<uint8_t>& pixels) {
  std::string path = outDir + "/" + name;
  if (!writePng(path, pixels.data(), 128, 96, 16, 4)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++failures;
    return;
  }
  std::printf("%s\n", path.c_str());
}

}  // namespace

// The game ends a run only where it cannot start (TVabort).
int main(int argc, char** argv) try {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <outdir>\n", argv[0]);
    return 2;
  }
  outDir = argv[1];
  Headless run;
  run.keySource = readKey;
  host = &run;
  const std::vector<Frame>& shots = run.frames;

  // Start-up with no key: 900 ms blank, 150 title frames, 50 intro frames.
  restart(nullptr);
  save("intro.png", shots[151].pixels);
  for (int i = 0; i < 5; ++i) {  // two frames past the first redraw
    loop();
  }
  save("title.png", shots.back().pixels);

  // A level flown without steering: the asteroids come, crash, and the
  // energy runs out.
  restart(startAndDrift);
  bool crashSaved = false;
  std::vector<uint8_t> flight;
  int flightScore = -1;
  for (int step = 0; step < 20000 && gameState != 2; ++step) {
    int32_t energyBefore = energy, stateBefore = gameState;
    loop();
    if (stateBefore == 1 && energy < energyBefore && !crashSaved) {
      save("crash.png", shots.back().pixels);
      crashSaved = true;
    }
    // Just before a clear (three frames of discs over the cockpit), no
    // warning: the frame with the most asteroid pixels between the face and
    // the panel.
    if (stateBefore == 1 && gameState == 1 && frames == 2 && mover == 0) {
      int score = 0;
      for (std::size_t i = 24 * 16; i < 66 * 16; ++i) {
        score += __builtin_popcount(shots.back().pixels[i]);
      }
      if (score > flightScore) {
        flightScore = score;
        flight = shots.back().pixels;
      }
    }
  }
  save("flight.png", flight);
  while (gameState == 2) {
    std::size_t before = shots.size();
    loop();
    if (shots.size() == before + 2) {  // the text's own wait, then the frame's
      save("gameover.png", shots[before].pixels);
      break;
    }
  }

  // A level won by holding a direction: 3131 steps of the clock.
  restart(startAndHoldRight);
  for (int step = 0; step < 5000 && level == 0; ++step) {
    loop();
  }
  if (level == 1 && shots.back().sleepMicros == 3000000) {
    save("won.png", shots.back().pixels);
  } else {
    std::fprintf(stderr, "the level was not won\n");
    ++failures;
  }

  // The cockpit alone with each face: energy and clock as they pick it
  // (faces 0 to 3 at full energy as the clock runs, face 4 on low energy).
  const struct {
    int32_t energy, secondx;
  } faces[] = {{10, 95}, {10, 65}, {10, 35}, {10, 5}, {5, 5}};
  level = 4;
  for (int f = 0; f < 5; ++f) {
    energy = faces[f].energy;
    secondx = faces[f].secondx;
    TV.fill(0);
    drawCockpit(0);
    std::string name = "face-" + std::to_string(f) + ".png";
    save(name.c_str(), std::vector<uint8_t>(display.pixels, display.pixels + 1536));
  }
  return failures == 0 ? 0 : 1;
} catch (const HeadlessQuit& end) {
  std::fprintf(stderr, "the game could not start\n");
  return end.status;
}
