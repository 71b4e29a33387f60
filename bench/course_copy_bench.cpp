// The host's course copy of one view, against a memcpy of the HostPolygon bytes it makes (same run):
// a synthetic course of 128 blocks with about 15,000 polygons on screen, no skip lists and the fades
// off (held to 8), and the same course wholly behind the camera, one centre transform a block (held
// to 0.05 of the same memcpy).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "game/port_registry.h"
#include "gfx/far/course_copy.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "support/drawing_data.h"
#include "support/guest_image.h"

namespace {

namespace gfx = kelvarn::gfx;
namespace test = kelvarn::test;
using kelvarn::orv::Machine;

constexpr uint32_t kCourseTable = 0x06048000, kModels = 0x00200000, kModelStride = 0x900;
constexpr uint32_t kBlocks = 128, kColumns = 10, kRows = 14;  // vertices of a block's grid
constexpr double kScale = 32;                                  // model units to a unit at shift 11
constexpr int32_t kUnit = 0x10000;

// Block k: a 10 x 10-unit grid of 9 x 13 quads facing the eye 200 units ahead, the blocks laid in
// 16 columns and 8 rows over the screen.
void write_block(uint32_t k) {
  const double cx = (double(k % 16) - 7.5) * 11, cy = (double(k / 16) - 3.5) * 10;
  test::ModelData model;
  for (uint32_t r = 0; r < kRows; ++r)
    for (uint32_t c = 0; c < kColumns; ++c)
      model.vertices.push_back({int16_t((cx - 5 + 10.0 * c / (kColumns - 1)) * kScale),
                                int16_t((cy - 5 + 10.0 * r / (kRows - 1)) * kScale), int16_t(200 * kScale)});
  for (uint32_t r = 0; r + 1 < kRows; ++r)
    for (uint32_t c = 0; c + 1 < kColumns; ++c) {
      const auto at = [](uint32_t row, uint32_t column) { return int16_t(16 * (row * kColumns + column)); };
      model.polygons.push_back({0x0000, uint16_t(k), {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)}});
    }
  test::write_model(kModels + kModelStride * k, model);
}

void set_up_course() {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  kelvarn::game::register_port_handlers(m);
  test::plant_drawing_data();
  for (uint32_t k = 0; k < kBlocks; ++k) {
    write_block(k);
    m.write32(kCourseTable + 4 * k, kModels + kModelStride * k);
  }
  setenv("KELVARN_FADE_OFF", "1", 1);
  gfx::reset_environment_switches_for_tests();
  gfx::reset_host_draw_state_for_tests();
  gfx::set_host_drawing(true, true, 16.0 / 9.0);
  gfx::HostView& v = gfx::host_draw_state().views[0];
  v.valid = 1;
  v.matrix = {kUnit, 0, 0, 0, 0, kUnit, 0, 0, 0, 0, kUnit, 0};
  v.area = test::kMasterArea;
  v.near_distance = kUnit;
  v.focal = test::kFocalTemplate;
  v.half_width = test::kHalfWidth;
  v.half_height = test::kHalfHeight;
  gfx::host_course_copy();
}

// Seconds per draw of view 0, leaving the last draw's polygons in the list.
double draw_seconds() {
  auto& list = gfx::host_draw_state().polygons;
  return kelvarn::bench::seconds_each(5, [&] {
    list.clear();
    gfx::host_draw_state().order = 0;
    gfx::draw_course_view(0);
    benchmark::ClobberMemory();
  });
}

double copy_seconds(const std::vector<gfx::HostPolygon>& from, std::vector<gfx::HostPolygon>& to) {
  return kelvarn::bench::seconds_each(20, [&] {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(gfx::HostPolygon));
    benchmark::ClobberMemory();
  });
}

void BM_CourseViewRatio(benchmark::State& state) {
  set_up_course();
  const bool behind = state.range(0) != 0;
  std::vector<gfx::HostPolygon> on_screen, to;
  double draw = 0, copy = 0;
  for (auto _ : state) {
    gfx::HostView& v = gfx::host_draw_state().views[0];
    v.matrix[11] = 0;
    draw_seconds();
    on_screen = gfx::host_draw_state().polygons;
    to.resize(on_screen.size());
    v.matrix[11] = behind ? -1000 * kUnit : 0;
    draw += draw_seconds();
    copy += copy_seconds(on_screen, to);
  }
  if (on_screen.size() < 14000) state.SkipWithError("the course has too few polygons on screen");
  if (behind && !gfx::host_draw_state().polygons.empty()) state.SkipWithError("a block behind was drawn");
  state.counters["polygons"] = double(on_screen.size());
  state.counters["course_view_us"] = draw / double(state.iterations()) * 1e6;
  state.counters["course_view_ratio"] = draw / copy;
  unsetenv("KELVARN_FADE_OFF");
  gfx::reset_environment_switches_for_tests();
  gfx::reset_host_draw_state_for_tests();
}
BENCHMARK(BM_CourseViewRatio)->ArgName("behind")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
