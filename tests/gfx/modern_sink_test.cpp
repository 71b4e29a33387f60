// The front-end screens' modern polygon list, the polygon clip at scale, the fallback counters' folding
// and the depth tolerance switch, on the CPU.
#include "gfx/modern_sink.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/kex1_lists.h"
#include "support/kex1_table.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Table;

// A flat polygon's corner as the list stores it: y negated, at depth 1, which together with a
// focal length of 1 leaves screen coordinates unchanged by the projection.
std::array<float, 4> corner(float x, float y) { return {x, -y, 1.0f, 0.0f}; }

// Command coordinates name pixels inclusively, so a rectangle from 10 to 13 covers four pixels and
// its right edge is 14; 20 to 22 likewise ends at 23. A shape that is not a rectangle gets half a
// pixel added to each coordinate instead.
TEST(ModernSink, ARectangleReachesItsOuterPixelEdgesAndAnyOtherShapeItsPixelCentres) {
  Kex1Table t;
  t.put(0, test::kex1_quad(4, {10, 20, 13, 20, 13, 22, 10, 22}, 0x8123));
  // Only the second corner's y differs from the first command, 21 for 20, which is enough to stop
  // it being a rectangle: its corner (13, 21) becomes (13.5, 21.5).
  t.put(32, test::kex1_quad(4, {10, 20, 13, 21, 13, 22, 10, 22}, 0x8124));
  t.put(64, test::kex1_end());
  const auto polys = modern_kex1_polygons(t.vram, {}, kKex1CommandLimit);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].corner[0], corner(10, 20));
  EXPECT_EQ(polys[0].corner[1], corner(14, 20));
  EXPECT_EQ(polys[0].corner[2], corner(14, 23));
  EXPECT_EQ(polys[0].corner[3], corner(10, 23));
  EXPECT_EQ(polys[0].seen, kSeenPlaced | kSeenFlat);
  EXPECT_EQ(polys[0].kind, 1);
  EXPECT_EQ(polys[0].colr, 0x8123u);
  EXPECT_EQ(polys[0].focal, 1.0f);
  EXPECT_EQ(polys[1].corner[1], corner(13.5f, 21.5f));
  EXPECT_EQ(polys[1].seen, kSeenPlaced | kSeenFlat | kSeenPixelCentres);
  EXPECT_EQ(polys[1].order, 1u);
}

// The line runs mostly along x, so it grows along x and is thick along y. Between pixel centres
// (10.5, 5.5) and (20.5, 8.5) it is lengthened to x 10 and 21, then widened by half a pixel up and
// down, giving y 5 to 6 at one end and 8 to 9 at the other.
TEST(ModernSink, ALineIsOnePixelWideAndExtendsHalfAPixelBeyondItsEnds) {
  Kex1Table t;
  t.put(0, test::kex1_quad(6, {10, 5, 20, 8, 0, 0, 0, 0}, 0x801F));
  t.put(32, test::kex1_quad(5, {0, 0, 4, 0, 4, 4, 0, 4}, 0x801F));
  t.put(64, test::kex1_end());
  const auto polys = modern_kex1_polygons(t.vram, {}, kKex1CommandLimit);
  ASSERT_EQ(polys.size(), 5u);  // one segment of the line, four of the polyline
  EXPECT_EQ(polys[0].corner[0], corner(10, 5));
  EXPECT_EQ(polys[0].corner[1], corner(21, 8));
  EXPECT_EQ(polys[0].corner[2], corner(21, 9));
  EXPECT_EQ(polys[0].corner[3], corner(10, 6));
  EXPECT_EQ(polys[0].seen, kSeenPlaced | kSeenFlat);
}

// Clip commands add no polygon themselves but stay in force for the drawing commands after them,
// so both must come before the two quads. The system clip gives only its far corner; its near
// corner is 0, 0.
TEST(ModernSink, EmptySpritesDrawNothingAndInsideUserClippingNarrowsTheClip) {
  Kex1Table t;
  t.put(0, test::kex1_sprite(0, 0, 0, 8, 0x1000, 0));
  t.put(32, test::kex1_user_clip(5, 6, 100, 90));
  t.put(64, test::kex1_system_clip(300, 200));
  t.put(96, test::kex1_quad(4, {10, 10, 20, 10, 20, 20, 10, 20}, 1).mode(0x400));
  t.put(128, test::kex1_quad(4, {10, 10, 20, 10, 20, 20, 10, 20}, 1).mode(0x600));
  t.put(160, test::kex1_end());
  const auto polys = modern_kex1_polygons(t.vram, {}, kKex1CommandLimit);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].native_clip, (std::array<int32_t, 4>{5, 6, 100, 90}));
  EXPECT_EQ(polys[1].native_clip, (std::array<int32_t, 4>{0, 0, 300, 200}));  // outside mode: not narrowed
}

// A stored polygon's anchor is the address of the command it replaces. Several may share one
// anchor, and each placed copy takes its colour and flip from the command while its shape stays
// its own.
TEST(ModernSink, StoredPolygonsReplaceTheirCommandAndAMarkerDropsIt) {
  Kex1Table t;
  t.put(0, test::kex1_quad(2, {30, 40, 50, 40, 50, 60, 30, 60}, 0x10).flip(1));
  t.put(32, test::kex1_quad(4, {0, 0, 9, 0, 9, 9, 0, 9}, 0x20));
  t.put(64, test::kex1_quad(4, {0, 0, 9, 0, 9, 9, 0, 9}, 0x30));
  t.put(96, test::kex1_end());
  ModernPolygon derived;
  derived.corner[0] = {2, 3, 4, 0};
  derived.focal = 8;
  // NaN asks for the centre to be worked out so that the first corner projects onto the command's
  // first pixel centre. For x, 2 x 8 / 4 = 4 dots right of the centre must be 30.5, so cx is 26.5;
  // y points up, so cy is 40.5 + 6 = 46.5.
  derived.cx = NAN;
  derived.anchor = 0;
  ModernPolygon relative = derived;
  // A centre that is a number is an offset from the command's first corner: 30 + 5 = 35 and 40 - 6
  // = 34.
  relative.cx = 5;
  relative.cy = -6;
  ModernPolygon behind = derived;
  // A corner at depth 0 cannot be projected, so this copy is left out of the list.
  behind.corner[0][2] = 0;
  ModernPolygon marker;
  marker.kind = -1;
  marker.anchor = 32;
  const std::vector<ModernPolygon> stored = {derived, relative, behind, marker};
  const auto polys = modern_kex1_polygons(t.vram, stored, kKex1CommandLimit);
  ASSERT_EQ(polys.size(), 3u);  // two placed copies, the marked command gone, the last command flat
  EXPECT_FLOAT_EQ(polys[0].cx, 30.5f - 2 * 8 / 4.0f);
  EXPECT_FLOAT_EQ(polys[0].cy, 40.5f + 3 * 8 / 4.0f);
  EXPECT_FLOAT_EQ(polys[1].cx, 35.0f);
  EXPECT_FLOAT_EQ(polys[1].cy, 34.0f);
  EXPECT_EQ(polys[0].seen, kSeenPlaced);
  EXPECT_EQ(polys[0].kind, 0);
  EXPECT_EQ(polys[0].colr, 0x10u);
  EXPECT_EQ(polys[0].flip, 1u);
  EXPECT_EQ(polys[1].order, 1u);
  EXPECT_EQ(polys[2].colr, 0x30u);
}

// Clip bounds are inclusive, so the far edge is the last output pixel of its dot: at 4 pixels a
// dot, dot 10 spans 40 to 43, and 223 becomes 224 x 4 - 1 = 895.
TEST(ModernSink, AClipMapsToWholeOutputPixels) {
  ModernPolygon p;
  p.native_clip = {10, 0, 10, 223};
  scale_polygon_clip(p, scale_info(320, 224, 1280, 896, 1u << 30));
  EXPECT_EQ(p.clip, (std::array<int32_t, 4>{40, 0, 43, 895}));
}

// Fragments and slowly sorted pixels add up over pictures, while the two "most" fields keep a
// maximum. Only the second picture exceeds the 800 entries, so it alone returns true and asks for
// 1000 x 5 / 4 = 1250.
TEST(DepthCounters, FoldingCountsAPictureOverTheBufferAndAsksAQuarterMore) {
  DepthStats stats;
  uint64_t wanted = 0;
  EXPECT_FALSE(fold_depth_counters(stats, {700, 5, 1, 0}, 800, wanted));
  EXPECT_TRUE(fold_depth_counters(stats, {1000, 3, 2, 0}, 800, wanted));
  EXPECT_EQ(wanted, 1250u);
  EXPECT_EQ(stats.pictures, 2u);
  EXPECT_EQ(stats.fragments, 1700u);
  EXPECT_EQ(stats.most_in_picture, 1000u);
  EXPECT_EQ(stats.most_in_pixel, 5u);
  EXPECT_EQ(stats.slow_sorted_pixels, 3u);
  EXPECT_EQ(stats.pictures_over_buffer, 1u);
}

// The sums are 3 + 1 and 4 + 0. The 7 is the second scan's own 3 + 4, not the total of 8 over all
// scans.
TEST(DepthCounters, SliverScansAddUpAndKeepTheLargestSum) {
  SliverCounters c;
  fold_sliver_counts(c, 0, 0);
  fold_sliver_counts(c, 3, 4);
  fold_sliver_counts(c, 1, 0);
  EXPECT_EQ(c, (SliverCounters{3, 4, 4, 2, 7}));
}

// An unset value, text that is no number and an infinite one all fall back to a tolerance of 2.
TEST(DepthCounters, TheToleranceIsReadAsADecimalNumber) {
  const struct {
    const char* value;
    float tolerance;
  } cases[] = {{nullptr, 2.0f}, {"", 2.0f}, {"0.5", 0.5f}, {"3", 3.0f}, {"many", 2.0f}, {"inf", 2.0f}};
  for (const auto& c : cases) EXPECT_EQ(depth_tolerance(c.value), c.tolerance) << (c.value ? c.value : "unset");
}

}  // namespace
}  // namespace kelvarn::gfx
