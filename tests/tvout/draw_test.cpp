#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Picture.h"
#include "tvout/TVout.h"

namespace {

// A whole 128 x 96 expectation built point by point with the framebuffer's
// addressing: a column of 128 or more lands in a following row, and anything
// at or past the end of the framebuffer is lost.
class Expected {
 public:
  explicit Expected(bool white = false) : rows_(96, std::string(128, white ? '#' : '.')) {}

  void put(int x, int y, bool white = true) {
    int index = y * 16 + x / 8;
    if (x < 0 || y < 0 || index >= 96 * 16) {
      return;
    }
    rows_[index / 16][index % 16 * 8 + x % 8] = white ? '#' : '.';
  }
  void run(int y, int from, int to) {  // columns from .. to - 1 of row y
    for (int x = from; x < to; ++x) {
      put(x, y);
    }
  }
  std::string text() const {
    std::string out;
    for (const std::string& row : rows_) {
      out += row + "\n";
    }
    return out;
  }

 private:
  std::vector<std::string> rows_;
};

Expected slopedLine(int x0, int y0, int x1, int y1) {
  Expected e;
  for (auto [x, y] : slopedLinePoints(x0, y0, x1, y1)) {
    e.put(x & 0xFF, y & 0xFF);
  }
  return e;
}

TEST(Line, SlopedLinesPlotOnePointPerStepRoundingHalfUp) {
  struct Case {
    uint8_t x0, y0, x1, y1;
    const char* picture;  // at the top-left corner
  } cases[] = {
      {0, 0, 5, 2, "##....\n..##..\n....##"},
      {5, 2, 0, 0, "##....\n..##..\n....##"},
      {0, 0, 2, 1, "#..\n.##"},
      {2, 1, 0, 0, "##.\n..#"},  // the reverse differs where the half falls
      {0, 0, 1, 2, "#.\n.#\n.#"},
      {0, 0, 3, 3, "#...\n.#..\n..#.\n...#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "line " << +c.x0 << "," << +c.y0 << " to " << +c.x1 << "," << +c.y1);
    freshScreen();
    TV.draw_line(c.x0, c.y0, c.x1, c.y1, 1);
    EXPECT_TRUE(screenIs(c.picture));
  }

  // Longer lines in every octant, including ends on column 128 and row 96.
  const int lines[][4] = {{128, 38, 88, 68}, {20, 96, 40, 80}, {0, 95, 127, 0},
                          {127, 0, 0, 95},   {64, 48, 70, 0},  {64, 48, 0, 60},
                          {3, 90, 128, 96},  {100, 5, 90, 90}, {0, 0, 128, 1}};
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " to " << l[2] << "," << l[3]);
    freshScreen();
    TV.draw_line(l[0], l[1], l[2], l[3], 1);
    EXPECT_TRUE(screenIs(slopedLine(l[0], l[1], l[2], l[3]).text()));
  }
}

TEST(Line, EndsJustPastTheEdgeAreDrawnThroughTheRawWrite) {
  // (128, 38) shows as (0, 39), then the line goes on at (127, 39).
  freshScreen();
  TV.draw_line(128, 38, 88, 68, 1);
  EXPECT_EQ(region(0, 39, 1, 1), "#\n");
  EXPECT_EQ(region(125, 38, 3, 3), "...\n..#\n##.\n");

  // The first point, on row 96, is lost; the line goes on at (21, 95).
  freshScreen();
  TV.draw_line(20, 96, 40, 80, 1);
  EXPECT_EQ(region(20, 94, 4, 2), "..##\n.#..\n");

  // More than one past the edge: nothing at all.
  for (auto [x0, y0, x1, y1] : {std::tuple{129, 38, 88, 68}, {5, 97, 6, 90}, {0, 0, 5, 200}}) {
    freshScreen();
    TV.draw_line(x0, y0, x1, y1, 1);
    EXPECT_TRUE(screenIs(""));
  }
}

TEST(Line, HorizontalAndVerticalLinesAreRunsWithoutTheRightEnd) {
  struct Case {
    uint8_t x0, y0, x1, y1;
    int8_t c;
    bool white;
    const char* picture;
    int px, py;
  } cases[] = {
      {0, 5, 10, 5, 1, false, "##########", 0, 5},
      {10, 5, 0, 5, 1, false, "##########", 0, 5},
      {5, 0, 5, 10, 1, false, "#\n#\n#\n#\n#\n#\n#\n#\n#\n#\n#", 5, 0},
      {5, 10, 5, 0, 2, true, ".\n.\n.\n.\n.\n.\n.\n.\n.\n.\n.", 5, 0},
      {7, 7, 7, 7, 1, false, "#", 7, 7},
      // Colour 3 toggles single points but leaves runs alone.
      {0, 5, 10, 5, 3, false, "", 0, 0},
      {5, 0, 5, 10, 3, true, "", 0, 0},
      {7, 7, 7, 7, 3, false, "#", 7, 7},
      {0, 0, 2, 1, 3, false, "#..\n.##", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "line " << +c.x0 << "," << +c.y0 << " to " << +c.x1 << ","
                                    << +c.y1 << " colour " << +c.c);
    freshScreen(c.white);
    TV.draw_line(c.x0, c.y0, c.x1, c.y1, c.c);
    EXPECT_TRUE(screenIs(c.picture, c.px, c.py, c.white));
  }
}

TEST(Row, RunsStopBeforeTheLargerEnd) {
  struct Case {
    uint8_t y;
    uint16_t x0, x1;
    uint8_t c;
    bool white;
    std::vector<std::pair<int, int>> runs;  // [from, to) of row y, then of the rows after it
  } cases[] = {
      {5, 8, 16, 1, false, {{8, 16}}},
      {5, 3, 5, 1, false, {{3, 5}}},
      {5, 3, 4, 1, false, {{3, 4}}},
      {5, 3, 3, 1, false, {{3, 4}}},
      {5, 6, 19, 2, false, {{6, 19}}},
      {5, 6, 19, 2, true, {{6, 19}}},
      {5, 19, 6, 0, true, {{6, 19}}},
      {5, 0, 128, 1, false, {{0, 128}}},
      {5, 6, 19, 3, false, {}},
      {5, 6, 19, 255, false, {}},
      // Past the right edge: on into the next row; nothing past the end.
      {94, 120, 140, 1, false, {{120, 128}, {0, 12}}},
      {95, 120, 300, 1, false, {{120, 128}}},
      // A left end that wrapped below 0 is exchanged and keeps its low 8 bits.
      {50, 65533, 7, 1, false, {{7, 128}, {0, 125}}},
      // A single pixel outside the framebuffer is ignored.
      {5, 130, 130, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "row " << +c.y << " from " << c.x0 << " to " << c.x1 << " colour " << +c.c);
    freshScreen(c.white);
    TV.draw_row(c.y, c.x0, c.x1, c.c);
    Expected e(c.white);
    for (std::size_t k = 0; k < c.runs.size(); ++k) {
      for (int x = c.runs[k].first; x < c.runs[k].second; ++x) {
        e.put(x, c.y + static_cast<int>(k), !c.white);
      }
    }
    EXPECT_TRUE(screenIs(e.text()));
  }
}

TEST(Column, RunsIncludeBothEnds) {
  struct Case {
    uint8_t x;
    uint16_t y0, y1;
    uint8_t c;
    bool white;
    int column, from, to;  // rows from .. to - 1 of that column change
  } cases[] = {
      {5, 0, 10, 1, false, 5, 0, 11},      {5, 10, 0, 1, false, 5, 0, 11},
      {5, 10, 0, 2, true, 5, 0, 11},       {5, 10, 0, 0, true, 5, 0, 11},
      {5, 7, 7, 1, false, 5, 7, 8},        {5, 7, 7, 3, false, 5, 7, 8},
      {5, 0, 10, 3, false, 5, 0, 0},       {127, 90, 200, 1, false, 127, 90, 96},
      {3, 90, 65535, 1, false, 3, 90, 96},  // ends after the last row
      {3, 65535, 300, 1, false, 3, 0, 0},   // exchanged: rows 300 to 255, none
      {200, 0, 2, 1, false, 72, 1, 4},      // column 200 is column 72 of the next row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "column " << +c.x << " from " << c.y0 << " to " << c.y1 << " colour " << +c.c);
    freshScreen(c.white);
    TV.draw_column(c.x, c.y0, c.y1, c.c);
    Expected e(c.white);
    for (int y = c.from; y < c.to; ++y) {
      e.put(c.column, y, !c.white);
    }
    EXPECT_TRUE(screenIs(e.text()));
  }
}

TEST(Rect, FillsThenOutlinesWithTheCornersOfTheLeftEdgeTouchedTwice) {
  struct Case {
    uint8_t x, y, w, h;
    int8_t c, fc;
    bool white;
    const char* picture;  // at (10, 10)
  } cases[] = {
      {10, 10, 4, 3, 1, 1, false, "#####\n#####\n#####\n#####"},
      {10, 10, 4, 3, 2, -1, false, ".####\n#...#\n#...#\n.####"},
      {10, 10, 4, 3, 2, 2, false, "#...#\n.####\n.####\n.####"},
      {10, 10, 4, 3, 1, 0, true, "#####\n#...#\n#...#\n#####"},
      {10, 10, 0, 3, 1, 1, false, "#\n#\n#\n#"},
      {10, 10, 4, 0, 1, 1, false, "#####"},
      {10, 10, 4, 3, 3, -1, false, ""},
      {10, 10, 0, 2, 2, 2, false, ".\n#\n#"},  // one-pixel fill runs, then four edges
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "rect " << +c.w << "x" << +c.h << " colours " << +c.c << ", " << +c.fc);
    freshScreen(c.white);
    TV.draw_rect(c.x, c.y, c.w, c.h, c.c, c.fc);
    EXPECT_TRUE(screenIs(c.picture, 10, 10, c.white));
  }
}

TEST(Rect, EdgesPastTheFramebufferWrapOrFallOff) {
  // The right edge on column 128 shows as column 0 one row lower; nothing on
  // row 96 is written.
  freshScreen();
  TV.draw_rect(120, 90, 8, 6, 1, -1);
  Expected e;
  e.run(90, 120, 128);
  for (int y = 90; y < 96; ++y) {
    e.put(120, y);
    e.put(128, y);
  }
  EXPECT_TRUE(screenIs(e.text()));

  // A fill with y + h past 255 stops after row 255; the outline's lower edge
  // wraps to row 34.
  freshScreen();
  TV.draw_rect(0, 90, 4, 200, 1, 1);
  Expected f;
  for (int y = 90; y < 96; ++y) {
    f.run(y, 0, 4);
  }
  for (int y = 34; y <= 90; ++y) {
    f.put(0, y);
    f.put(4, y);
  }
  f.run(34, 0, 4);
  EXPECT_TRUE(screenIs(f.text()));
}

TEST(Circle, TouchCountsShowWithColourTwo) {
  struct Case {
    uint8_t r;
    int8_t c, fc;
    bool white;
    const char* picture;  // centred on (10, 10)
  } cases[] = {
      {0, 2, -1, false, "."},
      {0, 2, 2, false, "#"},
      {0, 0, 1, false, "."},
      {0, 1, 0, false, "#"},
      {1, 1, 1, false, ".#.\n###\n.#."},
      {1, 2, -1, false, ".#.\n#.#\n.#."},
      {1, 2, 2, false, "...\n.##\n..."},
      {2, 1, 1, false, ".###.\n#####\n#####\n#####\n.###."},
      {2, 2, -1, false, "..#..\n.....\n#...#\n.....\n..#.."},
      {2, 0, 1, true, "#.#.#\n.###.\n.###.\n.###.\n#.#.#"},
      {3, 1, 2, false, "..###..\n.#####.\n#######\n#######\n#######\n.#####.\n..###.."},
      {5, 1, 2, false,
       R"(...#####...
          ..#.....#..
          .#.......#.
          ###########
          ###########
          ###########
          ###########
          ###########
          .#.......#.
          ..#.....#..
          ...#####...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "radius " << +c.r << " colours " << +c.c << ", " << +c.fc);
    freshScreen(c.white);
    TV.draw_circle(10, 10, c.r, c.c, c.fc);
    EXPECT_TRUE(screenIs(c.picture, 10 - c.r, 10 - c.r, c.white));
  }
}

TEST(Circle, CrossingTheLeftEdgeFillsOnIntoTheNextRows) {
  // Centre (2, 50), radius 5: each fill run's left end wraps below 0 and is
  // exchanged, so the run covers the row from the right end to the edge and
  // the next row almost to its end. Only row 45 (the outline's top points)
  // and row 46 keep anything black.
  freshScreen();
  TV.draw_circle(2, 50, 5, 1, 1);
  Expected e;
  e.run(45, 0, 5);
  e.run(46, 5, 128);
  for (int y = 47; y <= 55; ++y) {
    e.run(y, 0, 128);
  }
  EXPECT_TRUE(screenIs(e.text()));
}

TEST(Runs, NothingIsDrawnWithoutTheObjectsOwnFramebuffer) {
  freshScreen();
  uint8_t block[4] = {};
  TVout other{};
  other.buffer = block;
  other.draw_row(0, 0, 16, 1);
  other.draw_column(0, 0, 3, 1);
  EXPECT_TRUE(screenIs(""));
  EXPECT_EQ(block[0] | block[1] | block[2] | block[3], 0);

  TV.end();  // no framebuffer: every operation does nothing
  TV.draw_row(0, 0, 16, 1);
  TV.draw_column(0, 0, 3, 1);
  TV.draw_line(0, 0, 0, 0, 1);
  TV.draw_rect(0, 0, 5, 5, 1, 1);
  TV.draw_circle(5, 5, 5, 1, 1);
  freshScreen();
  EXPECT_TRUE(screenIs(""));
}

}  // namespace
