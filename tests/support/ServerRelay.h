// A relay in front of an X server, on a display of its own: one client's
// bytes go through it, and the test decides when the server's replies reach
// the client (as a slow remote display delivers them) or stops reading what
// the client sends (a socket that takes no more, though it is still open).
// It listens on the abstract socket libxcb tries first on Linux, so it needs
// no file.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

class ServerRelay {
 public:
  // `server`: the display (":M") of the server to relay to.
  explicit ServerRelay(const std::string& server) : server_(server) {
    int first = 700 + static_cast<int>(getpid() % 2000) * 13 % 2000;
    for (int n = first; n < first + 50 && listening_ < 0; ++n) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      struct sockaddr_un address;
      socklen_t length = abstractAddress(n, address);
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(fd, 1) == 0) {
        listening_ = fd;
        display_ = ":" + std::to_string(n);
      } else {
        close(fd);
      }
    }
    if (listening_ >= 0 && pipe2(wake_, O_CLOEXEC) == 0) {
      thread_ = std::thread([this] { run(); });
    }
  }
  ~ServerRelay() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    wake();
    if (thread_.joinable()) {
      thread_.join();
    }
    for (int fd : {listening_, client_, toServer_, wake_[0], wake_[1]}) {
      if (fd >= 0) {
        close(fd);
      }
    }
  }
  ServerRelay(const ServerRelay&) = delete;
  ServerRelay& operator=(const ServerRelay&) = delete;

  // ":N", empty when no display was free.
  const std::string& display() const { return display_; }

  // From now on the server's replies wait here until passReplies lets them
  // on. Events and errors go on in their order among the replies.
  void holdReplies() {
    std::lock_guard<std::mutex> lock(mutex_);
    holding_ = true;
  }

  // Lets `count` more replies reach the client, and waits until they have
  // (the server may still be answering); false when they never did.
  bool passReplies(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    allowed_ += count;
    lock.unlock();
    wake();
    lock.lock();
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return passed_ >= allowed_; });
  }

  // Shuts the client's socket for reading: the client's next write fails
  // with EPIPE (raising SIGPIPE), and the socket never becomes readable.
  void shutReading() {
    std::lock_guard<std::mutex> lock(mutex_);
    shut_ = true;
    if (client_ >= 0) {
      shutdown(client_, SHUT_RD);
    }
  }

 private:
  static socklen_t abstractAddress(int display, struct sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::string name = "/tmp/.X11-unix/X" + std::to_string(display);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + 1 + name.size());
  }

  int connectToServer() const {
    int n = std::stoi(server_.substr(1));
    struct sockaddr_un abstract;
    socklen_t length = abstractAddress(n, abstract);
    struct sockaddr_un file;
    std::memset(&file, 0, sizeof file);
    file.sun_family = AF_UNIX;
    std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(file.sun_path, path.data(), path.size());
    const std::pair<const sockaddr_un*, socklen_t> tries[] = {{&abstract, length},
                                                              {&file, sizeof file}};
    for (const auto& [address, size] : tries) {
      int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(fd, reinterpret_cast<const sockaddr*>(address), size) == 0) {
        return fd;
      }
      close(fd);
    }
    return -1;
  }

  void wake() {
    char byte = 0;
    (void)!write(wake_[1], &byte, 1);
  }

  static bool writeAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
      ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
      if (n <= 0) {
        return false;
      }
      bytes += n;
      count -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // The length of the whole message at the front of `fromServer_`, 0 while
  // it is still coming: the setup's answer first, then replies and generic
  // events (32 bytes and their length's), errors and events (32 bytes).
  std::size_t messageLength() const {
    const auto* b = reinterpret_cast<const uint8_t*>(fromServer_.data());
    std::size_t size = fromServer_.size();
    if (!setupSeen_) {
      if (size < 8) {
        return 0;
      }
      std::size_t length = 8 + 4 * static_cast<std::size_t>(b[6] | b[7] << 8);
      return size >= length ? length : 0;
    }
    if (size < 32) {
      return 0;
    }
    std::size_t length = 32;
    if (b[0] == 1 || (b[0] & 0x7f) == 35) {
      length += 4 * static_cast<std::size_t>(b[4] | b[5] << 8 | b[6] << 16 |
                                             static_cast<uint32_t>(b[7]) << 24);
    }
    return size >= length ? length : 0;
  }

  // Sends the client the whole messages it may have now.
  void passOn() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (std::size_t length = messageLength(); length > 0; length = messageLength()) {
      bool reply = setupSeen_ && fromServer_[0] == 1;
      if (reply && holding_ && passed_ >= allowed_) {
        break;
      }
      if (!writeAll(client_, fromServer_.data(), length)) {
        break;
      }
      fromServer_.erase(0, length);
      if (!setupSeen_) {
        setupSeen_ = true;
      } else if (reply && holding_) {
        ++passed_;
      }
    }
    changed_.notify_all();
  }

  void run() {
    char buffer[65536];
    for (;;) {
      bool shut;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ending_) {
          return;
        }
        shut = shut_;
      }
      struct pollfd ready[3] = {{wake_[0], POLLIN, 0},
                                {client_ >= 0 ? client_ : listening_, POLLIN, 0},
                                {toServer_, POLLIN, 0}};
      if (client_ >= 0 && shut) {
        ready[1].fd = -1;  // nothing more is read from it
      }
      if (poll(ready, 3, -1) < 0) {
        continue;
      }
      if (ready[0].revents != 0) {
        (void)!read(wake_[0], buffer, sizeof buffer);
      }
      if (client_ < 0 && ready[1].revents != 0) {
        int client = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        int server = client >= 0 ? connectToServer() : -1;
        std::lock_guard<std::mutex> lock(mutex_);
        client_ = client;
        toServer_ = server;
        if (shut_ && client_ >= 0) {
          shutdown(client_, SHUT_RD);
        }
        continue;
      }
      if (client_ >= 0 && !shut && ready[1].revents != 0) {
        ssize_t n = read(client_, buffer, sizeof buffer);
        if (n > 0) {
          writeAll(toServer_, buffer, static_cast<std::size_t>(n));
        } else {
          std::lock_guard<std::mutex> lock(mutex_);
          shut_ = true;  // the client has gone: nothing more to read from it
        }
      }
      if (toServer_ >= 0 && ready[2].revents != 0) {
        ssize_t n = read(toServer_, buffer, sizeof buffer);
        if (n > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          fromServer_.append(buffer, static_cast<std::size_t>(n));
        } else {
          close(toServer_);
          toServer_ = -1;
        }
      }
      if (client_ >= 0) {
        passOn();
      }
    }
  }

  std::string server_;
  std::string display_;
  int listening_ = -1;
  int client_ = -1;
  int toServer_ = -1;
  int wake_[2] = {-1, -1};
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  bool holding_ = false;
  bool shut_ = false;
  bool setupSeen_ = false;
  int allowed_ = 0;         // replies the client may have since holding began
  int passed_ = 0;          // replies it has had
  std::string fromServer_;  // what the server sent that the client has not had
};
