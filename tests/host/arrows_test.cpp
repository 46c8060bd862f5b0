// The arrow keys on a real pseudo-terminal, in each way keys are read: typed
// (each whole sequence one key), through the kitty keyboard protocol (press,
// repeat and release, as the letters), and in the classic output, where they
// change nothing. The recording (a byte a frame) shows what each frame took.
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PtyJob.h"
#include "tests/support/Scratch.h"

namespace {

// Arrows in both forms, caps lock's upper case, and sequences that are no key
// (shift with right, F5, F2 in its old form, whose Q must not quit); then
// Escape and q, which quits.
const std::string kTyped = std::string("\033[A") + "\033OD" + "W" + "\033[1;2C" + "\033[15~" +
                           "\033OQ" + "S" + "\033[B" + "\033[C" + "D" + "A" + "\033q";

TEST(Arrows, TypedEachWholeSequenceIsOneKeyAsItsLetter) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    uint16_t lines, columns;
    std::string recorded;
  } cases[] = {
      {"-b half -k typed", {"-b", "half", "-k", "typed"}, 60, 200, "waw...ssdda.q"},
      // The bare command fitted to a small window reads them so too.
      {"-k typed in 80 x 24", {"-k", "typed"}, 24, 80, "waw...ssdda.q"},
      // The classic output: a byte a frame, and none of them a key but the q.
      {"no option", {}, 60, 200, std::string(kTyped.size() - 1, '.') + "q"},
  };
  for (const Case& c : cases) {
    Scratch scratch;
    std::string recording = scratch.file("keys");
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--record", recording});
    PtySetup setup;
    setup.rows = c.lines;
    setup.columns = c.columns;
    setup.typedAhead = kTyped;
    PtyJob job(HOSTPROBE_BINARY, arguments, setup);
    expectExitedRestoring(job, job.finish(), 0);
    EXPECT_EQ(contentOf(recording), c.recorded) << c.name;
  }
}

const std::string kAsk = "\033[?u\033[c";
const std::string kPush = "\033[>11u";
const std::string kHideCursor = "\033[?25l";

TEST(Arrows, WithTheProtocolArrowsAreHeldAsTheirLetters) {
  Scratch scratch;
  std::string recording = scratch.file("keys");
  PtyJob job(HOSTPROBE_BINARY, {"-b", "half", "--record", recording});
  auto keys = [&] { return contentOf(recording); };
  auto waitFor = [&](const std::function<bool()>& done) { return job.pumpUntil(done, 30); };
  auto found = [&](const std::string& bytes) {
    return job.output.find(bytes) != std::string::npos;
  };
  // Waits for `n` more frames.
  auto frames = [&](std::size_t n) {
    std::size_t wanted = keys().size() + n;
    return waitFor([&] { return keys().size() >= wanted; });
  };
  // Waits until a frame after the `mark`-th has taken `byte`.
  auto takes = [&](char byte, std::size_t mark) {
    return waitFor([&] {
      std::string k = keys();
      return k.size() > mark && k.find(byte, mark) != std::string::npos;
    });
  };

  // A terminal that speaks the protocol and keeps the flags.
  ASSERT_TRUE(waitFor([&] { return found(kAsk); }));
  job.type("\033[?0u\033[?62;22c");
  ASSERT_TRUE(waitFor([&] { return found(kPush + kAsk); }));
  job.type("\033[?11u\033[?62;22c");
  ASSERT_TRUE(waitFor([&] { return found(kHideCursor); }));
  ASSERT_TRUE(frames(3));

  // Left held: pressed, repeated, released.
  std::size_t mark = keys().size();
  job.type("\033[D");
  ASSERT_TRUE(takes('a', mark));
  ASSERT_TRUE(frames(6));
  job.type("\033[1;1:2D\033[1;1:2D");
  ASSERT_TRUE(frames(4));
  mark = keys().size();
  job.type("\033[1;1:3D");
  ASSERT_TRUE(takes('.', mark));

  // Up and right together: the chord of w and d ('@' + 1 + 8), until both
  // are released.
  mark = keys().size();
  job.type("\033[A\033[C");
  ASSERT_TRUE(takes('I', mark));
  ASSERT_TRUE(frames(6));
  mark = keys().size();
  job.type("\033[1;1:3A\033[1;1:3C");
  ASSERT_TRUE(takes('.', mark));

  // With shift, down is no key.
  job.type("\033[1;2B");
  ASSERT_TRUE(frames(6));
  job.type("\033[1;2:3B\033[113u");
  expectExitedRestoring(job, job.finish(), 0);

  std::string taken = keys();
  auto runOf = [&](char byte) {
    std::size_t first = taken.find(byte), last = taken.rfind(byte);
    std::size_t length = last - first + 1;
    return first != std::string::npos && taken.substr(first, length) == std::string(length, byte)
               ? length
               : 0;
  };
  EXPECT_GE(runOf('a'), 10u) << taken;
  EXPECT_GE(runOf('I'), 7u) << taken;
  EXPECT_EQ(taken.find('s'), std::string::npos) << "down with shift steered: " << taken;
  EXPECT_EQ(taken.back(), 'q');
}

}  // namespace
