// Held keys where the terminal sends plain bytes and the X server tells when a
// key comes up: a typed key starts the hold, the server's state ends it. Also
// decides whether the server sees the keys at all (a blind server: a native
// Wayland terminal, a DISPLAY of another login, an untrusted ssh -X). Pure:
// the terminal and the server are read in TerminalInput.cpp.
#pragma once

#include <cstdint>

struct ServerHeld {
  uint8_t down = 0;  // keys held now
};

// Called once a frame, first: the time now (ms, monotonic), and whether a
// fresh answer of the server came with the keys it shows down (kKey bits).
void serverHeldBeginFrame(ServerHeld& held, int64_t nowMs, bool answered, uint8_t serverDown);

// A byte of a game key (one kKey bit) read from the terminal in this frame.
void serverHeldTyped(ServerHeld& held, uint8_t bit);

// The keys that count in this frame; ends the frame.
uint8_t serverHeldEndFrame(ServerHeld& held);

// Every key let go (focus lost, a stop).
void serverHeldReleaseAll(ServerHeld& held);

// The server has been found never to see the keys typed here.
bool serverHeldBlind(const ServerHeld& held);
