// The C library's rand and srand, replaced by glibc's sequence. Both are
// defined here: the C library keeps them in one object, and defining only
// one would pull that object in beside this one ("duplicate symbol").
// Compiled into the browser's program only; the terminal's takes glibc's own.
#include <cstdlib>

#include "web/GlibcRand.h"

int rand() {
  return glibcRand();
}

void srand(unsigned seed) {
  glibcSrand(seed);
}
