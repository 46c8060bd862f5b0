// Presents frames on the real terminal host until q: odd frames white, even
// frames black, so that frames alternate between the smallest and the largest
// byte count. Takes the program's options (-b and the rest). With "fail" as
// its first argument (the options may follow), fails to start through
// TVabort instead, once the terminal is set up.
//
// With HOSTPROBE_STILL=1 every frame is one fixed picture instead, for tests
// that photograph a real terminal; HOSTPROBE_FRAMEBUFFER=FILE then receives
// that framebuffer as text ('#' white, '.' black, one line per row), written
// whole before the first frame is presented. HOSTPROBE_FRAME_MS=N makes each
// frame wait N milliseconds instead of one frame's 15.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/font4x6.h"
#include "assets/font8x8.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"
#include "vt/Options.h"

namespace {

// Sharp edges, text, wide lit and unlit areas, and nothing symmetric, so that
// a flipped, shifted or inverted presentation cannot pass for the original.
void drawStill() {
  TV.fill(0);
  TV.draw_rect(0, 0, 127, 95, 1);    // the frame: every edge of the picture
  TV.draw_rect(3, 3, 40, 22, 1, 1);  // a lit block in the top-left corner only
  TV.draw_rect(8, 8, 9, 5, 0, 0);    // with a dark notch off its centre
  TV.draw_circle(92, 26, 17, 1, 1);  // a disc
  TV.draw_circle(98, 22, 5, 0, 0);   // with a crater up and to the right
  TV.draw_line(4, 90, 60, 30, 1);    // a slope rising to the right
  TV.select_font(font8x8);
  TV.print(50, 52, "R7 Fq");
  TV.select_font(font4x6);
  TV.print(50, 64, "asteroides 2");
  for (uint8_t y = 76; y < 92; ++y) {  // a one-pixel checkerboard
    for (uint8_t x = 84; x < 120; ++x) {
      TV.set_pixel(x, y, static_cast<int8_t>((x + y) % 2));
    }
  }
  TV.draw_rect(122, 4, 3, 30, 1, 1);  // a bar near the right edge, high up
}

void writeFramebuffer(const char* path) {
  std::string text;
  for (int y = 0; y < display.rows; ++y) {
    for (int x = 0; x < display.row_bytes * 8; ++x) {
      bool lit = (display.pixels[y * display.row_bytes + x / 8] >> (7 - x % 8)) & 1;
      text += lit ? '#' : '.';
    }
    text += '\n';
  }
  // Written aside and renamed, so a reader never sees half a picture.
  std::string partial = std::string(path) + ".part";
  FILE* file = std::fopen(partial.c_str(), "w");
  if (file == nullptr) {
    TVabort("hostprobe: cannot write the framebuffer");
  }
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written || std::rename(partial.c_str(), path) != 0) {
    TVabort("hostprobe: cannot write the framebuffer");
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool fail = argc >= 2 && std::strcmp(argv[1], "fail") == 0;
  if (fail) {
    TVoptions(argc - 1, argv + 1);  // "fail" stands as the program's name
  } else {
    TVoptions(argc, argv);
  }
  TVsetup();
  if (fail) {
    TVabort("hostprobe: asked to fail");
  }
  TV.begin(1, 128, 96);
  const char* still = std::getenv("HOSTPROBE_STILL");
  if (still != nullptr && std::strcmp(still, "1") == 0) {
    drawStill();
    if (const char* path = std::getenv("HOSTPROBE_FRAMEBUFFER")) {
      writeFramebuffer(path);
    }
    for (;;) {
      TV.delay_frame(1);
    }
  }
  const char* frameMs = std::getenv("HOSTPROBE_FRAME_MS");
  for (uint32_t n = 0;; ++n) {
    TV.fill(n % 2 == 1 ? 1 : 0);
    if (frameMs != nullptr) {
      TV.delay(static_cast<uint32_t>(std::strtoul(frameMs, nullptr, 10)));
    } else {
      TV.delay_frame(1);
    }
  }
}
