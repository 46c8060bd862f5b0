// The game pad of the terminal: each query tells whether the one key sampled
// by the last frame wait is the query's key.
#pragma once

#include <cstdint>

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
