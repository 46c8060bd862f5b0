// Presents frames on the real terminal host until q: odd frames white, even
// frames black, so that frames alternate between the smallest and the largest
// byte count. With an argument, fails to start through TVabort instead.
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"

int main(int argc, char**) {
  TVsetup();
  if (argc > 1) {
    TVabort("hostprobe: asked to fail");
  }
  TV.begin(1, 128, 96);
  for (uint32_t n = 0;; ++n) {
    TV.fill(n % 2 == 1 ? 1 : 0);
    TV.delay_frame(1);
  }
}
