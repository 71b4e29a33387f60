#include "gfx/scale_info.h"

#include <gtest/gtest.h>

namespace kelvarn::gfx {
namespace {

TEST(ScaleInfo, FrameBufferMagnifiedWithThePictureAndBudgetByArea) {
  struct Case { int32_t nw, nh, ow, oh; int32_t fb_width, x_limit, y_limit; uint64_t budget; };
  for (const Case c : {
           // 4 x: 512 columns become 2048, 256 lines 1024, the budget four times four.
           Case{320, 224, 1280, 896, 512, 2047, 1023, 16 * 0x400000ull},
           // Uneven ratios round the buffer up: ceil(512 x 1000 / 320) = 1600, ceil(256 x 700 / 224) = 800.
           Case{320, 224, 1000, 700, 512, 1599, 799, uint64_t(1000.0 * 700 / (320 * 224) * 0x400000)},
           // A native width above 512 is the buffer's width; smaller outputs keep the native budget.
           Case{704, 256, 352, 128, 704, 351, 127, 0x400000ull},
           Case{320, 224, 320, 224, 512, 511, 255, 0x400000ull},
       }) {
    const ScaleInfo s = scale_info(c.nw, c.nh, c.ow, c.oh, ~0ull);
    EXPECT_EQ(s.native_width, c.nw);
    EXPECT_EQ(s.output_height, c.oh);
    EXPECT_EQ(s.framebuffer_width, c.fb_width) << c.ow;
    EXPECT_EQ(s.x_limit, c.x_limit) << c.ow;
    EXPECT_EQ(s.y_limit, c.y_limit) << c.oh;
    EXPECT_EQ(s.chunk_budget, c.budget) << c.ow;
  }
}

TEST(ScaleInfo, ChunkBudgetIsCapped) {
  // 8 x of 320 x 224 would ask for 64 x 0x400000 chunks; the cap keeps the chunk buffer in range.
  EXPECT_EQ(scale_info(320, 224, 2560, 1792, 0x1000000).chunk_budget, 0x1000000u);
}

}  // namespace
}  // namespace kelvarn::gfx
