// The close of a game frame of host drawing without full draw distance, against a memcpy of the
// frame's HostPolygon bytes (same run): a frame of 10,000 host polygons, whose hand-over exchanges
// the lists' storage, and 500 animated-node states of every kind, each touched in the frame so
// that the upkeep steps it (held to 0.1 of the memcpy).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "gfx/anim_state.h"
#include "gfx/capture_records.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_finish.h"
#include "machine/machine.h"

namespace {

namespace gfx = kelvarn::gfx;

constexpr size_t kPolygons = 10'000;
constexpr uint32_t kStates = 500, kFirstNode = 0x060E4000, kNodeSize = 64;
constexpr int64_t kStamp = 1;  // held at every close: each one finds every state touched in its frame

void BM_HostFinishRatio(benchmark::State& state) {
  kelvarn::orv::Machine::reset_for_tests();
  gfx::reset_host_draw_state_for_tests();
  gfx::set_host_drawing(true, false, 16.0 / 9.0);
  gfx::HostDrawState& host = gfx::host_draw_state();
  host.polygons.assign(kPolygons, gfx::HostPolygon{});
  for (uint32_t i = 0; i < kStates; ++i)
    gfx::anim_states()[kFirstNode + kNodeSize * i] =
        gfx::AnimState{.kind = uint8_t(1 + i % 6), .last_touch = kStamp, .last_seen = kStamp};
  gfx::FrameCapture frame;
  std::vector<gfx::HostPolygon> from(kPolygons), to(kPolygons);
  double finish = 0, copy = 0;
  for (auto _ : state) {
    finish += kelvarn::bench::seconds_each(200, [&] {
      gfx::host_draw_counters().at[0] = uint64_t(kStamp);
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
  if (gfx::anim_states().size() != kStates) state.SkipWithError("animated-node states were lost");
  state.counters["finish_us"] = finish / double(state.iterations()) * 1e6;
  state.counters["finish_ratio"] = finish / copy;
  gfx::reset_host_draw_state_for_tests();
}
BENCHMARK(BM_HostFinishRatio)->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace
