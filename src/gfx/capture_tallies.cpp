/*
 * Sets the game's culling decisions beside a float reading of the captured vertices and counts how
 * the two compare. Both tallies find a polygon's corners through its work record, look them up in
 * the vertex store and add to one shared counter array, at a group's base plus the polygon's
 * class. The class comes from the capture's current model, so a call belongs while that model is
 * being drawn.
 */
#include "gfx/capture_tallies.h"

#include <array>
#include <cmath>

#include "game/geometry_records.h"
#include "gfx/capture_state.h"
#include "gfx/facing_test.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

using game::GeometryArea;
using game::PolygonWork;

constexpr uint32_t kSignTest = 0x06018DAA;  // the facing test's patched sign test word
// Counters by polygon class (course blocks, point lists, car parts, other 3D).
constexpr size_t kFacingTests = 45, kGameCulled = 49, kFloatKeeps = 53, kFloatCulls = 57, kFlat = 61,
                 kBehind = 65, kCourseAreas = 69, kOtherAreas = 73, kNearAllBehind = 77, kNearSomeBehind = 81;
constexpr double kTo4k = 2160.0 / 224;  // a picture's dot scaled to a 3840 x 2160 picture

// The capture's model class, other 3D for a plain model outside a model list.
size_t polygon_class() {
  const int c = capture_model_class();
  return c == 0 && !host_draw_state().note.active ? 3 : size_t(c);
}

uint32_t corner_vertex(uint32_t work, uint32_t k) {
  return orv::Machine::instance().read32(work + PolygonWork::vertex(k));
}

}  // namespace

void tally_facing(uint32_t work, uint32_t culled) {
  if (!capture_enabled() || !step1_enabled()) return;
  orv::Machine& m = orv::Machine::instance();
  auto& at = host_draw_counters().at;
  const size_t c = polygon_class();
  CaptureVertex v[3];
  for (uint32_t k = 0; k < 3; ++k) v[k] = find_capture_vertex(corner_vertex(work, k));
  // A corner with no stored vertex reads as zeros and ends here too, so kFacingTests counts only
  // polygons with three positive depths.
  if (v[0].z <= 0 || v[1].z <= 0 || v[2].z <= 0) {
    ++at[kBehind + c];
    return;
  }
  const double f = int16_t(m.read16(m.read32(work + game::kWorkArea) + GeometryArea::kFocal));
  std::array<std::array<double, 3>, 3> corners;
  for (int k = 0; k < 3; ++k) corners[k] = {v[k].x, v[k].y, v[k].z};
  const double cross = float_facing_cross(corners, f);
  const bool float_culls = faces_away(cross, uint16_t(m.read16(kSignTest)));
  ++at[kFacingTests + c];
  if (!culled) {
    // Float culls are counted whichever way the game decided; kFloatKeeps below counts only
    // polygons the game dropped.
    if (float_culls) ++at[kFloatCulls + c];
    return;
  }
  ++at[kGameCulled + c];
  int64_t x[3], y[3];
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t point = m.read32(corner_vertex(work, k) + game::ScreenVertex::kPoint);
    x[k] = int16_t(point >> 16), y[k] = int16_t(point);
  }
  // Equal products mean the three whole-dot points lie on one line: (0,0), (1,1), (2,2) give 1 on
  // both sides.
  if ((y[0] - y[1]) * (x[1] - x[2]) == (y[2] - y[1]) * (x[1] - x[0])) ++at[kFlat + c];
  if (float_culls) {
    ++at[kFloatCulls + c];
    return;
  }
  ++at[kFloatKeeps + c];
  if (c != 0 && c != 3) return;
  // Half the cross is the triangle's area, scaled by about 93: a cross of 1 gives 46.5 dots,
  // bucket 2.
  const double dots = std::fabs(cross) / 2 * kTo4k * kTo4k;
  const size_t bucket = dots < 1 ? 0 : dots < 10 ? 1 : dots < 100 ? 2 : 3;
  ++at[(c == 0 ? kCourseAreas : kOtherAreas) + bucket];
  if (c == 3) ++host_draw_state().model_float_keeps[capture_model_address()];
}

void tally_near_cull(uint32_t work) {
  if (!capture_enabled() || !step1_enabled()) return;
  orv::Machine& m = orv::Machine::instance();
  const uint32_t area = m.read32(work + game::kWorkArea);
  const float near = float(int32_t(m.read32(area + GeometryArea::kNear)));
  const uint32_t corners = m.read16(area + GeometryArea::kAttribute) & 1 ? 3 : 4;
  uint32_t behind = 0;
  // A corner without a stored vertex has z 0, so it counts as behind for a positive near distance.
  for (uint32_t k = 0; k < corners; ++k) behind += find_capture_vertex(corner_vertex(work, k)).z < near;
  if (behind == corners) ++host_draw_counters().at[kNearAllBehind + polygon_class()];
  else if (behind > 0) ++host_draw_counters().at[kNearSomeBehind + polygon_class()];
}

}  // namespace kelvarn::gfx
