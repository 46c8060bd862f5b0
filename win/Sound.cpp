// Buffers of 10 ms go to the device as it plays them, four queued: 40 ms
// ahead of what is heard, so that a tone sounds within 50 ms of the frame
// that called it. The device signals an event as it finishes a buffer; the
// thread refills that buffer from the generator and queues it again.
#include "win/Sound.h"

#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <thread>

#include "common/ToneGenerator.h"

namespace {

constexpr int kBuffers = 4;
constexpr uint32_t kBufferSamples = 10 * kSamplesPerMs;

HWAVEOUT device = nullptr;
HANDLE done = nullptr;  // set by the device as it finishes a buffer
std::thread writer;
std::atomic<bool> ending{false};

// The latest tone the game handed over and the thread has not taken yet: the
// kPosted bit, the frequency and the duration. A later tone replaces one not
// yet taken, as it would replace it sounding.
constexpr uint64_t kPosted = uint64_t{1} << 63;
std::atomic<uint64_t> mailbox{0};

int16_t samples[kBuffers][kBufferSamples];
WAVEHDR headers[kBuffers];
ToneGenerator generator;

void take() {
  uint64_t posted = mailbox.exchange(0);
  if ((posted & kPosted) == 0) {
    return;
  }
  auto frequency = static_cast<uint32_t>((posted >> 32) & 0xFFFFFF);
  auto durationMs = static_cast<uint32_t>(posted);
  if (frequency == 0) {
    stopTone(generator);
  } else {
    startTone(generator, frequency, durationMs);
  }
}

void feed(WAVEHDR& header, int16_t* buffer) {
  take();
  generateTone(generator, buffer, kBufferSamples);
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  waveOutWrite(device, &header, sizeof header);
}

void run() {
  for (int i = 0; i < kBuffers; ++i) {
    feed(headers[i], samples[i]);
  }
  while (!ending.load()) {
    WaitForSingleObject(done, 5);
    for (int i = 0; i < kBuffers && !ending.load(); ++i) {
      if ((headers[i].dwFlags & WHDR_DONE) != 0) {
        feed(headers[i], samples[i]);
      }
    }
  }
}

}  // namespace

bool TVsoundOpen(std::string& why) {
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = kSampleRate * 2;
  done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                                CALLBACK_EVENT);
  if (result != MMSYSERR_NOERROR) {
    device = nullptr;
    wchar_t text[MAXERRORLENGTH] = L"";
    waveOutGetErrorTextW(result, text, MAXERRORLENGTH);
    char narrow[MAXERRORLENGTH * 3] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    why = std::string("cannot open the sound device: ") + narrow;
    return false;
  }
  for (int i = 0; i < kBuffers; ++i) {
    headers[i] = WAVEHDR{};
    headers[i].lpData = reinterpret_cast<LPSTR>(samples[i]);
    headers[i].dwBufferLength = sizeof samples[i];
    waveOutPrepareHeader(device, &headers[i], sizeof headers[i]);
  }
  return true;
}

void TVsoundStart() {
  if (device != nullptr && !writer.joinable()) {
    writer = std::thread(run);
  }
}

void TVsoundEnd() {
  if (device == nullptr) {
    return;
  }
  ending.store(true);
  if (writer.joinable()) {
    writer.join();
  }
  waveOutReset(device);
  for (int i = 0; i < kBuffers; ++i) {
    waveOutUnprepareHeader(device, &headers[i], sizeof headers[i]);
  }
  waveOutClose(device);
  device = nullptr;
}

void TVtone(uint32_t frequency, uint32_t durationMs) {
  if (device != nullptr) {
    uint64_t f = frequency > 0xFFFFFF ? 0xFFFFFF : frequency;
    mailbox.store(kPosted | (f << 32) | durationMs);
  }
}

void TVnoTone() {
  if (device != nullptr) {
    mailbox.store(kPosted);
  }
}
