// The browser host: common/Host.h for a page. The page (page.js) owns the
// canvas, the key, touch and pad events, the clock and Web Audio; this side
// keeps what the terminal keeps, through the same common code: the held
// keys and the frame's key made from them, the replay and the recording's
// byte, the level the run reaches, and the tone generator.
//
// A frame wait suspends the whole call stack (ASYNCIFY) in jsSleep, the one
// import that does not return at once, so the game's loop runs as written.
// Every call from the game down to it is direct: the build tells ASYNCIFY
// that no indirect call leads to a sleep.
#include "web/WebHost.h"

#include <emscripten.h>

#include <cstddef>
#include <cstring>

#include "common/FrameKey.h"
#include "common/HeldKeys.h"
#include "common/Host.h"
#include "common/Recording.h"
#include "common/RunLevel.h"
#include "common/ToneGenerator.h"
#include "tvout/TVout.h"

uint32_t viewWidth = 128;
uint32_t viewHeight = 96;

namespace {

// The keyboard's keys and the touch buttons are held apart, so that letting
// go of one never lets go of the same key held on the other.
HeldKeys keyboard;
HeldKeys touch;
Replay replay;                      // the page's #replay=, played before the keys take over
const int32_t* followed = nullptr;  // the game's level
RunLevel run;
int32_t recordLevel = 0;  // of the record the page keeps; 0: none
bool soundOn = false;     // the page has a running AudioContext to play to
ToneGenerator tones;
int16_t samples[kSampleRate / 10];  // the largest batch the page asks for: 100 ms

}  // namespace

// The page's side, in page.js (the global asteroidesHost). Numbers only: the
// page reads the framebuffer and the replay's bytes straight from memory.
EM_JS(void, jsStart, (), { asteroidesHost.start(Module, HEAPU8.buffer); });
EM_JS(uint32_t, jsReplayLength, (), { return asteroidesHost.replay.length; });
EM_JS(uint32_t, jsRecordLevel, (), { return asteroidesHost.record(); });
EM_JS(void, jsReplayCopy, (char* to), { asteroidesHost.copyReplay(to); });
EM_JS(uint32_t, jsPadKeys, (), { return asteroidesHost.pad(); });
EM_JS(void,
      jsPresent,
      (const uint8_t* pixels,
       uint32_t rows,
       uint32_t rowBytes,
       uint32_t width,
       uint32_t height,
       uint32_t recorded,
       uint32_t record),
      { asteroidesHost.present(pixels, rows, rowBytes, width, height, recorded, record); });
EM_JS(void, jsSleep, (uint32_t micros), {
  return Asyncify.handleSleep(function(wake) { asteroidesHost.sleep(micros, wake); });
});
EM_JS(void, jsEnd, (const char* message, uint32_t length), {
  asteroidesHost.end(message, length);
});

void webStart(const int32_t* level) {
  jsStart();
  followed = level;
  recordLevel = static_cast<int32_t>(jsRecordLevel());
  replay.keys.resize(jsReplayLength());
  if (!replay.keys.empty()) {
    jsReplayCopy(replay.keys.data());
  }
}

void TVrefresh() {
  // As the terminal's held keys do: every key event that has come counts,
  // whether the keys or the replay steer this frame, and q quits either way.
  uint8_t mask = takeFrameKeys(keyboard) | takeFrameKeys(touch) | static_cast<uint8_t>(jsPadKeys());
  int32_t held = frameKeyOf(mask);
  bool fromRecording = replaying(replay) && held != kQuitKey;
  ch = fromRecording ? nextReplayKey(replay) : held;
  chordKey = ch;  // held keys and replays both make chords
  // A new record is the page's to keep: the run so far, with this frame.
  uint32_t record = 0;
  if (followFrame(run, *followed, fromRecording) && isNewRecord(run, recordLevel)) {
    recordLevel = run.reached;
    record = static_cast<uint32_t>(recordLevel);
  }
  jsPresent(display.pixels, display.rows, display.row_bytes, viewWidth, viewHeight,
            static_cast<unsigned char>(recordedKey(ch, true)), record);
  if (ch == kQuitKey) {
    jsEnd(nullptr, 0);
    for (;;) {
      jsSleep(0);  // never returns: the page starts a new run in a new instance
    }
  }
}

void TVsleep(uint32_t micros) {
  jsSleep(micros);
}

// A tone the page cannot play yet (no key, click or tap so far) is dropped,
// rather than sounding late when the sound starts.
void TVtone(uint32_t frequency, uint32_t durationMs) {
  if (soundOn) {
    startTone(tones, frequency, durationMs);
  }
}

void TVnoTone() {
  stopTone(tones);
}

void TVabort(const char* message) {
  jsEnd(message, static_cast<uint32_t>(std::strlen(message)));
  for (;;) {
    jsSleep(0);
  }
}

// Called by the page between frames, while the game sleeps. None of them
// sleeps, so none is suspended.
extern "C" {

EMSCRIPTEN_KEEPALIVE void webKey(uint32_t code, uint32_t event) {
  applyKeyEvent(keyboard, code, 0, static_cast<uint8_t>(event));
}

EMSCRIPTEN_KEEPALIVE void webTouch(uint32_t code, uint32_t event) {
  applyKeyEvent(touch, code, 0, static_cast<uint8_t>(event));
}

EMSCRIPTEN_KEEPALIVE void webReleaseAll() {
  releaseAllKeys(keyboard);
  releaseAllKeys(touch);
}

EMSCRIPTEN_KEEPALIVE void webSoundOn() {
  soundOn = true;
}

EMSCRIPTEN_KEEPALIVE const int16_t* webSamples(uint32_t count) {
  if (count > sizeof samples / sizeof samples[0]) {
    count = sizeof samples / sizeof samples[0];
  }
  generateTone(tones, samples, count);
  return samples;
}

}  // extern "C"
