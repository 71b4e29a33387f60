// The close of a game frame of host drawing without full draw distance, against a memcpy of the
// frame's HostPolygon bytes (same run): a frame of 10,000 host polygons, whose hand-over exchanges
// the lists' storage (held to 0.1 of the memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "gfx/capture_records.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_finish.h"
#include "machine/machine.h"

namespace {

namespace gfx = kelvarn::gfx;

constexpr size_t kPolygons = 10'000;

void BM_HostFinishRatio(benchmark::State& state) {
  kelvarn::orv::Machine::reset_for_tests();
  gfx::reset_host_draw_state_for_tests();
  gfx::set_host_drawing(true, false, 16.0 / 9.0);
  gfx::HostDrawState& host = gfx::host_draw_state();
  host.polygons.assign(kPolygons, gfx::HostPolygon{});
  gfx::FrameCapture frame;
  std::vector<gfx::HostPolygon> from(kPolygons), to(kPolygons);
  double finish = 0, copy = 0;
  for (auto _ : state) {
    finish += kelvarn::bench::seconds_each(200, [&] {
      gfx::finish_host_field(frame, 0);
      frame.host_polygons.swap(host.polygons);  // the next frame's polygons, without a copy
      benchmark::ClobberMemory();
    });
    copy += kelvarn::bench::seconds_each(20, [&] {
      std::memcpy(to.data(), from.data(), kPolygons * sizeof(gfx::HostPolygon));
      benchmark::ClobberMemory();
    });
  }
  if (host.polygons.size() != kPolygons) state.SkipWithError("the frame's polygons were not handed over whole");
  state.counters["finish_us"] = finish / double(state.iterations()) * 1e6;
  state.counters["finish_ratio"] = finish / copy;
  gfx::reset_host_draw_state_for_tests();
}
BENCHMARK(BM_HostFinishRatio)->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace
