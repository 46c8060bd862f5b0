// The four pictures: sizes, headers, and the layout of the pilot's faces.
#include <cstddef>
#include <cstring>

#include <gtest/gtest.h>

#include "assets/cara.h"
#include "assets/intro.h"
#include "assets/rocket.h"
#include "assets/wine.h"

namespace {

TEST(Pictures, SizesAndHeaders) {
  struct Case {
    const char* name;
    const unsigned char* data;
    std::size_t length;
    int width, height;
  } cases[] = {
      {"intro", intro, sizeof intro, 128, 96},
      {"wine", wine, sizeof wine, 128, 96},
      {"rocket", rocket, sizeof rocket, 72, 24},
      {"cara", cara, sizeof cara, 40, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.data[0], c.width);
    EXPECT_EQ(c.data[1], c.height);
    EXPECT_EQ(c.data[2], 0);
    // Whole bytes a row: every width is a multiple of 8.
    EXPECT_EQ(c.width % 8, 0);
    EXPECT_EQ(c.length, 3u + static_cast<std::size_t>(c.height * c.width / 8));
  }
  EXPECT_EQ(sizeof intro, 1539u);
  EXPECT_EQ(sizeof wine, 1539u);
  EXPECT_EQ(sizeof rocket, 219u);
  EXPECT_EQ(sizeof cara, 478u);
}

TEST(Pictures, FivePilotFacesStackedNineteenRowsApart) {
  const int rowBytes = cara[0] / 8;
  const int faceBytes = 19 * rowBytes;
  EXPECT_EQ(faceBytes, 95);
  EXPECT_EQ(cara[1], 5 * 19);
  const int starts[] = {3, 98, 193, 288, 383};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(3 + faceBytes * k, starts[k]);
  }
  // Face 4's last row ends with the array's last byte.
  EXPECT_EQ(starts[4] + faceBytes - 1, 477);
  EXPECT_EQ(static_cast<int>(sizeof cara) - 1, 477);
  // The faces are five different expressions.
  for (int a = 0; a < 5; ++a) {
    for (int b = a + 1; b < 5; ++b) {
      EXPECT_NE(std::memcmp(cara + starts[a], cara + starts[b], faceBytes), 0)
          << "faces " << a << " and " << b;
    }
  }
}

}  // namespace
