// The browser's and the Windows program draw glibc's rand sequence from
// common/GlibcRand.cpp; compiled natively here, it must draw exactly what
// glibc's own rand does. And the terminal's program must still take glibc's
// own.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/GlibcRand.h"

namespace {

constexpr int kDraws = 1000;

std::vector<int> glibcDraws(int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) {
    draws.push_back(std::rand());
  }
  return draws;
}

std::vector<int> ownDraws(int count) {
  std::vector<int> draws;
  for (int i = 0; i < count; ++i) {
    draws.push_back(glibcRand());
  }
  return draws;
}

// Both generators never seeded, drawn before main, before any test (or
// anything else in this program) could seed either.
const std::vector<int> unseededGlibc = glibcDraws(kDraws);
const std::vector<int> unseededOwn = ownDraws(kDraws);

TEST(GlibcRand, NeverSeededDrawsGlibcsFirstThousand) {
  ASSERT_EQ(unseededGlibc.size(), static_cast<std::size_t>(kDraws));
  EXPECT_EQ(unseededOwn, unseededGlibc);
  // The first values of glibc's sequence, as the game's frames know them.
  EXPECT_EQ(unseededOwn[0], 1804289383);
  EXPECT_EQ(unseededOwn[1], 846930886);
  EXPECT_EQ(unseededOwn[2], 1681692777);
}

TEST(GlibcRand, SeededDrawsWhatGlibcDraws) {
  for (unsigned seed :
       {1u, 0u, 2u, 42u, 12345u, 2147483646u, 2147483647u, 2147483648u, 3000000000u, 4294967295u}) {
    std::srand(seed);
    glibcSrand(seed);
    EXPECT_EQ(ownDraws(kDraws), glibcDraws(kDraws)) << "seed " << seed;
  }
}

TEST(GlibcRand, ReseedingStartsTheSequenceAgain) {
  std::srand(42);
  glibcSrand(42);
  EXPECT_EQ(ownDraws(357), glibcDraws(357));
  std::srand(7);
  glibcSrand(7);
  EXPECT_EQ(ownDraws(kDraws), glibcDraws(kDraws));
  glibcSrand(42);
  std::vector<int> again = ownDraws(kDraws);
  std::srand(42);
  EXPECT_EQ(again, glibcDraws(kDraws));
}

TEST(GlibcRand, SeedOneIsTheUnseededSequence) {
  glibcSrand(1);
  EXPECT_EQ(ownDraws(kDraws), unseededGlibc);
  glibcSrand(0);
  EXPECT_EQ(ownDraws(kDraws), unseededGlibc);
}

TEST(GlibcRand, LongRunStaysWithGlibc) {
  std::srand(1);
  glibcSrand(1);
  for (int i = 0; i < 1000000; ++i) {
    int theirs = std::rand();
    int ours = glibcRand();
    ASSERT_EQ(ours, theirs) << "draw " << i;
  }
}

// The symbols of the terminal's program, as nm tells them.
std::string symbolsOf(const char* program) {
  std::string command = std::string("nm ") + program + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  std::array<char, 4096> buffer;
  std::size_t read;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    out.append(buffer.data(), read);
  }
  pclose(pipe);
  return out;
}

// The kind nm gives each symbol of that name ('U' for undefined, 'T' for
// code defined in the program, ...), one a line, with any version suffix.
std::string kindsOf(const std::string& symbols, const std::string& name) {
  std::istringstream lines(symbols);
  std::string line;
  std::string kinds;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    for (std::string part; fields >> part;) {
      parts.push_back(part);
    }
    if (parts.size() < 2) {
      continue;
    }
    const std::string& symbol = parts.back();
    if (symbol == name || symbol.rfind(name + "@", 0) == 0) {
      kinds += parts[parts.size() - 2];
    }
  }
  return kinds;
}

TEST(GlibcRand, TerminalProgramTakesGlibcsOwn) {
  std::string symbols = symbolsOf(ASTEROIDES_BINARY);
  ASSERT_NE(kindsOf(symbols, "main"), "") << "nm could not read " ASTEROIDES_BINARY ":\n"
                                          << symbols;
  // rand and srand come undefined, from the C library; nothing of the
  // shared generator is linked in.
  EXPECT_EQ(kindsOf(symbols, "rand"), "U");
  EXPECT_NE(symbols.find(" U rand@GLIBC_"), std::string::npos) << "rand is not glibc's";
  EXPECT_EQ(kindsOf(symbols, "srand").find_first_not_of('U'), std::string::npos);
  EXPECT_EQ(symbols.find("glibcRand"), std::string::npos) << "common/GlibcRand.cpp is linked in";
  EXPECT_EQ(symbols.find("glibcSrand"), std::string::npos) << "common/GlibcRand.cpp is linked in";
}

}  // namespace
