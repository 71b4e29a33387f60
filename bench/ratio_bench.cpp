// The machine's costs as ratios to what the same work costs as plain copies and loads, each pair
// measured in the same run so that the machine's load cancels out:
//   field_dma_ratio  one field with the command-table DMA into KEX1 video RAM, against one field
//                    without it plus a memcpy of the bytes the DMA moves (held to 3);
//   snapshot_ratio   capture_snapshot + restore_snapshot, against a memcpy of the snapshot's bytes
//                    (held to 1.5);
//   bus_ratio        read32 + write32 of work RAM, against a raw load and byte swap and a raw byte
//                    swap and store of the same addresses (held to 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "machine/devices.h"
#include "machine/guest_math.h"
#include "machine/machine.h"
#include "machine/snapshot.h"

namespace {

using kelvarn::orv::Machine;
using Clock = std::chrono::steady_clock;

uint32_t do_nothing(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

constexpr uint32_t kCommandTableBytes = 0xD000;

Machine& field_machine(bool dma) {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  m.add_handler(0x06000840, do_nothing, "vblank-in");
  m.add_handler(0x06000880, do_nothing, "vblank-out");
  m.vectors[0x40] = 0x06000840;
  m.vectors[0x41] = 0x06000880;
  m.jov_mask = 0xFFFFFFFC;
  m.cd.status = kelvarn::orv::CdState::kPlaying;
  m.cd.end = 0xFFFFFFFF;
  m.write32(0x25FE0000, 0x060C0000);
  m.write32(0x25FE0004, 0x25C00000);
  m.write32(0x25FE0008, kCommandTableBytes);
  m.write32(0x25FE000C, 0x101);
  m.write32(0x25FE0014, 0);
  m.write32(0x25FE0010, dma ? 0x100 : 0);
  return m;
}

// Seconds per call of f, over reps calls.
template <typename F>
double seconds_each(int reps, F&& f) {
  const auto start = Clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(Clock::now() - start).count() / reps;
}

void field(Machine& m) {
  kelvarn::orv::vblank_out(m);
  kelvarn::orv::vblank_in(m);
  m.sound.out.clear();
}

void BM_FieldDmaRatio(benchmark::State& state) {
  std::vector<uint8_t> from(kCommandTableBytes, 1), to(kCommandTableBytes);
  double with = 0, without = 0, copy = 0;
  for (auto _ : state) {
    Machine& a = field_machine(true);
    with += seconds_each(200, [&] { field(a); });
    Machine& b = field_machine(false);
    without += seconds_each(200, [&] { field(b); });
    copy += seconds_each(200, [&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }
  state.counters["field_dma_us"] = with / double(state.iterations()) * 1e6;
  state.counters["field_dma_ratio"] = with / (without + copy);
}
BENCHMARK(BM_FieldDmaRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

size_t snapshot_bytes(const kelvarn::orv::Snapshot& s) {
  size_t n = s.kex1_displayed.vram.size() + s.kex1_drawing.vram.size();
  for (const auto& image : s.ram) n += image.size();
  for (const auto& regs : s.device_regs) n += regs.size();
  return n;
}

void BM_SnapshotRatio(benchmark::State& state) {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  m.write16(0x25D00004, 2);  // plot at every frame change: both KEX1 captures filled
  kelvarn::orv::vblank_out(m);
  kelvarn::orv::vblank_out(m);
  const size_t n = snapshot_bytes(kelvarn::orv::capture_snapshot(m));
  std::vector<uint8_t> from(n, 1), to(n);
  double round_trip = 0, copy = 0;
  for (auto _ : state) {
    round_trip += seconds_each(20, [&] { kelvarn::orv::restore_snapshot(m, kelvarn::orv::capture_snapshot(m)); });
    copy += seconds_each(20, [&] {
      std::memcpy(to.data(), from.data(), n);
      benchmark::ClobberMemory();
    });
  }
  state.counters["snapshot_us"] = round_trip / double(state.iterations()) * 1e6;
  state.counters["snapshot_ratio"] = round_trip / copy;
}
BENCHMARK(BM_SnapshotRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

// The raw accesses one at a time, as the accessors make them: not vectorised.
[[gnu::noinline, gnu::optimize("no-tree-vectorize")]] void raw_words(std::vector<uint8_t>& raw, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i)
    kelvarn::orv::store_be32(&raw[4 * i], kelvarn::orv::load_be32(&raw[0x8000 + (4 * i & 0x7FFF)]) + 1);
}

void BM_BusRatio(benchmark::State& state) {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  std::vector<uint8_t> raw(0x10000);
  constexpr int kWords = 0x4000;
  double bus = 0, plain = 0;
  uint32_t sum = 0;
  for (auto _ : state) {
    bus += seconds_each(50, [&] {
      for (uint32_t i = 0; i < kWords; ++i)
        m.write32(0x06010000 + 4 * i, m.read32(0x06018000 + (4 * i & 0x7FFF)) + 1);
    });
    plain += seconds_each(50, [&] {
      raw_words(raw, kWords);
      benchmark::ClobberMemory();
    });
    sum += m.read32(0x06010000);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["bus_ratio"] = bus / plain;
}
BENCHMARK(BM_BusRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
