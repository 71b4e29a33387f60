/*
 * Checks the arithmetic that takes a picture from the display mode to its place in a window, and
 * the writing of a picture to a PPM file. The size helpers are plain functions of their arguments,
 * so each case stands alone, with centred rectangles given as left, top, width and height.
 * Degenerate sizes are part of the contract: they give an empty rectangle, the unscaled picture or
 * a refused write. The file cases work in a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gfx/renderer.h"
#include "support/temp_dir.h"

namespace kelvarn::gfx {
namespace {

// The low two bits pick the width and bits 4 and 5 the height, where both 2 and 3 mean 256 lines.
// The top bits do not matter, as 0xC0 shows.
TEST(DisplaySize, FromTheTvModeByte) {
  struct Case { uint8_t mode; int32_t w, h; };
  for (const Case c : {Case{0x33, 704, 256}, Case{0x20, 320, 256}, Case{0x11, 352, 240}, Case{0x02, 640, 224},
                       Case{0xC0, 320, 224}}) {
    const uint8_t regs[2] = {0xFF, c.mode};
    EXPECT_EQ(display_size(regs), std::make_pair(c.w, c.h)) << int(c.mode);
  }
}

TEST(FitAspect, CentresTheLargestRectangleOrFills) {
  // 1080 x 4 / 3 = 1440 wide, leaving 480 dots, half on each side. An aspect of 0, as in the next
  // case, fills the area.
  EXPECT_EQ(fit_aspect({1920, 1080, 4.0 / 3.0}), (ViewRect{240, 0, 1440, 1080}));
  EXPECT_EQ(fit_aspect({1000, 1000, 0}), (ViewRect{0, 0, 1000, 1000}));
  EXPECT_EQ(fit_aspect({800, 1000, 2.0}), (ViewRect{0, 300, 800, 400}));  // a tall area gets bars above and below
  EXPECT_EQ(fit_aspect({0, 600, 2.0}), (ViewRect{0, 0, 0, 600}));
}

TEST(FitIntegerScale, LargestWholeMultipleCentred) {
  // 1920 / 320 = 6 but 1080 / 224 = 4.8, so the height limits the scale to 4.
  EXPECT_EQ(fit_integer_scale(1920, 1080, 320, 224), (ViewRect{320, 92, 1280, 896}));
  // Smaller than the picture: aspect-fitted instead.
  EXPECT_EQ(fit_integer_scale(160, 224, 320, 224), fit_aspect({160, 224, 320.0 / 224.0}));
  EXPECT_EQ(fit_integer_scale(1920, 1080, 0, 224), ViewRect{});
  EXPECT_EQ(fit_integer_scale(-5, 1080, 320, 224), ViewRect{});
}

TEST(ScaledPictureSize, ScalesCapsAndClamps) {
  const WindowArea small{200, 100, 4.0 / 3.0};
  struct Case { int32_t scale; int32_t w, h; };
  // Scale 12 is capped at 2560 x 1792, eight times this picture. Scale -1 fits the window, here
  // smaller than the picture, so it stays at once.
  for (const Case c : {Case{12, 2560, 1792}, Case{3, 960, 672}, Case{0, 320, 224}, Case{-2, 320, 224},
                       Case{-1, 320, 224}}) {
    EXPECT_EQ(scaled_picture_size(c.scale, 320, 224, small), std::make_pair(c.w, c.h)) << c.scale;
  }
  // The window at its aspect, rounded to the nearest dot.
  EXPECT_EQ(scaled_picture_size(-1, 320, 224, {1921, 1080, 4.0 / 3.0}), std::make_pair(1440, 1080));
  EXPECT_EQ(scaled_picture_size(-1, 320, 224, {5000, 4000, 0}), std::make_pair(2560, 1792));
}

TEST(WritePpm, HeaderThenPixels) {
  test::TempDir dir;
  const RgbPicture picture{2, 1, {1, 2, 3, 4, 5, 6}};
  ASSERT_TRUE(write_ppm((dir / "a.ppm").string(), picture));
  std::FILE* f = std::fopen((dir / "a.ppm").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char bytes[32] = {};
  const size_t n = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // 11 bytes of header and 2 x 1 x 3 of pixels; the larger buffer would reveal extra bytes.
  ASSERT_EQ(n, 17u);
  EXPECT_EQ(std::string(bytes, 11), "P6\n2 1\n255\n");
  EXPECT_EQ(std::vector<uint8_t>(bytes + 11, bytes + 17), picture.rgb);
}

TEST(WritePpm, RefusesMissingFolderAndMismatchedBytes) {
  test::TempDir dir;
  EXPECT_FALSE(write_ppm((dir / "none" / "a.ppm").string(), {2, 1, {1, 2, 3, 4, 5, 6}}));
  // Two pixels need 6 bytes. The mismatch is found before the file is created, so none is left
  // behind.
  EXPECT_FALSE(write_ppm((dir / "b.ppm").string(), {2, 1, {1, 2, 3, 4, 5}}));
  EXPECT_FALSE(write_ppm((dir / "c.ppm").string(), {0, 1, {}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.ppm"));
}

}  // namespace
}  // namespace kelvarn::gfx
