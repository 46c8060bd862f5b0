// The GNU C library's rand() sequence, for a C library that draws another
// one. The game's frames follow rand(), never seeded, so the browser's and
// the Windows build must draw exactly what the terminal's does on glibc.
//
// No platform code and no global names of the C library: a native test
// compiles this beside glibc's own rand() and compares the two.
#pragma once

#include <cstdint>

// Seeds the generator as srand(seed) does; 0 seeds as 1 does. Before any
// call the generator is as seeded with 1.
void glibcSrand(uint32_t seed);

// The next number of the sequence, 0 to 2^31 - 1, as rand() returns it.
int glibcRand();
