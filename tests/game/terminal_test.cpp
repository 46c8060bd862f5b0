// The real program in a pseudo-terminal. Its keys are typed before it starts,
// so they wait in the terminal's queue and each frame takes exactly the next
// one: the run is then fully determined, and its output must be, byte for
// byte, the frames of the same keys replayed headless.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "tests/game/GameTest.h"
#include "vt/CellEncoder.h"

namespace {

const std::string kFrameStart = "\033[2K\033[0;0H";

// The program as the session leader of a fresh pseudo-terminal; the test
// keeps a descriptor of the program's side, which shares its file status.
class Terminal {
 public:
  explicit Terminal(const std::string& typedAhead) {
    struct winsize size = {60, 200, 0, 0};
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    tcgetattr(slave_, &before_);
    // Typed now, read by the program one byte per frame wait.
    EXPECT_EQ(write(master_, typedAhead.data(), typedAhead.size()),
              static_cast<ssize_t>(typedAhead.size()));
    child_ = fork();
    if (child_ == 0) {
      close(master_);
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      execl(ASTEROIDES_BINARY, ASTEROIDES_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  ~Terminal() {
    if (!ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }

  // Drains the program's output until it ends; returns its wait status.
  int finish(int seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = -1;
    while (!ended_ && std::chrono::steady_clock::now() < end) {
      drain(10);
      if (waitpid(child_, &status, WNOHANG) == child_) {
        ended_ = true;
      }
    }
    while (drain(50)) {
    }
    return status;
  }

  const struct termios& before() const { return before_; }
  struct termios now() const {
    struct termios t;
    tcgetattr(slave_, &t);
    return t;
  }
  int statusFlags() const { return fcntl(slave_, F_GETFL); }

  std::string output;

 private:
  bool drain(int waitMs) {
    struct pollfd ready = {master_, POLLIN, 0};
    if (poll(&ready, 1, waitMs) <= 0 || !(ready.revents & POLLIN)) {
      return false;
    }
    char buffer[65536];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      return false;
    }
    output.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  struct termios before_;
};

// The frames of the output, with the terminal's "\r\n" for "\n" undone.
std::vector<std::string> framesOf(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (!(output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\n')) {
      text += output[i];
    }
  }
  std::vector<std::string> frames;
  std::size_t at = text.find(kFrameStart);
  while (at != std::string::npos) {
    std::size_t next = text.find(kFrameStart, at + 1);
    frames.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return frames;
}

// A frame's half blocks back into pixels.
Canvas decode(const std::string& frame) {
  Canvas c;
  std::size_t i = kFrameStart.size();
  for (int line = 0; line < 48 && i < frame.size(); ++line) {
    for (int x = 0; x < 128 && i < frame.size(); ++x) {
      bool upper = false, lower = false;
      if (frame[i] == ' ') {
        i += 1;
      } else {
        std::string glyph = frame.substr(i, 3);
        upper = glyph == "\xE2\x96\x88" || glyph == "\xE2\x96\x80";
        lower = glyph == "\xE2\x96\x88" || glyph == "\xE2\x96\x84";
        i += 3;
      }
      c.plot(x, 2 * line, upper);
      c.plot(x, 2 * line + 1, lower);
    }
    ++i;  // the line end
  }
  return c;
}

// The same keys, one per frame wait, through the game headless.
std::vector<std::string> replay(const std::string& keys) {
  std::vector<std::string> frames;
  static char out[frameCapacity(128, 96)];
  for (const Frame& f : playUntilQuit(keys)) {
    frames.emplace_back(out, encodeFrame(f.pixels.data(), 96, 16, 128, 96, out));
  }
  return frames;
}

std::string keys(const std::string& steering) {
  // 200 waits of the start-up sequence; the first title frame after it
  // takes the space; then the steering; then q.
  return std::string(200, 'x') + " " + steering + "q";
}

TEST(RealProgram, TitleSpaceSteeringAndQuitInAPseudoTerminal) {
  const std::string steering = std::string(60, 'a') + std::string(15, 'x') + std::string(30, 'd') +
                               std::string(12, 'w') + std::string(12, 's') + "xQx";
  Terminal t(keys(steering));
  int status = t.finish(60);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The terminal as it was: line editing and echo back, reads blocking again.
  struct termios now = t.now();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
  EXPECT_EQ(now.c_lflag, t.before().c_lflag);
  EXPECT_EQ(t.statusFlags() & O_NONBLOCK, 0);

  std::vector<std::string> real = framesOf(t.output);
  // Typed, the bytes '@' to '_' (the Q here) are no key; headless they would
  // be chords, as in a recording.
  std::string asTyped = keys(steering);
  for (char& c : asTyped) {
    c = c >= '@' && c <= '_' ? 'x' : c;
  }
  std::vector<std::string> wanted = replay(asTyped);
  ASSERT_EQ(real.size(), wanted.size());
  // The last frame is followed by the host's closing attributes.
  real.back() = real.back().substr(0, wanted.back().size());
  for (std::size_t i = 0; i < real.size(); ++i) {
    ASSERT_EQ(real[i], wanted[i]) << "frame " << i;
  }

  // The title: the first redraw shows the rocket, the text and the stars.
  Draws d;
  EXPECT_EQ(decode(real[3]).str(), titlePicture(d, 0, 3).str());

  // The space started a level: the click, then the cockpit at the bottom.
  EXPECT_NE(real[201], real[202]);
  bool cockpit = false;
  Canvas panel = cockpitPicture(10, 0, 0, 0, 0, 3);
  for (std::size_t i = 204; i < 210 && !cockpit; ++i) {
    Canvas shown = decode(real[i]);
    cockpit = true;
    for (int y = 72; y < 96; ++y) {
      for (int x = 0; x < 128; ++x) {
        cockpit = cockpit && shown.at(x, y) == panel.at(x, y);
      }
    }
  }
  EXPECT_TRUE(cockpit);

  // The keys steered: without them the flight shows other frames.
  std::string still = steering;
  std::replace(still.begin(), still.end(), 'a', 'x');
  std::replace(still.begin(), still.end(), 'd', 'x');
  std::vector<std::string> unsteered = replay(keys(still));
  ASSERT_EQ(unsteered.size(), real.size());
  EXPECT_NE(unsteered[260], real[260]);
}

}  // namespace
