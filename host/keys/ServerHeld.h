// Held keys where the terminal sends plain bytes and the X server tells when a
// key comes up: a typed key starts the hold, the server's state ends it. Also
// decides whether the server sees the keys at all (a blind server: a native
// Wayland terminal, a DISPLAY of another login, an untrusted ssh -X). Pure:
// the terminal and the server are read in TerminalInput.cpp.
#pragma once

#include <cstdint>

// A byte read from the terminal, kept until an answer asked after it says
// whether the server saw its key down.
struct ServerHeldByte {
  uint8_t bit = 0;          // its key
  int64_t frame = 0;        // the frame that read it
  int64_t ms = 0;           // when that frame began
  bool afterSleep = false;  // that frame began long after the one before
};

struct ServerHeld {
  static constexpr int kKeys = 5;       // the kKey bits a hold can have
  static constexpr int kUnjudged = 64;  // bytes waiting for an answer, at most

  uint8_t down = 0;  // keys held now

  int64_t frame = 0;             // frames begun so far
  int64_t frameMs = 0;           // when this frame began
  bool afterSleep = false;       // this frame began long after the one before
  int64_t heldFrom[kKeys] = {};  // the frame whose byte started each key's hold

  ServerHeldByte unjudged[kUnjudged];  // bytes no answer asked after them has judged, oldest first
  int unjudgedCount = 0;

  // The latest bytes of one key that the server showed up, one a frame.
  uint8_t runKey = 0;
  int runLength = 0;
  int64_t runMs = 0;  // when the last of them was read

  bool seen = false;  // a byte has found its key down: never blind
  bool blind = false;
};

// Called once a frame, first: the time now (ms, monotonic), and whether a
// fresh answer of the server came with the keys it shows down (kKey bits).
// `age`: frames from the answer's question to this one (xkeysAnswerAge), 1
// when it was asked at the end of the frame before, after that frame's keys.
void serverHeldBeginFrame(ServerHeld& held,
                          int64_t nowMs,
                          bool answered,
                          uint8_t serverDown,
                          int age = 1);

// A byte of a game key (one kKey bit) read from the terminal in this frame.
void serverHeldTyped(ServerHeld& held, uint8_t bit);

// The keys that count in this frame; ends the frame.
uint8_t serverHeldEndFrame(ServerHeld& held);

// Every key let go (focus lost, a stop).
void serverHeldReleaseAll(ServerHeld& held);

// The server has been found never to see the keys typed here. Each byte is
// judged by the first answer asked after it was read: once one finds its key
// down, the server sees, for good. Blind when, before that, 3 bytes of one
// key in a row have found it up, read in different frames at most 150 ms
// apart, none in a frame that began after a sleep (more than 150 ms after the
// frame before). Bytes of one key read in one frame count as one.
bool serverHeldBlind(const ServerHeld& held);
