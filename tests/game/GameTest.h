// What the game's tests share: a fixture that puts every game global back to
// its program-start value, and a record of the C library's random sequence so
// a test can say which values the game must have drawn, and how many.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/cara.h"
#include "assets/font4x6.h"
#include "assets/font8x8.h"
#include "assets/rocket.h"
#include "common/FrameKey.h"
#include "game/main.h"
#include "headless/Game.h"
#include "headless/Headless.h"
#include "tests/support/Picture.h"
#include "tvout/TVout.h"

// Every game global as at program start, a fresh black framebuffer, no font,
// no key, and the random sequence from its start.
inline void resetGame() {
  freshGame();
  TV.begin(1, 128, 96);
}

// The game from program start, on the headless host in place with its keys
// pushed, until the q among them ends it.
inline void playToQuit() {
  playGame();
}

// The game from program start, headless, on `keys` (one per frame wait) until
// the q among them ends it: every frame it presented.
inline std::vector<Frame> playUntilQuit(const std::string& keys) {
  resetGame();
  Headless host;
  host.pushKeys(keys);
  playToQuit();
  return std::move(host.frames);
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override { resetGame(); }
  void TearDown() override { TV.end(); }
};

// The values rand() gives after srand(seed), recorded up front; srand(seed)
// is called again so the game sees the same sequence. `random` follows the
// game's rule on the recorded values; `used` tells how many values have been
// taken from the generator since.
class Draws {
 public:
  explicit Draws(unsigned seed = 1, std::size_t count = 20000) {
    std::srand(seed);
    values_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      values_.push_back(std::rand());
    }
    std::srand(seed);
  }

  int raw() { return values_.at(next_++); }
  int random(int a, int b) { return a + raw() % (b - a); }
  void skip(std::size_t n) { next_ += n; }
  std::size_t taken() const { return next_; }

  // How many values the game has drawn: finds the generator's next value in
  // the record (this takes one more value from the generator).
  std::size_t used() const {
    int v = std::rand();
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (values_[i] == v) {
        return i;
      }
    }
    return SIZE_MAX;
  }

  // The first seed at or after `from` whose first values satisfy `want`.
  template <typename Want>
  static unsigned seedWhere(Want want, unsigned from = 1) {
    for (unsigned seed = from;; ++seed) {
      std::srand(seed);
      if (want()) {
        std::srand(seed);
        return seed;
      }
    }
  }

 private:
  std::vector<int> values_;
  std::size_t next_ = 0;
};

// Parks every asteroid far ahead and far off to the side: it neither reaches
// the ship nor passes the visibility test, so it draws nothing and no random
// value.
inline void parkAsteroids() {
  for (int i = 0; i < kAsteroids; ++i) {
    asteroidsX[i] = 1000000;
    asteroidsY[i] = 0;
    asteroidsZ[i] = 5000;
  }
}

// An expected 128 x 96 picture, built from the documented positions and the
// asset arrays. Points are addressed as the raw pixel write addresses them: a
// column from 128 on lands in the following row, nothing lands past the end.
class Canvas {
 public:
  void plot(int x, int y, bool white = true) {
    int index = y * 128 + x;
    if (x >= 0 && x < 256 && y >= 0 && index < 128 * 96) {
      px_[static_cast<std::size_t>(index)] = white;
    }
  }
  bool at(int x, int y) const { return px_[static_cast<std::size_t>(y * 128 + x)]; }

  // Filled box and border of the box from (x0, y0) to (x1, y1), both included.
  void box(int x0, int y0, int x1, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        plot(x, y);
      }
    }
  }
  void border(int x0, int y0, int x1, int y1) {
    for (int x = x0; x <= x1; ++x) {
      plot(x, y0);
      plot(x, y1);
    }
    for (int y = y0; y <= y1; ++y) {
      plot(x0, y);
      plot(x1, y);
    }
  }

  void line(int x0, int y0, int x1, int y1) {
    for (auto [x, y] : slopedLinePoints(x0, y0, x1, y1)) {
      plot(x, y);
    }
  }

  // `w` x `h` pixels of an image whose rows are ceil(w / 8) bytes from
  // `offset`, replacing what is there.
  void image(int x, int y, const unsigned char* data, int offset, int w, int h) {
    int rowBytes = (w + 7) / 8;
    for (int r = 0; r < h; ++r) {
      for (int c = 0; c < w; ++c) {
        unsigned char byte = data[offset + r * rowBytes + c / 8];
        plot(x + c, y + r, (byte >> (7 - c % 8)) & 1);
      }
    }
  }

  // Text in a font: every glyph cell replaced, cells side by side.
  void text(int x, int y, const unsigned char* font, const std::string& s) {
    int w = font[0], h = font[1], first = font[2];
    for (char c : s) {
      image(x, y, font, 3 + (static_cast<unsigned char>(c) - first) * h, w, h);
      x += w;
    }
  }

  // As a picture for screenIs.
  std::string str() const {
    std::string out;
    for (int y = 0; y < 96; ++y) {
      for (int x = 0; x < 128; ++x) {
        out += at(x, y) ? '#' : '.';
      }
      out += '\n';
    }
    return out;
  }

 private:
  std::vector<bool> px_ = std::vector<bool>(128 * 96, false);
};

// Puts a captured frame back into the framebuffer, so screenIs can compare it.
inline void show(const Frame& frame) {
  std::copy(frame.pixels.begin(), frame.pixels.end(), display.pixels);
}

// The framebuffer equals the canvas, everywhere.
inline ::testing::AssertionResult screenIs(const Canvas& expected) {
  return screenIs(expected.str());
}

// A frame equals the canvas, everywhere.
inline ::testing::AssertionResult frameIs(const Frame& frame, const Canvas& expected) {
  if (frame.pixels.size() != 1536) {
    return ::testing::AssertionFailure() << "the frame holds no pixels";
  }
  show(frame);
  return screenIs(expected.str());
}

// The cockpit as documented: gauge letters, bars and frames, the window's
// edges, the panel, the struts while the energy lasts, and the given face;
// (sx, sy) is the shake.
inline Canvas cockpitPicture(int32_t energy,
                             int32_t secondx,
                             int32_t level,
                             int sx,
                             int sy,
                             int face) {
  Canvas c;
  c.text(43 + sx, 71 + sy, font4x6, "E");
  c.box(49 + sx, 72 + sy, 49 + sx + energy, 76 + sy);
  c.border(48 + sx, 71 + sy, 60 + sx, 76 + sy);
  c.text(65 + sx, 71 + sy, font4x6, "T");
  c.box(71 + sx, 72 + sy, 71 + sx + secondx / 10, 76 + sy);
  c.border(70 + sx, 71 + sy, 82 + sx, 76 + sy);
  c.line(20 + sx, 96 - sy, 40, 80);
  c.line(108 + sx, 96 - sy, 88, 80);
  c.border(40 + sx, 68 - sy, 88 + sx, 80 - sy);
  if (energy > 2) {
    c.line(sx, 38 + sy, 40, 68);
  }
  if (energy > 3) {
    c.line(128 - sx, 38 - sy, 88, 68);
  }
  c.text(55 + sx, 84 + sy, font4x6, "N");
  c.box(61 + sx, 85 + sy, 61 + sx + level / 3, 89 + sy);
  c.border(60 + sx, 84 + sy, 72 + sx, 89 + sy);
  c.image(43, 3 + sy, cara, 3 + 95 * face, 40, 19);
  return c;
}

// The first redraw of a title set up afresh, in the k-th title frame since
// the set-up (k from 1 to 3): the rocket one row down from 20 with its
// jitter, the text block, and each star white before and after its move.
// `d` stands at the set-up's draws.
inline Canvas titlePicture(Draws& d, int32_t level, int k) {
  int x[kAsteroids], y[kAsteroids], speed[kAsteroids];
  for (int i = 0; i < kAsteroids; ++i) {
    x[i] = d.random(130, 230);
    y[i] = d.random(1, 95);
    speed[i] = d.random(1, 5);
  }
  int dy = d.random(-1, 1);
  int dx = d.random(-1, 1);
  Canvas c;
  c.image(25 + dx, 21 + dy, rocket, 3, 72, 24);
  c.text(39, 60, font8x8, "NIVEL " + std::to_string(level));
  c.text(38, 70, font4x6, level == 0 ? "Inicia el juego" : "mas asteroides!");
  c.text(39, 78, font4x6, " WASD ESPACIO");
  for (int i = 0; i < 10; ++i) {
    int before = x[i] - (k - 1) * speed[i], after = x[i] - k * speed[i];
    if (before < 128) {
      c.plot(before, y[i]);
    }
    if (after < 128) {
      c.plot(after, y[i]);
    }
  }
  return c;
}

constexpr int32_t kSpace = 32, kLeft = 97, kRight = 100, kUp = 119, kDown = 115;
