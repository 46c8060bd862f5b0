// The X server's key state through libxcb. Never Xlib: its reply waits block,
// and a lost connection makes it print and call exit, past the terminal's
// restore.
//
// Nothing here ever waits on the server in the game's thread. Connecting
// runs on a short-lived thread of its own, with a deadline; after that every
// question is sent unchecked and its answer picked up by polling, a frame or
// more later.
#include "host/keys/XServerKeys.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "common/HeldKeys.h"

namespace {

constexpr auto kConnectDeadline = std::chrono::milliseconds(200);
constexpr uint32_t kLostAfter = 10;  // frames a question may go unanswered
constexpr int kMostPending = 16;     // questions in flight; more means lost long since

using KeyBits = std::array<uint8_t, 256>;  // the kKey bits each key code makes

// The keysyms that make the game's keys, in any column of the mapping.
struct GameKeysym {
  uint32_t keysym;
  uint8_t bit;
};
constexpr GameKeysym kGameKeysyms[] = {
    {0x77, kKeyUp},     {0x61, kKeyLeft}, {0x73, kKeyDown},    {0x64, kKeyRight},   // w a s d
    {0x20, kKeyFire},                                                               // space
    {0xff51, kKeyLeft}, {0xff52, kKeyUp}, {0xff53, kKeyRight}, {0xff54, kKeyDown},  // arrows
    {0xff96, kKeyLeft}, {0xff97, kKeyUp}, {0xff98, kKeyRight}, {0xff99, kKeyDown},  // keypad arrows
};

void readMapping(const xcb_get_keyboard_mapping_reply_t* reply, uint8_t first, KeyBits& bits) {
  bits.fill(0);
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
  int count = xcb_get_keyboard_mapping_keysyms_length(reply);
  int perCode = reply->keysyms_per_keycode;
  for (int i = 0; perCode > 0 && i < count; ++i) {
    std::size_t code = first + static_cast<std::size_t>(i / perCode);
    if (code >= bits.size()) {
      break;
    }
    for (const GameKeysym& game : kGameKeysyms) {
      if (keysyms[i] == game.keysym) {
        bits[code] |= game.bit;
      }
    }
  }
}

xcb_get_keyboard_mapping_cookie_t askMapping(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  uint8_t count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  return xcb_get_keyboard_mapping(connection, setup->min_keycode, count);
}

// One try at connecting, shared by the caller and the thread that does it.
// A thread that finishes after the caller gave up finds `abandoned` and
// closes what it opened; it touches nothing else.
struct Attempt {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  bool abandoned = false;
  xcb_connection_t* connection = nullptr;  // null when the server refused
  KeyBits bits{};
};

void connectFor(const std::shared_ptr<Attempt>& attempt, const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  KeyBits bits{};
  if (xcb_connection_has_error(connection) == 0) {
    xcb_get_keyboard_mapping_reply_t* reply =
        xcb_get_keyboard_mapping_reply(connection, askMapping(connection), nullptr);
    if (reply != nullptr) {
      readMapping(reply, xcb_get_setup(connection)->min_keycode, bits);
      std::free(reply);
    }
    if (reply == nullptr || xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      connection = nullptr;
    }
  } else {
    xcb_disconnect(connection);
    connection = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(attempt->mutex);
    if (!attempt->abandoned) {
      attempt->connection = connection;
      attempt->bits = bits;
      attempt->finished = true;
      attempt->done.notify_one();
      return;
    }
  }
  if (connection != nullptr) {
    xcb_disconnect(connection);
  }
}

// ---- The connection, the game's thread's alone once connected ----

struct Question {
  unsigned int sequence;
  uint32_t askedAt;  // `collects` when it was sent
};

xcb_connection_t* connection = nullptr;
KeyBits keyBits{};
std::array<uint8_t, 32> keymap{};  // the last answer: a bit a key code
Question pending[kMostPending];    // unanswered questions, oldest first
int pendingCount = 0;
uint32_t collects = 0;  // calls of xkeysCollect so far
int answerAge = 1;      // collects from the last answer's question to it
bool lost = false;
// The mapping changed: read it again once the request in flight (if any) is in.
bool remapWanted = false;
bool mappingPending = false;
xcb_get_keyboard_mapping_cookie_t mappingCookie{};

// Writes what is queued. A write to a server that has just gone away can
// raise SIGPIPE, which would end the game: it is held off here and, when
// this write raised it, taken back.
void flush() {
  sigset_t pipe, previous;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  bool failedBefore = xcb_connection_has_error(connection) != 0;
  xcb_flush(connection);
  if (!failedBefore && xcb_connection_has_error(connection) != 0 &&
      sigismember(&previous, SIGPIPE) == 0) {
    sigset_t waiting;
    sigpending(&waiting);
    if (sigismember(&waiting, SIGPIPE) != 0) {
      struct timespec now = {0, 0};
      sigtimedwait(&pipe, nullptr, &now);
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void closeConnection() {
  if (connection != nullptr) {
    xcb_disconnect(connection);  // frees every reply still waiting
  }
  connection = nullptr;
  pendingCount = 0;
  keymap.fill(0);
  remapWanted = false;
  mappingPending = false;
}

// MappingNotify comes to every client, asked for or not.
void takeEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
    if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY &&
        reinterpret_cast<xcb_mapping_notify_event_t*>(event)->request == XCB_MAPPING_KEYBOARD) {
      remapWanted = true;
    }
    std::free(event);
  }
}

void takeMapping() {
  if (!mappingPending) {
    return;
  }
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (xcb_poll_for_reply(connection, mappingCookie.sequence, &reply, &error) == 0) {
    return;
  }
  mappingPending = false;
  if (reply != nullptr) {
    readMapping(static_cast<xcb_get_keyboard_mapping_reply_t*>(reply),
                xcb_get_setup(connection)->min_keycode, keyBits);
  }
  std::free(reply);
  std::free(error);
}

// The answers that have come, oldest first; the newest is kept.
bool takeAnswers() {
  bool answered = false;
  while (pendingCount > 0) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, pending[0].sequence, &reply, &error) == 0) {
      break;
    }
    if (reply != nullptr) {
      const auto* state = static_cast<xcb_query_keymap_reply_t*>(reply);
      std::copy(std::begin(state->keys), std::end(state->keys), keymap.begin());
      answerAge = static_cast<int>(collects - pending[0].askedAt);
      answered = true;
    }
    std::free(reply);
    std::free(error);
    std::copy(pending + 1, pending + pendingCount, pending);
    --pendingCount;
  }
  return answered;
}

// libxcb writes a server's reason for refusing a client ("Authorization
// required ...") straight to descriptor 2. While connecting, that is
// /dev/null: nothing else writes there then, as the game has not started.
// A refusal that comes after the deadline is no longer caught.
class QuietErrors {
 public:
  QuietErrors() {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
      return;
    }
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    quiet_ = dup2(null, STDERR_FILENO) == STDERR_FILENO;
    ::close(null);
  }
  ~QuietErrors() {
    if (!quiet_) {
      return;
    }
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    } else {
      ::close(STDERR_FILENO);  // it was closed before
    }
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  int saved_ = -1;
  bool quiet_ = false;
};

}  // namespace

bool xkeysConnect() {
  xkeysDisconnect();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    return false;
  }
  QuietErrors quiet;
  auto attempt = std::make_shared<Attempt>();
  // The thread gets no signals: they stay with the game's thread, whose
  // handlers restore the terminal, and a late write to a server that went
  // away raises no SIGPIPE there.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  bool started = true;
  try {
    std::thread(connectFor, attempt, std::string(display)).detach();
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!started) {
    return false;
  }
  std::unique_lock<std::mutex> lock(attempt->mutex);
  if (!attempt->done.wait_for(lock, kConnectDeadline, [&] { return attempt->finished; })) {
    attempt->abandoned = true;  // a stopped server, or one that drops packets
    return false;
  }
  if (attempt->connection == nullptr) {
    return false;
  }
  connection = attempt->connection;
  keyBits = attempt->bits;
  collects = 0;
  answerAge = 1;
  lost = false;
  return true;
}

void xkeysAsk() {
  if (connection == nullptr || pendingCount == kMostPending) {
    return;
  }
  pending[pendingCount++] = {xcb_query_keymap_unchecked(connection).sequence, collects};
  flush();
}

XKeysAnswer xkeysCollect() {
  if (lost) {
    return XKeysAnswer::lost;
  }
  if (connection == nullptr) {
    return XKeysAnswer::none;
  }
  ++collects;
  takeEvents();
  takeMapping();
  bool answered = takeAnswers();
  if (xcb_connection_has_error(connection) != 0 ||
      (pendingCount > 0 && collects - pending[0].askedAt >= kLostAfter)) {
    closeConnection();
    lost = true;
    return XKeysAnswer::lost;
  }
  if (remapWanted && !mappingPending) {
    mappingCookie = askMapping(connection);
    remapWanted = false;
    mappingPending = true;
    flush();
  }
  return answered ? XKeysAnswer::fresh : XKeysAnswer::none;
}

uint8_t xkeysDown() {
  uint8_t down = 0;
  for (std::size_t code = 0; code < keyBits.size(); ++code) {
    if ((keymap[code / 8] >> (code % 8) & 1) != 0) {
      down |= keyBits[code];
    }
  }
  return down;
}

int xkeysAnswerAge() {
  return answerAge;
}

void xkeysDisconnect() {
  closeConnection();
  lost = false;
}

int xkeysSocket() {
  return connection != nullptr ? xcb_get_file_descriptor(connection) : -1;
}
