// What a host gives the graphics library and the game: the one header of a
// host's that tvout/, game/ and assets/ include. The terminal (host/), the
// Windows console (win/), the browser (web/) and the headless host of the
// tests and tools (headless/) each define the frame, the sleep, the tones
// and the abort, and the picture's size; a program links exactly one of
// them. The key queries and Controller are every host's, defined once in
// common/ButtonController.cpp over the frame's key `ch`.
//
// Everything here is a plain function or variable, called directly. The
// browser's frame waits suspend the whole call stack, which it can only do
// through direct calls.
#pragma once

#include <cstdint>

extern uint32_t viewWidth;   // width of the presented picture in pixels (128)
extern uint32_t viewHeight;  // height of the presented picture in pixel rows (96, even)

// Presents one frame: samples the frame's key, shows the framebuffer that
// `display` describes, then runs the quit check, which ends the run on q.
void TVrefresh();

// Sleeps for the given time as one sleep (3 s included).
void TVsleep(uint32_t micros);

// 1 when the frame's key is the query's: space, a, d, w, s. A frame's key
// from held keys or a replay may stand for several ('@' + mask).
int pollFire();
int pollLeft();
int pollRight();
int pollUp();
int pollDown();

// The game pad: each query tells whether the key sampled by the last frame
// wait is the query's key.
class ButtonController {
 public:
  ButtonController();
  // The pins of a real game pad mean nothing here; no query depends on them.
  ButtonController(uint8_t up, uint8_t down, uint8_t left, uint8_t right, uint8_t fire);
  void init(uint8_t up, uint8_t down, uint8_t left, uint8_t right, uint8_t fire);

  bool firePressed();
  bool leftPressed();
  bool rightPressed();
  bool upPressed();
  bool downPressed();
};

extern ButtonController Controller;

// What TV.tone and TV.noTone call: a tone of `frequency` hertz for
// `durationMs` (0: until stopped), or silence. Never wait for the sound.
void TVtone(uint32_t frequency, uint32_t durationMs);
void TVnoTone();

// For a program that cannot start: puts the host back as it was found, says
// why and ends the run with status 1.
[[noreturn]] void TVabort(const char* message);
