// The widescreen check's centre comparison on hand-made pictures.
#include <gtest/gtest.h>

#include "app/centre_compare.h"
#include "support/random_picture.h"

namespace kelvarn::app {
namespace {

constexpr int32_t kWidth = 16, kHeight = 10;

// The wide picture of a narrow one: `extra` random dots on each side, the centre the same.
gfx::RgbPicture widened(const gfx::RgbPicture& narrow, int32_t extra) {
  gfx::RgbPicture wide = test::random_picture(narrow.width + 2 * extra, narrow.height, 99);
  for (int32_t r = 0; r < narrow.height; ++r)
    std::copy_n(narrow.rgb.begin() + r * narrow.width * 3, narrow.width * 3,
                wide.rgb.begin() + (r * wide.width + extra) * 3);
  return wide;
}

uint8_t& dot(gfx::RgbPicture& p, int32_t r, int32_t c, int32_t byte) { return p.rgb[size_t((r * p.width + c) * 3 + byte)]; }

TEST(CompareCentre, TheCentreLiesScaleTimesTheColumnsIn) {
  const gfx::RgbPicture narrow = test::random_picture(kWidth, kHeight, 1);
  gfx::RgbPicture wide = widened(narrow, 2 * 3);  // scale 2, 3 columns a side
  EXPECT_EQ(compare_centre(narrow, wide, 2, 3, {}), CentreDifference{});
  // The side columns are not compared; a centre with the wrong offset differs nearly everywhere.
  dot(wide, 0, 0, 0) ^= 1;
  dot(wide, 9, 2 * 3 + kWidth, 2) ^= 1;
  EXPECT_EQ(compare_centre(narrow, wide, 2, 3, {}), CentreDifference{});
  EXPECT_GT(compare_centre(narrow, wide, 1, 3, {}).differing, uint64_t(kWidth * kHeight / 2));
  // Each of the three bytes counts.
  for (int32_t byte = 0; byte < 3; ++byte) {
    gfx::RgbPicture changed = wide;
    dot(changed, 4, 6 + 5, byte) ^= 0x80;
    EXPECT_EQ(compare_centre(narrow, changed, 2, 3, {}), (CentreDifference{1, 0})) << "byte " << byte;
  }
}

TEST(CompareCentre, CutBoxesMaskOneDotBeyondTheirScaledEdges) {
  const gfx::RgbPicture narrow = test::random_picture(kWidth, kHeight, 2);
  struct Case {
    gfx::ScreenBox box;
    int32_t r, c;
    bool masked;
  };
  // Scale 2: box rows y0..y1 mask 2 y0 - 1 to 2 (y1 + 1), kept inside the picture.
  const Case cases[] = {
      {{2, 2, 3, 2}, 3, 3, true},     // first masked row and column
      {{2, 2, 3, 2}, 2, 5, false},    // the row above
      {{2, 2, 3, 2}, 6, 8, true},     // last masked row and column
      {{2, 2, 3, 2}, 7, 5, false},    // the row below
      {{2, 2, 3, 2}, 4, 2, false},    // the column before
      {{2, 2, 3, 2}, 4, 9, false},    // the column after
      {{0, 0, 0, 0}, 0, 0, true},     // at the top left edge the mask starts at 0
      {{0, 0, 0, 0}, 2, 2, true},
      {{0, 0, 0, 0}, 3, 0, false},
      {{7, 4, 40, 40}, 9, 15, true},  // past the bottom right it stops at the last dot
      {{-5, -5, -2, -2}, 0, 0, false},
  };
  for (const Case& c : cases) {
    gfx::RgbPicture wide = widened(narrow, 2 * 4);
    dot(wide, c.r, c.c + 8, 1) ^= 0x01;
    const CentreDifference d = compare_centre(narrow, wide, 2, 4, {c.box});
    EXPECT_EQ(d, (c.masked ? CentreDifference{0, 1} : CentreDifference{1, 0}))
        << "box " << c.box.x0 << "," << c.box.y0 << "-" << c.box.x1 << "," << c.box.y1 << " dot " << c.r << "," << c.c;
  }
  // Two boxes: a dot in either is masked, one outside both is not.
  gfx::RgbPicture wide = widened(narrow, 0);
  for (auto [r, c] : {std::pair{0, 0}, std::pair{9, 15}, std::pair{5, 8}}) dot(wide, r, c, 2) ^= 0x10;
  EXPECT_EQ(compare_centre(narrow, wide, 1, 0, {{0, 0, 0, 0}, {14, 8, 15, 9}}), (CentreDifference{1, 2}));
}

TEST(CompareCentre, DotsTheWidePictureLacksDiffer) {
  const gfx::RgbPicture narrow = test::random_picture(kWidth, kHeight, 3);
  gfx::RgbPicture wide = widened(narrow, 1);
  wide.height = kHeight - 1;
  wide.rgb.resize(size_t(wide.width * wide.height * 3));
  EXPECT_EQ(compare_centre(narrow, wide, 1, 1, {}), (CentreDifference{kWidth, 0}));
}

}  // namespace
}  // namespace kelvarn::app
