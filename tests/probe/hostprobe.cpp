// Presents frames on the real terminal host until q: odd frames white, even
// frames black, so that frames alternate between the smallest and the largest
// byte count. Takes the program's options (-b and the rest). With the single
// argument "fail", fails to start through TVabort instead.
#include <cstring>

#include "host/Options.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"

int main(int argc, char** argv) {
  bool fail = argc == 2 && std::strcmp(argv[1], "fail") == 0;
  if (!fail) {
    TVoptions(argc, argv);
  }
  TVsetup();
  if (fail) {
    TVabort("hostprobe: asked to fail");
  }
  TV.begin(1, 128, 96);
  for (uint32_t n = 0;; ++n) {
    TV.fill(n % 2 == 1 ? 1 : 0);
    TV.delay_frame(1);
  }
}
