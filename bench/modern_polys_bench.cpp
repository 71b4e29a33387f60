// The per-field modern polygon build of the HD picture on a 16:9 screen, on a race-sized capture
// ring (four frames of 3,000 captured polygons, 2,400 of them in the game's table and 1,500 of
// those clipped, and 1,500 host polygons; the second frame is the one shown), against a memcpy of
// the shown frame's CapturePolygon and HostPolygon bytes in the same run (held to 1.5).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "gfx/capture_state.h"
#include "gfx/clip_cut.h"
#include "gfx/modern_polys.h"
#include "gfx/shown_capture.h"
#include "machine/machine.h"
#include "support/drawing_data.h"
#include "support/kex2_state.h"

namespace {

namespace gfx = kelvarn::gfx;
using kelvarn::orv::Machine;

constexpr int32_t kWindowX = 176, kWindowY = 120, kExtra = 58;
constexpr uint32_t kPolygons = 3000, kInTable = 2400, kClipped = 1500, kHostPolygons = 1500;

// A small deterministic spread of numbers.
struct Spread {
  uint32_t state;
  int32_t next(int32_t below) {
    state = state * 1664525u + 1013904223u;
    return int32_t((state >> 8) % uint32_t(below));
  }
};

// A race frame: clipped in-table polygons spread over the screen and a little beyond its sides,
// plain in-table polygons, polygons whose depth bucket was refused and side-run polygons in the
// extra columns, over two views of four lists each.
gfx::FrameCapture race_frame(uint32_t seed) {
  Spread s{seed};
  gfx::FrameCapture f;
  for (uint32_t i = 0; i < kPolygons; ++i) {
    gfx::CapturePolygon p;
    p.index = i;
    p.view = uint8_t(i & 1);
    p.list_byte = uint8_t(s.next(4));
    p.in_table = i < kInTable;
    p.clipped = i < kClipped || (i >= kInTable && i < kInTable + 100);
    p.replayed = !p.in_table && !p.clipped;
    p.units = 4;
    p.command_number = uint16_t(0x100 + 4 * (i < kInTable ? i : 0));
    p.bucket_depth = uint32_t(s.next(64)) * 2048;
    p.clip_extent = gfx::pack_point(kWindowX, kWindowY);
    p.second_window_x = 300;
    p.second_window_y = 200;
    const int32_t x = p.replayed ? 180 + s.next(40) : s.next(440) - 220, y = s.next(240) - 120;
    const int32_t w = 10 + s.next(30), h = 10 + s.next(30);
    const int32_t corners[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (size_t k = 0; k < 4; ++k) {
      p.points[k] = gfx::pack_point(corners[k][0], corners[k][1]);
      p.clip_codes[k] = gfx::outcode(p.points[k], kWindowX, kWindowY) != 0 ? 0x04 : 0;
    }
    for (size_t b = 0; b < p.command_template.size(); ++b) p.command_template[b] = uint8_t(b * 13 + i);
    for (size_t b = 0; b < 32; ++b) p.commands[b] = uint8_t(b * 7 + i + seed);
    f.polygons.push_back(p);
  }
  f.host_polygons.resize(kHostPolygons);
  return f;
}

void BM_ModernPolysWideRatio(benchmark::State& state) {
  Machine::reset_for_tests();
  kelvarn::test::plant_cut_and_clip_tables();
  gfx::reset_capture_for_tests();
  std::vector<gfx::FrameCapture>& ring = gfx::capture_state().ring;
  ring = {race_frame(1), race_frame(2), race_frame(3), race_frame(4)};
  std::vector<uint8_t> vram(gfx::kKex1VramBytes, 0);
  for (const gfx::CapturePolygon& p : ring[1].polygons)
    if (p.in_table) std::memcpy(&vram[p.command_number * 8u], p.commands.data(), 32);
  const kelvarn::test::Kex2State kex2;
  const gfx::OrvanePicture picture = kex2.picture();

  gfx::Captured3DFrame frame;
  gfx::ModernPolysCounters counters;
  if (!gfx::modern_polys(vram.data(), picture, 352, 224, kExtra, 0, frame, &counters, false) ||
      frame.replaced.size() != kInTable || frame.replacing.empty() || frame.insert_before.empty()) {
    state.SkipWithError("the shown frame was not found or widened nothing");
    return;
  }
  const size_t n = ring[1].polygons.size() * sizeof(gfx::CapturePolygon) +
                   ring[1].host_polygons.size() * sizeof(gfx::HostPolygon);
  std::vector<uint8_t> from(n, 1), to(n);
  double build = 0, copy = 0;
  for (auto _ : state) {
    build += kelvarn::bench::seconds_each(20, [&] {
      gfx::modern_polys(vram.data(), picture, 352, 224, kExtra, 0, frame, &counters, false);
      benchmark::DoNotOptimize(frame.replacing.data());
    });
    copy += kelvarn::bench::seconds_each(20, [&] {
      std::memcpy(to.data(), from.data(), n);
      benchmark::ClobberMemory();
    });
  }
  gfx::reset_capture_for_tests();
  state.counters["frame_bytes"] = double(n);
  state.counters["reclipped"] = double(frame.reclipped.size());
  state.counters["inserted"] = double(frame.insert_before.size() + frame.insert_after.size());
  state.counters["wide_build_us"] = build / double(state.iterations()) * 1e6;
  state.counters["wide_ratio"] = build / copy;
}
BENCHMARK(BM_ModernPolysWideRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
