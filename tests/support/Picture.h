// Framebuffer expectations as small ASCII pictures: '#' a white pixel, '.' a
// black one, one line per row. A picture covers the top-left corner of the
// framebuffer; every pixel outside it must be black unless stated otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Starts a fresh 128 x 96 framebuffer (all black, or all white), cursor at 0, 0.
void freshScreen(bool white = false);

// The region (x, y, w, h) of the framebuffer as a picture.
std::string region(int x, int y, int w, int h);

// Compares the whole framebuffer with `picture` placed at (x, y); pixels
// outside it must equal `outside` (0 black, 1 white). On failure prints the
// actual picture beside the expected one.
::testing::AssertionResult screenIs(const std::string& picture,
                                    int x = 0,
                                    int y = 0,
                                    int outside = 0);

// The points of a sloped line from first principles, in order from the first
// end: one per position along the longer axis, both ends included, the other
// coordinate moved by i * shorter / longer rounded half up.
std::vector<std::pair<int, int>> slopedLinePoints(int x0, int y0, int x1, int y1);

// Strips the indentation and the first/last empty line of a raw string, so
// pictures can be written indented in tests.
std::string art(const std::string& raw);
