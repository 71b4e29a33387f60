// The output size and window rectangle of a scaled present.
#include <gtest/gtest.h>

#include "gfx/present_size.h"

namespace kelvarn::gfx {
namespace {

TEST(ScaledPresentSize, FromTheScaleTheWindowAndWidescreen) {
  struct Case {
    const char* what;
    int32_t scale;
    WindowArea area;
    bool widescreen;
    ScaledPresentSize size;
  };
  const ViewRect hd43{240, 0, 1440, 1080};
  for (const Case& c : {
           // 1080 / 224 = 4.82 rounds to 5 whole lines a dot: boxed down into the rectangle.
           Case{"fit, 4:3 in 1920 x 1080", -1, {1920, 1080, 4.0 / 3.0}, false, {1600, 1120, hd43}},
           Case{"fit, widescreen: the rectangle's size", -1, {1920, 1080, 4.0 / 3.0}, true, {1440, 1080, hd43}},
           // 896 is 4 x 224: the window's size stands.
           Case{"fit, a whole multiple", -1, {1280, 896, 0}, false, {1280, 896, {0, 0, 1280, 896}}},
           // 1000 / 224 = 4.46 rounds to 4.
           Case{"fit, rounded down", -1, {1400, 1000, 1.4}, false, {1280, 896, {0, 0, 1400, 1000}}},
           // Smaller than the picture: once the picture.
           Case{"fit, a small window", -1, {200, 100, 4.0 / 3.0}, false, {320, 224, {33, 0, 133, 100}}},
           Case{"scale 3", 3, {1920, 1080, 4.0 / 3.0}, false, {960, 672, hd43}},
           Case{"scale 3, widescreen", 3, {1920, 1080, 4.0 / 3.0}, true, {960, 672, hd43}},
           // A fractional rectangle is rounded to whole pixels: 1000 x 0.75 = 750 high, 125 from the top.
           Case{"rounded rectangle", 2, {1001, 1000, 4.0 / 3.0}, false, {640, 448, {0, 125, 1001, 751}}},
       }) {
    EXPECT_EQ(scaled_present_size(c.scale, 320, 224, c.area, c.widescreen), c.size) << c.what;
  }
}

}  // namespace
}  // namespace kelvarn::gfx
