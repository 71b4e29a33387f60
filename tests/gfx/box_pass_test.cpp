// The box pass off screen on lavapipe against the CPU reference: enlarging, shrinking, the footprint narrowed to
// 9 texels, rectangles off the pixel grid, and the refusals.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/lavapipe_fixture.h"
#include "support/box_reference.h"
#include "support/random_picture.h"

namespace kelvarn::gfx {
namespace {

using test::random_picture;

using BoxPass = LavapipeRenderer;

TEST_F(BoxPass, WithinOnePerChannelOfTheReference) {
  struct Case { const char* what; int32_t in_w, in_h, out_w, out_h; ViewRect view; };
  for (const Case& c : {
           Case{"320 x 224 enlarged into the 4:3 rectangle of 1920 x 1080", 320, 224, 1920, 1080, {240, 0, 1440, 1080}},
           Case{"1600 x 1120 shrunk into 1440 x 1080", 1600, 1120, 1920, 1080, {240, 0, 1440, 1080}},
           Case{"footprints wider than 9 texels narrowed", 1000, 300, 60, 40, {5, 2, 50, 30}},
           Case{"a rectangle off the pixel grid", 352, 240, 720, 520, {10.5f, 3.25f, 700.3f, 500.7f}},
       }) {
    const RgbPicture in = random_picture(c.in_w, c.in_h, uint32_t(c.in_w + c.out_w));
    RgbPicture gpu;
    std::string error;
    ASSERT_TRUE(renderer->box_test(in, c.out_w, c.out_h, c.view, gpu, error)) << error;
    const RgbPicture cpu = test::reference_box(in, c.out_w, c.out_h, c.view);
    // The loop below indexes both pictures by the reference's size, so a shorter GPU result has to
    // stop the test here.
    ASSERT_EQ(gpu.rgb.size(), cpu.rgb.size()) << c.what;
    for (size_t i = 0; i < cpu.rgb.size(); ++i) {
      // The index counts bytes, three to a pixel: with an output 60 wide, i = 185 is pixel 61,
      // reported as (1, 1) channel 2.
      ASSERT_LE(std::abs(int(gpu.rgb[i]) - int(cpu.rgb[i])), 1)
          << c.what << ": pixel (" << (i / 3) % size_t(c.out_w) << ", " << (i / 3) / size_t(c.out_w) << ") channel "
          << i % 3;
    }
  }
}

TEST_F(BoxPass, OutsideTheRectangleIsBlackAndAUniformPictureStaysUniformInside) {
  RgbPicture in{64, 48, std::vector<uint8_t>(64 * 48 * 3, 200)};
  RgbPicture out;
  std::string error;
  ASSERT_TRUE(renderer->box_test(in, 100, 80, {10, 10, 80, 60}, out, error)) << error;
  // Reads the first channel only; the stride of 100 must match the output width passed to
  // box_test.
  auto at = [&](int32_t x, int32_t y) { return out.rgb[(size_t(y) * 100 + size_t(x)) * 3]; };
  // The rectangle covers x 10 to 89 and y 10 to 69, so this point lies left of it and the next one
  // below it.
  EXPECT_EQ(at(5, 40), 0);
  EXPECT_EQ(at(50, 75), 0);
  // The samples start on the rectangle's first row and column, so a black border bleeding inward
  // there would show.
  for (int32_t y = 10; y < 70; y += 7) {
    for (int32_t x = 10; x < 90; x += 9) EXPECT_NEAR(at(x, y), 200, 1) << x << ", " << y;
  }
}

TEST_F(BoxPass, RefusesBadSizesAndShortPictures) {
  const RgbPicture good{4, 4, std::vector<uint8_t>(48)};
  RgbPicture out;
  struct Case { RgbPicture in; int32_t w, h; const char* error; };
  for (const Case& c : {
           Case{good, 0, 10, "box_test: size 0x10 is not valid"},
           Case{good, 10, 16385, "box_test: size 10x16385 is not valid"},
           Case{{4, 4, std::vector<uint8_t>(47)}, 10, 10, "box_test: the picture is not 4x4 RGB"},
           Case{{0, 0, {}}, 10, 10, "box_test: the picture is not 0x0 RGB"},
           Case{{16385, 1, std::vector<uint8_t>(16385 * 3)}, 10, 10, "box_test: the picture is not 16385x1 RGB"},
       }) {
    // Fresh for each case, so a message left by the previous one cannot satisfy the comparison.
    std::string error;
    EXPECT_FALSE(renderer->box_test(c.in, c.w, c.h, {0, 0, 10, 10}, out, error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace kelvarn::gfx
