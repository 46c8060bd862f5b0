/*
 * Reads the global framebuffer one bit at a time and converts between it and text pictures.
 * screenIs() normalises its picture with art() and splits it with lines(), then compares every
 * pixel of the screen and draws a report only if some differ. slopedLinePoints() computes its
 * points without touching the framebuffer, so it can serve as an independent reference.
 */
#include "tests/support/Picture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "tvout/TVout.h"

namespace {

bool lit(int x, int y) {
  // There is no bounds check here, so callers must stay inside the framebuffer.
  return (display.pixels[y * display.row_bytes + x / 8] >> (7 - x % 8)) & 1;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    out.push_back(line);
  }
  return out;
}

}  // namespace

void freshScreen(bool white) {
  TV.end();
  TV.begin(1, 128, 96);
  TV.fill(white ? 1 : 0);
  TV.cursor_x = 0;
  TV.cursor_y = 0;
}

std::string region(int x, int y, int w, int h) {
  std::string out;
  for (int r = y; r < y + h; ++r) {
    for (int c = x; c < x + w; ++c) {
      out += lit(c, r) ? '#' : '.';
    }
    out += '\n';
  }
  return out;
}

std::vector<std::pair<int, int>> slopedLinePoints(int x0, int y0, int x1, int y1) {
  std::vector<std::pair<int, int>> points;
  int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  bool steep = dy > dx;
  int length = steep ? dy : dx, across = steep ? dx : dy;
  for (int i = 0; i <= length; ++i) {
    // Adding `length` before dividing by twice it rounds halves up: from (0, 0) to (4, 2), i = 1
    // gives (4 + 4) / 8 = 1. The two ends must differ, since `length` is the divisor.
    int moved = (2 * i * across + length) / (2 * length);
    points.emplace_back(x0 + sx * (steep ? moved : i), y0 + sy * (steep ? i : moved));
  }
  return points;
}

std::string art(const std::string& raw) {
  std::vector<std::string> in = lines(raw);
  std::string out;
  for (std::string& line : in) {
    std::size_t start = line.find_first_not_of(' ');
    // Lines that are empty or all spaces are dropped wherever they stand, so black rows have to be
    // written with dots.
    if (start == std::string::npos) {
      continue;
    }
    out += line.substr(start) + "\n";
  }
  return out;
}

::testing::AssertionResult screenIs(const std::string& picture, int x, int y, int outside) {
  std::vector<std::string> want = lines(art(picture));
  int h = static_cast<int>(want.size());
  // The first row sets the width; the others must be as long, because they are indexed up to it.
  int w = h == 0 ? 0 : static_cast<int>(want[0].size());
  int width = display.row_bytes * 8, height = display.rows;
  std::ostringstream problems;
  int wrong = 0;
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      bool inside = r >= y && r < y + h && c >= x && c < x + w;
      bool expected = inside ? want[r - y][c - x] == '#' : outside == 1;
      if (lit(c, r) != expected) {
        // Only the first eight positions are listed, but all differences are counted.
        if (wrong < 8) {
          problems << " (" << c << ", " << r << ")";
        }
        ++wrong;
      }
    }
  }
  if (wrong == 0) {
    return ::testing::AssertionSuccess();
  }
  // Show the expected region and what is there now, side by side, with a
  // margin around it so stray pixels nearby show too.
  int x0 = std::max(0, x - 2), y0 = std::max(0, y - 2);
  int x1 = std::min(width, x + w + 2), y1 = std::min(height, y + h + 2);
  std::ostringstream message;
  message << wrong << " pixel(s) differ, first at" << problems.str() << "\n";
  message << "rows " << y0 << ".." << y1 - 1 << ", columns " << x0 << ".." << x1 - 1
          << "   expected | actual\n";
  for (int r = y0; r < y1; ++r) {
    std::string e, a;
    for (int c = x0; c < x1; ++c) {
      bool inside = r >= y && r < y + h && c >= x && c < x + w;
      e += (inside ? want[r - y][c - x] == '#' : outside == 1) ? '#' : '.';
      a += lit(c, r) ? '#' : '.';
    }
    // Pads row numbers to three places to keep the pictures aligned.
    message << (r < 10 ? "  " : r < 100 ? " " : "") << r << " " << e << " | " << a << "\n";
  }
  return ::testing::AssertionFailure() << message.str();
}
