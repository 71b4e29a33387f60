// The modern polygon record's byte layout and the frame's copy and move.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <tuple>
#include <utility>

#include "gfx/captured_frame.h"

namespace kelvarn::gfx {
namespace {

// The polygon's bytes as the GPU buffer receives them.
std::array<uint8_t, sizeof(ModernPolygon)> bytes_of(const ModernPolygon& p) {
  std::array<uint8_t, sizeof(ModernPolygon)> out;
  // The raw bytes are copied, so a NaN keeps its bit pattern and can be compared like any other
  // value.
  std::memcpy(out.data(), &p, sizeof p);
  return out;
}

float float_at(const ModernPolygon& p, size_t offset) {
  float v;
  // Copying into a float avoids reading the record through a pointer of another type, which the
  // language's aliasing rules restrict.
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, sizeof v);
  return v;
}

TEST(ModernPolygonTest, FreshRecordIsAllZeroBytes) {
  for (uint8_t b : bytes_of(ModernPolygon{})) ASSERT_EQ(b, 0);
}

TEST(ModernPolygonTest, FourthCornerValuesAndWordsLandAtTheirOffsets) {
  ModernPolygon p;
  p.half_y() = 120.0f;
  p.part() = 1.0f;
  p.solid() = 2.0f;
  p.fade() = 0.5f;
  p.kind = -1;
  p.anchor = 0x00012340;
  // Each corner takes 16 bytes and these values are its fourth float, so corner k has its value at
  // 16 * k + 12: 12, 28, 44 and 60.
  EXPECT_EQ(float_at(p, 12), 120.0f);
  EXPECT_EQ(float_at(p, 28), 1.0f);
  EXPECT_EQ(float_at(p, 44), 2.0f);
  EXPECT_EQ(float_at(p, 60), 0.5f);
  const auto b = bytes_of(p);
  // The kind follows the four corners at byte 64, and -1 in two's complement sets all 32 bits.
  EXPECT_EQ((std::array<uint8_t, 4>{b[64], b[65], b[66], b[67]}), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
  // Little-endian words: the low byte first.
  EXPECT_EQ((std::array<uint8_t, 4>{b[152], b[153], b[154], b[155]}), (std::array<uint8_t, 4>{0x40, 0x23, 0x01, 0x00}));
}

// A frame with every field away from its fresh value.
Captured3DFrame filled_frame() {
  Captured3DFrame f;
  f.width = 704;
  f.extra_columns = 48;
  f.hud = 2;
  f.modern = true;
  // The polygons differ in corner x, anchor and first gouraud word, so a copy that changed their
  // order or repeated one would show. The anchors are 0x40, 0x80 and 0xC0.
  for (uint32_t i = 0; i < 3; ++i) {
    ModernPolygon p;
    p.corner[0] = {float(i), -1.5f, 200.0f, 112.0f};
    p.kind = 1;
    p.anchor = 0x40 * (i + 1);
    // A NaN is unequal even to itself, so comparing this field with == would reject a correct
    // copy.
    p.cx = std::nanf("");
    p.gouraud = {i, 0x7FFF, 0x1234, 0};
    f.polygons.push_back(p);
  }
  f.renderer_count = 7;
  f.serial = 99;
  f.replaced = {0x40, 0x60};
  f.insert_before = {WideCommand{0x40, {1, 2, 3}, 1, {1, 2, 3, 4}}};
  f.insert_after = {WideCommand{0x60, {4}, 0, {}}};
  f.reclipped = {0x80};
  f.replacing = {WideCommand{0x80, {5}, 1, {5, 6, 7, 8}}};
  f.hidden_boxes = {ScreenBox{1, 2, 3, 4}};
  f.planes_over_sprites = 5;
  f.plane_covers = {PlaneCover{8, 8, 15, 15}};
  f.hud_regions = {HudRegion{0, 0, 63, 31, 2}};
  f.hud_grid.assign(kHudGridCells, kHudGridEmpty);
  f.anchor_counts = {1, 2, 3, 4};
  return f;
}

// Every field but the polygons.
auto other_fields(const Captured3DFrame& f) {
  // The tuple holds references, so the frame must outlive it. A field added to the frame must be
  // added here and given a changed value in filled_frame, or the copy and move tests won't notice
  // when it is lost.
  return std::tie(f.width, f.extra_columns, f.hud, f.modern, f.renderer_count, f.serial, f.replaced, f.insert_before,
                  f.insert_after, f.reclipped, f.replacing, f.hidden_boxes, f.planes_over_sprites, f.plane_covers,
                  f.hud_regions, f.hud_grid, f.anchor_counts);
}

// Compares every field; polygons byte for byte, so that NaN centres compare too.
void expect_same_frame(const Captured3DFrame& a, const Captured3DFrame& b) {
  EXPECT_TRUE(other_fields(a) == other_fields(b));
  // The loop indexes both lists by the size of the first, so unequal sizes must stop here. The
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(a.polygons.size(), b.polygons.size());
  for (size_t i = 0; i < a.polygons.size(); ++i) EXPECT_EQ(bytes_of(a.polygons[i]), bytes_of(b.polygons[i])) << i;
}

TEST(CapturedFrameTest, FreshFrameCopyHoldsOnlyTheWidth) {
  // The fresh width is 320, the one number here that isn't zero, so a copy that skipped it would
  // be caught.
  const Captured3DFrame copy = copy_captured_frame(Captured3DFrame{});
  EXPECT_EQ(copy.width, 320);
  EXPECT_EQ(copy.extra_columns, 0);
  EXPECT_EQ(copy.hud, 0);
  EXPECT_FALSE(copy.modern);
  EXPECT_TRUE(copy.polygons.empty() && copy.replaced.empty() && copy.insert_before.empty() &&
              copy.insert_after.empty() && copy.reclipped.empty() && copy.replacing.empty() &&
              copy.hidden_boxes.empty() && copy.plane_covers.empty() && copy.hud_regions.empty() &&
              copy.hud_grid.empty());
  EXPECT_EQ(copy.renderer_count, 0);
  EXPECT_EQ(copy.serial, 0);
  EXPECT_EQ(copy.planes_over_sprites, 0);
  EXPECT_EQ(copy.anchor_counts, (std::array<int32_t, 4>{}));
}

TEST(CapturedFrameTest, CopyKeepsEveryFieldAndThePolygonOrder) {
  const Captured3DFrame source = filled_frame();
  Captured3DFrame copy = copy_captured_frame(source);
  expect_same_frame(copy, source);
  // The copy owns its lists: filling the renderer fields leaves the source alone.
  copy.hud_grid[0] = 3;
  // The grid and the polygons are separate lists, so each is changed in the copy and then checked
  // in the source.
  copy.polygons[0].seen = 1;
  EXPECT_EQ(source.hud_grid[0], kHudGridEmpty);
  EXPECT_EQ(source.polygons[0].seen, 0u);
}

TEST(CapturedFrameTest, MoveAssignmentReplacesEveryField) {
  Captured3DFrame target = filled_frame();
  // Assigning a fresh frame over a filled one shows that old values are cleared. The second move
  // alone would miss a field left untouched, since the target would already hold the same value.
  target = Captured3DFrame{};
  expect_same_frame(target, Captured3DFrame{});

  Captured3DFrame source = filled_frame();
  target = std::move(source);
  // The source has been moved from and its lists can't be relied on, so the comparison uses a
  // newly built frame with the same values.
  expect_same_frame(target, filled_frame());
}

}  // namespace
}  // namespace kelvarn::gfx
