// Keys: one byte of standard input per frame wait, and the queries on it, on
// the terminal host itself.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "common/Host.h"
#include "host/TTYRenderTV.h"
#include "tvout/TVout.h"

namespace {

// Replaces standard input with a non-blocking pipe holding `bytes` and
// standard output with /dev/null while alive: the real read path of a frame
// wait, without a terminal.
class PipedStdin {
 public:
  explicit PipedStdin(const std::string& bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    writer_ = fds[1];
    savedIn_ = dup(0);
    clearerr(stdin);
    savedOut_ = dup(1);
    dup2(fds[0], 0);
    close(fds[0]);
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  void closeWriter() {
    close(writer_);
    writer_ = -1;
  }
  ~PipedStdin() {
    if (writer_ >= 0) {
      close(writer_);
    }
    dup2(savedIn_, 0);
    clearerr(stdin);  // the end of this input must not stick to the next
    dup2(savedOut_, 1);
    close(savedIn_);
    close(savedOut_);
  }

 private:
  int writer_ = -1, savedIn_ = -1, savedOut_ = -1;
};

TEST(Keys, EachFrameWaitTakesOneByteAndThenMinusOne) {
  TV.end();
  ASSERT_EQ(TV.begin(1, 128, 96), 0);
  std::vector<int32_t> seen;
  {
    PipedStdin input("aAd\x1b[A");
    for (int i = 0; i < 7; ++i) {
      TVrefresh();
      seen.push_back(ch);
    }
    input.closeWriter();  // end of input reads the same as no key
    TVrefresh();
    seen.push_back(ch);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{'a', 'A', 'd', 0x1b, '[', 'A', -1, -1}));
}

TEST(Keys, QueriesMatchLowerCaseKeysOnly) {
  struct Case {
    int32_t key;
    int fire, left, right, up, down;
  } cases[] = {
      {' ', 1, 0, 0, 0, 0}, {'a', 0, 1, 0, 0, 0}, {'d', 0, 0, 1, 0, 0}, {'w', 0, 0, 0, 1, 0},
      {'s', 0, 0, 0, 0, 1}, {'A', 0, 0, 0, 0, 0}, {'D', 0, 0, 0, 0, 0}, {'W', 0, 0, 0, 0, 0},
      {'S', 0, 0, 0, 0, 0}, {'Q', 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0},  {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ch = c.key;
    EXPECT_EQ(pollFire(), c.fire) << c.key;
    EXPECT_EQ(pollLeft(), c.left) << c.key;
    EXPECT_EQ(pollRight(), c.right) << c.key;
    EXPECT_EQ(pollUp(), c.up) << c.key;
    EXPECT_EQ(pollDown(), c.down) << c.key;
    EXPECT_EQ(Controller.firePressed(), c.fire == 1);
    EXPECT_EQ(Controller.leftPressed(), c.left == 1);
    EXPECT_EQ(Controller.rightPressed(), c.right == 1);
    EXPECT_EQ(Controller.upPressed(), c.up == 1);
    EXPECT_EQ(Controller.downPressed(), c.down == 1);
    EXPECT_EQ(pollEvent(), 0);  // only q ends the program
  }
  ButtonController pad(1, 2, 3, 4, 5);  // the pins mean nothing here
  pad.init(5, 4, 3, 2, 1);
  ch = 'a';
  EXPECT_TRUE(pad.leftPressed());
}

}  // namespace
