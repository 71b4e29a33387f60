// The chain pass on a race-sized frame (3,000 captured polygons, 2,400 of them in the command table
// and 1,500 of those clipped, and 1,500 host polygons) against a memcpy of the frame's
// CapturePolygon and HostPolygon bytes in the same run (held to 3). Before timing, the hand-made
// race frame of the tests must give its expected bytes in this build too.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "gfx/capture_state.h"
#include "gfx/chain_pass.h"
#include "gfx/host_draw_state.h"
#include "machine/guest_math.h"
#include "support/chain_race_frame.h"

namespace {

namespace gfx = kelvarn::gfx;
namespace test = kelvarn::test;
namespace orv = kelvarn::orv;

constexpr uint32_t kInTable = 2400, kClipped = 1500, kOffTable = 600, kHosts = 1500, kObjects = 300;
constexpr uint32_t kLocalEvery = 301;  // a local-coordinates command every this many commands
constexpr float kUnit = 65536.0f;

struct RaceSized {
  gfx::FrameCapture frame;
  std::vector<uint8_t> vram = std::vector<uint8_t>(0x80000, 0);
};

gfx::CapturePolygon polygon(uint32_t index, uint32_t chain, uint32_t depth) {
  gfx::CapturePolygon p;
  p.index = index;
  p.view = uint8_t(chain >> 8);
  p.list_byte = uint8_t(chain);
  p.units = 4;
  p.depth = p.bucket_depth = depth;
  p.has_vertices = 1;
  p.focal = 128;
  p.near = 0x8000;
  p.half_height = 112;
  p.model = 0x06060000 + 0x40 * (index % 64);
  orv::store_be16(p.command_template.data(), index % 3 == 0 ? 0x0002 : 0x0004);
  orv::store_be16(p.command_template.data() + 4, 0x00C4);
  orv::store_be16(p.command_template.data() + 6, uint16_t(index));
  orv::store_be16(p.command_template.data() + 10, 0x0808);
  const float x = float(index % 40) - 20, y = float(index / 40 % 30) - 15, z = 20 + float(index % 97);
  for (size_t k = 0; k < 4; ++k) {
    p.vertices[k] = {(x + (k == 1 || k == 2 ? 1.0f : 0.0f)) * kUnit, (y + (k < 2 ? 1.0f : 0.0f)) * kUnit, z * kUnit};
  }
  p.commands = p.command_template;
  return p;
}

// Eight lists of two views, sorted far to near in the table, local coordinates now and then; the
// off-table polygons are side-run and beyond-the-limit ones; cuts of three pieces here and there;
// the host draws objects again (twins) and adds course polygons of the same lists.
RaceSized race_sized() {
  RaceSized r;
  gfx::FrameCapture& f = r.frame;
  uint32_t slot = 0;
  const auto next_slot = [&] {
    if (slot % kLocalEvery == 0) orv::store_be16(&r.vram[32 * slot++], 0x000A);
    return slot++;
  };
  for (uint32_t i = 0; i < kInTable; ++i) {
    const uint32_t chain = (i % 2) * 256 + 0x10 + i % 8 / 2;
    gfx::CapturePolygon p = polygon(i, chain, (kInTable - i) * 700);
    p.in_table = 1;
    p.clipped = i < kClipped ? 1 : 0;
    p.command_number = uint16_t(next_slot() * 4);
    if (i % 50 < 3) p.cut_serial = 1 + i / 50;
    if (i % 8 == 5 && i < kObjects * 8) p.model_serial = 0x100 + i;
    std::memcpy(&r.vram[p.command_number * 8u], p.commands.data(), 32);
    orv::store_be16(&r.vram[p.command_number * 8u + 2], 0x1234);
    f.polygons.push_back(p);
    if (p.model_serial != 0) f.host_objects.push_back(p.model_serial);
  }
  orv::store_be16(&r.vram[32 * slot], 0x8000);
  for (uint32_t i = 0; i < kOffTable; ++i) {
    gfx::CapturePolygon p = polygon(kInTable + i, (i % 2) * 256 + 0x10 + i % 8 / 2, (kOffTable - i) * 2900);
    p.clipped = 1;
    p.replayed = i % 2;
    p.command_number = 0x7000;
    f.polygons.push_back(p);
  }
  for (uint32_t i = 0; i < kHosts; ++i) {
    gfx::HostPolygon h;
    h.control = 0x0004;
    h.draw_mode = 0x00C0;
    h.colour = uint16_t(i);
    h.focal = 128;
    h.near = 0x8000;
    h.order = int32_t(i ^ 0x80000000u);
    h.half_height = 112;
    if (i < kObjects) {
      const gfx::CapturePolygon& game = f.polygons[8 * i + 5];
      h.model_serial = game.model_serial;
      for (size_t k = 0; k < 4; ++k) h.vertices[k] = {game.vertices[k].x / kUnit, game.vertices[k].y / kUnit,
                                                      game.vertices[k].z / kUnit};
    } else {
      h.slave = uint8_t(i % 2);
      h.list_byte = uint8_t(0x10 + i % 8 / 2);
      h.depth = int32_t((kHosts - i) * 1100);
      h.model = 0x06080000;
      h.not_car = i % 5 == 0;
      for (size_t k = 0; k < 4; ++k) h.vertices[k] = {float(k), float(i % 30), 40.0f};
    }
    f.host_polygons.push_back(h);
  }
  return r;
}

bool fixture_bytes_hold() {
  const test::ChainRaceFrame race = test::chain_race_frame();
  std::vector<gfx::ModernPolygon> list;
  gfx::chain_pass(race.frame, list, race.kex1_vram);
  return list.size() == race.expected.size() &&
         std::memcmp(list.data(), race.expected.data(), list.size() * sizeof(gfx::ModernPolygon)) == 0;
}

void BM_ChainPassRatio(benchmark::State& state) {
  gfx::reset_capture_for_tests();
  gfx::reset_host_draw_state_for_tests();
  gfx::reset_chain_switches_for_tests();
  test::set_up_chain_race_state();
  if (!fixture_bytes_hold()) {
    state.SkipWithError("the race frame's list differs from its expected bytes");
    return;
  }
  const RaceSized r = race_sized();
  const size_t captured_bytes = r.frame.polygons.size() * sizeof(gfx::CapturePolygon);
  const size_t host_bytes = r.frame.host_polygons.size() * sizeof(gfx::HostPolygon);
  std::vector<uint8_t> copy(captured_bytes + host_bytes);
  std::vector<gfx::ModernPolygon> list;
  double pass = 0, memcpy_time = 0;
  for (auto _ : state) {
    pass += kelvarn::bench::seconds_each(20, [&] {
      gfx::chain_pass(r.frame, list, r.vram);
      benchmark::ClobberMemory();
    });
    memcpy_time += kelvarn::bench::seconds_each(20, [&] {
      std::memcpy(copy.data(), r.frame.polygons.data(), captured_bytes);
      std::memcpy(copy.data() + captured_bytes, r.frame.host_polygons.data(), host_bytes);
      benchmark::ClobberMemory();
    });
  }
  state.counters["polygons"] = double(list.size());
  state.counters["chain_pass_us"] = pass / double(state.iterations()) * 1e6;
  state.counters["chain_pass_ratio"] = pass / memcpy_time;
  gfx::reset_host_draw_state_for_tests();
  gfx::reset_capture_for_tests();
}
BENCHMARK(BM_ChainPassRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
