// Numbers in the sequences the presentations write: decimal, no sign, no
// padding. A pure function with no allocation, so that it can also run in a
// signal handler.
#pragma once

#include <cstdint>

// Writes `n` in decimal at `p` and returns the end: at most 20 bytes.
inline char* putDecimal(char* p, uint64_t n) {
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) {
    *p++ = reversed[--count];
  }
  return p;
}
