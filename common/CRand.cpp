// The C library's rand and srand, replaced by glibc's sequence. Both are
// defined here: the C library keeps them in one object, and defining only
// one would pull that object in beside this one ("duplicate symbol").
// Compiled into the programs whose C library draws another sequence (the
// browser's, Windows'); the terminal's takes glibc's own.
#include <cstdlib>

#include "common/GlibcRand.h"

int rand() {
  return glibcRand();
}

void srand(unsigned seed) {
  glibcSrand(seed);
}
