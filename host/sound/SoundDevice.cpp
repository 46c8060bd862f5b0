// The sound device: ALSA's default PCM (on desktops, the sound server), fed
// by one writer thread from the tone generator.
//
// The thread wakes every few milliseconds by CLOCK_MONOTONIC and writes what
// the clock says is due, keeping about 30 ms queued ahead of what is heard:
// enough to ride out a late wake-up, little enough that a tone sounds within
// 50 ms of the frame that called it. Pacing by the clock matters because some
// devices (ALSA's null, and the file plugin over it) take every write at once
// and never block; a device that counts its own queue is believed instead.
//
// The game's thread and the signal handlers talk to the thread only through
// lock-free atomics: the game never waits for the device, and the handlers
// never call ALSA.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "host/sound/Sound.h"
#include "common/ToneGenerator.h"

namespace {

constexpr int64_t kLead = 30 * kSamplesPerMs;         // kept queued ahead of the device
constexpr int64_t kTickNanos = 5'000'000;             // the thread wakes every 5 ms
constexpr unsigned kBufferMicros = 100'000;           // the device's buffer: the lead and spare
constexpr int64_t kLongestCatchUp = kSampleRate / 4;  // further behind: start afresh
constexpr snd_pcm_uframes_t kChunk = 480;             // samples a write
constexpr int kSignalWaitMs = 300;                    // a handler waits no longer for the thread

snd_pcm_t* pcm = nullptr;          // the open device; the thread's alone once it runs
snd_pcm_sframes_t bufferSize = 0;  // the device's buffer, in samples
std::thread writer;

// The latest tone the game handed over and the thread has not taken yet: the
// kPosted bit, the frequency (at most 2^24 - 1, which is silence as much as
// any above half the sample rate) and the duration. A later tone replaces one
// not yet taken, as it would replace it sounding.
constexpr uint64_t kPosted = uint64_t{1} << 63;
std::atomic<uint64_t> mailbox{0};

std::atomic<bool> started{false};    // the thread was started
std::atomic<bool> ending{false};     // the thread is to drain, close and return
std::atomic<bool> finished{false};   // the device is closed, or was lost: nothing more will sound
std::atomic<bool> wanted{true};      // false from a stop until the continue after it
std::atomic<uint32_t> stops{0};      // stops asked for by Ctrl-Z
std::atomic<uint32_t> stopsDone{0};  // stops the thread has carried out

static_assert(std::atomic<uint64_t>::is_always_lock_free &&
                  std::atomic<uint32_t>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handlers touch these");

// Nothing from the sound library reaches the terminal.
extern "C" void quietly(const char*, int, const char*, int, const char*, ...) {}

int64_t nanosBetween(const struct timespec& from, const struct timespec& to) {
  return (static_cast<int64_t>(to.tv_sec) - from.tv_sec) * 1'000'000'000 +
         (to.tv_nsec - from.tv_nsec);
}

struct timespec now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

// Async-signal-safe: polls with nanosleep.
template <typename Done>
void waitAWhile(Done done) {
  for (int ms = 0; ms < kSignalWaitMs && !done(); ++ms) {
    struct timespec pause = {0, 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

int configure(snd_pcm_t* device) {
  // The plug layers of the default device convert to what the hardware takes.
  int err = snd_pcm_set_params(device, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                               kSampleRate, 1, kBufferMicros);
  if (err < 0) {
    return err;
  }
  snd_pcm_uframes_t buffer = 0, period = 0;
  if ((err = snd_pcm_get_params(device, &buffer, &period)) < 0) {
    return err;
  }
  bufferSize = static_cast<snd_pcm_sframes_t>(buffer);
  // Start with the first write: the queue is kept far below the buffer, which
  // is where the stream would otherwise wait to start.
  snd_pcm_sw_params_t* software;
  snd_pcm_sw_params_alloca(&software);
  if ((err = snd_pcm_sw_params_current(device, software)) < 0 ||
      (err = snd_pcm_sw_params_set_start_threshold(device, software, 1)) < 0 ||
      (err = snd_pcm_sw_params(device, software)) < 0) {
    return err;
  }
  // Opened without blocking so that a busy device fails at once; written
  // blocking, by the thread.
  return snd_pcm_nonblock(device, 0);
}

// ---- The writer thread ----

struct Feed {
  ToneGenerator tone;
  struct timespec base;  // when the sample `written` counts from was due
  int64_t written = 0;   // samples written since `base`
  bool running = true;   // false from a stop until its continue
};

// Writes `count` samples of the tone; false when the device is lost.
bool play(Feed& feed, int64_t count) {
  int16_t samples[kChunk];
  while (count > 0) {
    snd_pcm_uframes_t n =
        std::min<snd_pcm_uframes_t>(static_cast<snd_pcm_uframes_t>(count), kChunk);
    generateTone(feed.tone, samples, n);
    const int16_t* at = samples;
    snd_pcm_uframes_t left = n;
    while (left > 0) {
      snd_pcm_sframes_t done = snd_pcm_writei(pcm, at, left);
      if (done < 0) {
        // An underrun or a suspend is recovered (and the rest written after
        // the gap); anything else means the device is gone.
        if (snd_pcm_recover(pcm, static_cast<int>(done), 1) < 0) {
          return false;
        }
        continue;
      }
      at += done;
      left -= static_cast<snd_pcm_uframes_t>(done);
    }
    count -= static_cast<int64_t>(n);
  }
  // Some devices wait for more than the start threshold says.
  if (snd_pcm_state(pcm) == SND_PCM_STATE_PREPARED) {
    snd_pcm_start(pcm);
  }
  return true;
}

void restartClock(Feed& feed) {
  feed.base = now();
  feed.written = 0;
}

// One wake-up: takes the latest tone and writes what is due. False when the
// device is lost.
bool tick(Feed& feed) {
  uint64_t posted = mailbox.exchange(0);
  if ((posted & kPosted) != 0) {
    startTone(feed.tone, static_cast<uint32_t>((posted >> 32) & 0xFFFFFF),
              static_cast<uint32_t>(posted));
  }
  snd_pcm_sframes_t avail = snd_pcm_avail(pcm);
  if (avail < 0) {
    if (snd_pcm_recover(pcm, static_cast<int>(avail), 1) < 0) {
      return false;
    }
    restartClock(feed);
    avail = bufferSize;
  }
  int64_t elapsed = nanosBetween(feed.base, now()) * kSampleRate / 1'000'000'000;
  int64_t queued = feed.written - elapsed;  // by the clock; below 0 when the thread was late
  if (avail < bufferSize) {
    queued = bufferSize - avail;  // the device counts what it holds
  }
  if (queued < -kLongestCatchUp) {
    queued = 0;  // stopped, or starved for long: what was missed is gone
  }
  feed.written = elapsed + queued;
  int64_t due = kLead - queued;
  if (due > 0) {
    if (!play(feed, due)) {
      return false;
    }
    feed.written += due;
  }
  return true;
}

// Ends what sounds with its ramp and lets the device play out what it holds.
void fadeAndDrain(Feed& feed) {
  stopTone(feed.tone);
  play(feed, kRampSamples);
  snd_pcm_drain(pcm);
}

void feedDevice() {
  Feed feed;
  restartClock(feed);
  uint32_t stopsSeen = 0;
  struct timespec wake = feed.base;
  bool alive = true;
  while (alive && !ending.load()) {
    uint32_t stopsNow = stops.load();
    if (stopsNow != stopsSeen) {
      stopsSeen = stopsNow;
      if (feed.running) {
        fadeAndDrain(feed);
        feed.running = false;
      }
      // A tone cut by the stop does not come back after it.
      feed.tone = ToneGenerator{};
      mailbox.store(0);
      stopsDone.store(stopsNow);
    }
    if (!feed.running && wanted.load()) {
      snd_pcm_prepare(pcm);
      restartClock(feed);
      feed.running = true;
    }
    if (feed.running) {
      alive = tick(feed);
    }
    wake.tv_nsec += kTickNanos;
    if (wake.tv_nsec >= 1'000'000'000) {
      wake.tv_nsec -= 1'000'000'000;
      ++wake.tv_sec;
    }
    struct timespec t = now();
    if (nanosBetween(wake, t) > kTickNanos) {
      wake = t;  // late (or stopped): no burst of wake-ups to catch up
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
  }
  if (alive && feed.running) {
    fadeAndDrain(feed);
  }
  // A lost device ends the sound quietly; the game goes on.
  snd_pcm_close(pcm);
  pcm = nullptr;
  finished.store(true);
}

}  // namespace

bool TVsoundOpen(std::string& why) {
  snd_lib_error_set_handler(quietly);
  // Plugins of the sound library (a sound server's client) may print on
  // their own while opening: standard error goes nowhere meanwhile.
  int savedError = dup(STDERR_FILENO);
  int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (savedError >= 0 && nowhere >= 0) {
    dup2(nowhere, STDERR_FILENO);
  }
  int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err >= 0) {
    err = configure(pcm);
  }
  if (savedError >= 0 && nowhere >= 0) {
    dup2(savedError, STDERR_FILENO);
  }
  if (savedError >= 0) {
    close(savedError);
  }
  if (nowhere >= 0) {
    close(nowhere);
  }
  if (err < 0) {
    if (pcm != nullptr) {
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
    why = std::string("cannot open the sound device: ") + snd_strerror(err);
    return false;
  }
  return true;
}

void TVsoundStart() {
  if (pcm == nullptr || started.load()) {
    return;
  }
  // The thread inherits this mask: every signal then goes to the game's
  // thread, whose handlers restore the terminal.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  started.store(true);
  try {
    writer = std::thread(feedDevice);
  } catch (const std::system_error&) {
    started.store(false);
    snd_pcm_close(pcm);
    pcm = nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

void TVsoundEnd() {
  if (!writer.joinable()) {
    if (pcm != nullptr) {  // opened, never started: a refusal came after the open
      snd_pcm_close(pcm);
      pcm = nullptr;
    }
    return;
  }
  ending.store(true);
  // A device that hangs must not hang the quit: after two seconds the thread
  // is left to the end of the process.
  for (int ms = 0; ms < 2000 && !finished.load(); ++ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (finished.load()) {
    writer.join();
  } else {
    writer.detach();
  }
}

void TVsoundEndFromSignal() {
  if (!started.load()) {
    return;
  }
  ending.store(true);
  waitAWhile([] { return finished.load(); });
}

void TVsoundStop() {
  if (!started.load()) {
    return;
  }
  wanted.store(false);
  uint32_t asked = stops.fetch_add(1) + 1;
  waitAWhile([asked] { return stopsDone.load() == asked || finished.load(); });
}

void TVsoundContinue() {
  wanted.store(true);
}

void TVsoundPost(uint32_t frequency, uint32_t durationMs) {
  uint64_t kept = std::min<uint32_t>(frequency, 0xFFFFFF);
  mailbox.store(kPosted | kept << 32 | durationMs);
}
