// The fields every modern polygon build sets, whether or not a capture matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/hud_regions.h"
#include "gfx/modern_frame_start.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

// Edges scale by width / 352 and height / 224 and are truncated: at 320 x 240 the left edge is 96
// x 320 / 352 = 87.27, so 87. The lower region's bottom is the picture's last line instead, 239,
// where 223 scaled would truncate to 238.
TEST(HudRegionsTest, ScaledFromThe352By224PictureTruncating) {
  struct Case {
    int32_t width, height;
    HudRegion lower, upper;
  };
  const std::vector<Case> cases = {
      {352, 224, {96, 176, 170, 223, 0}, {96, 64, 170, 111, 0}},
      {320, 240, {87, 188, 154, 239, 0}, {87, 68, 154, 118, 0}},
      {704, 448, {192, 352, 340, 447, 0}, {192, 128, 340, 222, 0}},
  };
  for (const Case& c : cases) {
    const auto regions = hud_regions(c.width, c.height);
    EXPECT_EQ(regions[0], c.lower) << c.width << " x " << c.height;
    EXPECT_EQ(regions[1], c.upper) << c.width << " x " << c.height;
  }
}

TEST(ModernFrameStartTest, AFreshFrameWithPlanesCoversOnlyInARaceHud) {
  test::Kex2State k;
  for (int p = 0; p < 8; ++p) k.set("sprite.priority" + std::to_string(p), 6);
  k.set("nbg0.on", 1);
  k.set("nbg0.priority", 7);
  k.set("nbg0.bitmap", 1);
  const OrvanePicture picture = k.picture();

  // Leftovers from an earlier build, so that the checks below show start_modern_frame clearing
  // each of them.
  Captured3DFrame frame;
  frame.modern = true;
  frame.polygons.resize(2);
  frame.replaced = {0x40};
  frame.plane_covers = {{1, 2, 3, 4}};
  frame.hud_grid.assign(kHudGridCells, 1);
  start_modern_frame(picture, 352, 224, 58, 0, frame);
  // Taken after the first start, so the serials below count from that build.
  const int64_t first = frame.serial;
  EXPECT_EQ(frame.width, 352);
  EXPECT_EQ(frame.extra_columns, 58);
  EXPECT_EQ(frame.hud, 0);
  EXPECT_FALSE(frame.modern);
  EXPECT_TRUE(frame.polygons.empty());
  EXPECT_TRUE(frame.replaced.empty());
  EXPECT_TRUE(frame.hud_grid.empty());
  EXPECT_EQ(frame.planes_over_sprites, 1);
  EXPECT_EQ(frame.plane_covers, (std::vector<PlaneCover>{{0, 0, 351, 223}}));
  EXPECT_EQ(frame.hud_regions, (std::vector<HudRegion>{{96, 176, 170, 223, 0}, {96, 64, 170, 111, 0}}));

  // With a hud of 1 or 2 the plane mask is still set but no covers are listed, and the cover left
  // by the first start must go. The values double as the number of builds since the first, hence
  // first + hud.
  for (int32_t hud : {1, 2}) {
    start_modern_frame(picture, 320, 240, 54, hud, frame);
    EXPECT_EQ(frame.serial, first + hud) << "one serial a build";
    EXPECT_EQ(frame.hud, hud);
    EXPECT_EQ(frame.planes_over_sprites, 1) << "hud " << hud;
    EXPECT_TRUE(frame.plane_covers.empty()) << "hud " << hud;
    EXPECT_EQ(frame.hud_regions, (std::vector<HudRegion>{{87, 188, 154, 239, 0}, {87, 68, 154, 118, 0}}));
  }
}

}  // namespace
}  // namespace kelvarn::gfx
