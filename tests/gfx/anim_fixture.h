#pragma once
// Host drawing of animated scenery: the drawing's game data, the capture on, an identity view
// matrix on the master's stack and small upright quads facing the eye as the nodes' models.
#include <set>
#include <vector>

#include "game/geometry_records.h"
#include "gfx/capture_draw_fixture.h"
#include "gfx/host_counters.h"
#include "gfx/host_environment.h"
#include "gfx/host_maths.h"
#include "support/guest_image.h"

namespace kelvarn::gfx {

class AnimDrawTest : public CaptureDrawTest {
 protected:
  static constexpr uint32_t kView = game::kMasterMatrixStack, kCopy = kView + 48;
  static constexpr int32_t kUnit = 0x10000;
  static constexpr int32_t fx(double v) { return int32_t(v * kUnit); }

  void SetUp() override {
    CaptureDrawTest::SetUp();
    test::plant_sine_table();
    write_matrix(kView, kIdentityRows);
    set_capture(true);
  }
  void TearDown() override {
    for (const char* name : {"KELVARN_ANIM_DEBUG", "KELVARN_CAR_EDGE", "KELVARN_HOST_DEBUG", "KELVARN_FADE_OFF"})
      unsetenv(name);
    reset_environment_switches_for_tests();
    CaptureDrawTest::TearDown();
  }

  // An upright quad facing the eye, half a side of h model units, with one polygon (or n side by side).
  void quad(uint32_t at, int16_t h = 1024, int n = 1) {
    std::vector<std::array<int16_t, 3>> vertices;
    std::vector<test::PolygonData> polygons;
    for (int k = 0; k < n; ++k) {
      const int16_t x = int16_t(3 * h * k), l = int16_t(-h);
      vertices.insert(vertices.end(), {{int16_t(x + l), l, 0}, {int16_t(x + h), l, 0}, {int16_t(x + h), h, 0},
                                       {int16_t(x + l), h, 0}});
      const int16_t b = int16_t(64 * k);
      polygons.push_back({0x0010, uint16_t(k), {b, int16_t(b + 16), int16_t(b + 32), int16_t(b + 48)}});
    }
    test::write_model(at, {.vertices = vertices, .polygons = polygons});
  }
  // A camera-space matrix: no turn, at (x, y, z) units.
  static HostMatrix at(double x, double y, double z) {
    return {kUnit, 0, 0, fx(x), 0, kUnit, 0, fx(y), 0, 0, kUnit, fx(z)};
  }
  void place_copy(double x, double y, double z) {
    write_matrix(kCopy, {{{kUnit, 0, 0, fx(x)}, {0, kUnit, 0, fx(y)}, {0, 0, kUnit, fx(z)}}});
  }
  static std::vector<HostPolygon>& host_list() { return host_draw_state().polygons; }
  static std::set<uint32_t> models_of(const std::vector<HostPolygon>& list) {
    std::set<uint32_t> out;
    for (const HostPolygon& p : list) out.insert(p.model);
    return out;
  }
  static uint64_t& counter(size_t at) { return host_draw_counters().at[at]; }
};

}  // namespace kelvarn::gfx
