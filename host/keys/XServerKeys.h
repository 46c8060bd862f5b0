// The X server's view of the keyboard: which of the game's keys are down,
// whichever window has the focus. Used only to tell when a key typed into the
// game's own terminal comes up; without libxcb, or without a server that
// answers, every call here reports nothing.
#pragma once

#include <cstdint>

// Connects to the server that DISPLAY names, in at most 200 ms, and reads
// which key codes make the game's keys (w a s d, space, the arrows and the
// keypad arrows) from the keyboard mapping. False, printing nothing, when
// DISPLAY is unset, the build has no libxcb, or the server refuses or does not
// answer in time. Called at start, before the terminal is touched.
bool xkeysConnect();

// Sends the question for the keyboard's state, to be answered in a later
// frame. Never waits. Asked after each frame's keys are read.
void xkeysAsk();

enum class XKeysAnswer : uint8_t {
  none,   // no answer yet: the last state still holds
  fresh,  // an answer came: xkeysDown() is the state it gave
  lost,   // the connection failed, or 10 frames passed without an answer
};

// Collects the answer to the last question, and any change of the keyboard
// mapping, without waiting. Called once a frame, before the frame's keys.
// Once lost, the connection is closed and every later call says lost.
XKeysAnswer xkeysCollect();

// The game keys (the kKey bits of HeldKeys.h) the last answer showed down;
// none once the connection is lost.
uint8_t xkeysDown();

// Frames (calls of xkeysCollect) from the last fresh answer's question to
// the answer: 1 when it was asked at the end of the frame before. A server
// slower than a frame answers older questions.
int xkeysAnswerAge();

// Closes the connection at a normal end. Signal handlers never call it: the
// kernel closes the socket at exit.
void xkeysDisconnect();

// The connection's socket, -1 when there is none.
int xkeysSocket();
