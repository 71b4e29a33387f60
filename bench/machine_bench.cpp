// The console machine's hot paths: bus accesses per region, guest calls by address, one field,
// and snapshots against a plain copy of the same bytes; then the same costs as ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "machine/devices.h"
#include "machine/guest_math.h"
#include "machine/machine.h"
#include "machine/snapshot.h"

namespace {

using kelvarn::orv::Machine;

// One address of each kind of region, through the addresses the game uses.
constexpr uint32_t kRegionAddress[] = {
    0x06004000,  // work RAM high
    0x00200000,  // work RAM low
    0x25C00000,  // KEX1 video RAM, cache-through
    0x25A00000,  // sound RAM, cache-through
    0x07F3F000,  // port stack
    0x25F80000,  // KEX2 registers (device)
    0xFFFFFE00,  // SH-2 on-chip (device, unmasked)
};
constexpr const char* kRegionName[] = {"wram_h", "wram_l", "kex1_vram", "sound_ram", "port_stack", "kex2_regs", "on_chip"};

Machine& fresh_machine() {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  return m;
}

uint32_t do_nothing(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

void BM_Read32(benchmark::State& state) {
  Machine& m = fresh_machine();
  const uint32_t base = kRegionAddress[state.range(0)];
  uint32_t i = 0, sum = 0;
  for (auto _ : state) {
    sum += m.read32(base + (i & 0xFC));
    i += 4;
  }
  benchmark::DoNotOptimize(sum);
  state.SetLabel(kRegionName[state.range(0)]);
}
BENCHMARK(BM_Read32)->DenseRange(0, 6);

void BM_Write32(benchmark::State& state) {
  Machine& m = fresh_machine();
  const uint32_t base = kRegionAddress[state.range(0)];
  uint32_t i = 0;
  for (auto _ : state) {
    m.write32(base + (i & 0xFC), i);
    i += 4;
  }
  state.SetLabel(kRegionName[state.range(0)]);
}
BENCHMARK(BM_Write32)->DenseRange(0, 6);

// With as many routines registered as the game has.
void BM_DispatchCall(benchmark::State& state) {
  Machine& m = fresh_machine();
  for (uint32_t i = 0; i < 1764; ++i) m.add_handler(0x06004000 + 0x40 * i, do_nothing, "f");
  uint32_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.dispatch_call(0x06004000 + 0x40 * (i % 1764), i));
    i += 37;
  }
}
BENCHMARK(BM_DispatchCall);

// One field: both blank handlers, the KEX1 frame change, the KEX2 copies, CD play and sound.
// With dma the V-Blank-IN DMA copies the 0xD000-byte command table to KEX1 video RAM.
constexpr uint32_t kCommandTableBytes = 0xD000;

Machine& field_machine(bool dma) {
  Machine& m = fresh_machine();
  m.add_handler(0x06000840, do_nothing, "vblank-in");
  m.add_handler(0x06000880, do_nothing, "vblank-out");
  m.vectors[0x40] = 0x06000840;
  m.vectors[0x41] = 0x06000880;
  m.jov_mask = 0xFFFFFFFC;
  m.cd.status = kelvarn::orv::CdState::kPlaying;
  m.cd.end = 0xFFFFFFFF;
  if (dma) {
    m.write32(0x25FE0000, 0x060C0000);
    m.write32(0x25FE0004, 0x25C00000);
    m.write32(0x25FE0008, kCommandTableBytes);
    m.write32(0x25FE000C, 0x101);
    m.write32(0x25FE0014, 0);
    m.write32(0x25FE0010, 0x100);
  }
  return m;
}

void field(Machine& m) {
  kelvarn::orv::vblank_out(m);
  kelvarn::orv::vblank_in(m);
  m.sound.out.clear();  // the host drains the samples every field
}

void BM_FieldStep(benchmark::State& state) {
  Machine& m = field_machine(state.range(0) != 0);
  for (auto _ : state) field(m);
}
BENCHMARK(BM_FieldStep)->Arg(0)->Arg(1);

// A machine in play: devices attached and both KEX1 captures filled.
Machine& machine_in_play() {
  Machine& m = fresh_machine();
  m.write16(0x25D00004, 2);  // plot at every frame change
  kelvarn::orv::vblank_out(m);
  kelvarn::orv::vblank_out(m);
  return m;
}

size_t snapshot_bytes(const kelvarn::orv::Snapshot& s) {
  size_t n = s.kex1_displayed.vram.size() + s.kex1_drawing.vram.size();
  for (const auto& image : s.ram) n += image.size();
  for (const auto& regs : s.device_regs) n += regs.size();
  return n;
}

void BM_SnapshotCapture(benchmark::State& state) {
  Machine& m = machine_in_play();
  for (auto _ : state) benchmark::DoNotOptimize(kelvarn::orv::capture_snapshot(m));
  state.SetBytesProcessed(int64_t(state.iterations() * snapshot_bytes(kelvarn::orv::capture_snapshot(m))));
}
BENCHMARK(BM_SnapshotCapture)->Unit(benchmark::kMicrosecond);

void BM_SnapshotRestore(benchmark::State& state) {
  Machine& m = machine_in_play();
  const kelvarn::orv::Snapshot s = kelvarn::orv::capture_snapshot(m);
  for (auto _ : state) kelvarn::orv::restore_snapshot(m, s);
  state.SetBytesProcessed(int64_t(state.iterations() * snapshot_bytes(s)));
}
BENCHMARK(BM_SnapshotRestore)->Unit(benchmark::kMicrosecond);

void BM_SnapshotCaptureAndRestore(benchmark::State& state) {
  Machine& m = machine_in_play();
  for (auto _ : state) kelvarn::orv::restore_snapshot(m, kelvarn::orv::capture_snapshot(m));
}
BENCHMARK(BM_SnapshotCaptureAndRestore)->Unit(benchmark::kMicrosecond);

// The baseline: one memcpy of as many bytes as a snapshot holds, between existing buffers.
void BM_MemcpySnapshotBytes(benchmark::State& state) {
  Machine& m = machine_in_play();
  const size_t n = snapshot_bytes(kelvarn::orv::capture_snapshot(m));
  std::vector<uint8_t> from(n, 1), to(n);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations() * n));
}
BENCHMARK(BM_MemcpySnapshotBytes)->Unit(benchmark::kMicrosecond);

// The machine's costs as ratios to what the same work costs as plain copies and loads, each pair
// measured in the same run so that the machine's load cancels out:
//   field_dma_ratio  one field with the command-table DMA into KEX1 video RAM, against one field
//                    without it plus a memcpy of the bytes the DMA moves (held to 3);
//   snapshot_ratio   capture_snapshot + restore_snapshot, against a memcpy of the snapshot's bytes
//                    (held to 1.5);
//   bus_ratio        read32 + write32 of work RAM, against a raw load and byte swap and a raw byte
//                    swap and store of the same addresses (held to 2).

using kelvarn::bench::seconds_each;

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

// Capture + restore against a memcpy of the snapshot's bytes, with change() made to the machine
// before the capture and again before the restore.
template <typename Change>
void snapshot_ratio(benchmark::State& state, Change change) {
  Machine& m = machine_in_play();
  const size_t n = snapshot_bytes(kelvarn::orv::capture_snapshot(m));
  std::vector<uint8_t> from(n, 1), to(n);
  double round_trip = 0, copy = 0;
  for (auto _ : state) {
    round_trip += seconds_each(20, [&] {
      change(m);
      const kelvarn::orv::Snapshot s = kelvarn::orv::capture_snapshot(m);
      change(m);
      kelvarn::orv::restore_snapshot(m, s);
    });
    copy += seconds_each(20, [&] {
      std::memcpy(to.data(), from.data(), n);
      benchmark::ClobberMemory();
    });
  }
  state.counters["snapshot_us"] = round_trip / double(state.iterations()) * 1e6;
  state.counters["snapshot_ratio"] = round_trip / copy;
}

void BM_SnapshotRatio(benchmark::State& state) {
  snapshot_ratio(state, [](Machine&) {});
}
BENCHMARK(BM_SnapshotRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

// Changes the last byte of every step-th 4 KB block of every RAM image.
void change_blocks(Machine& m, size_t step) {
  for (auto* image : {&m.wram_h, &m.wram_l, &m.kex1_vram, &m.kex1_fb, &m.kex2_vram, &m.kex2_cram, &m.sound_ram,
                      &m.backup, &m.port_stack})
    for (size_t at = 0xFFF; at < image->size(); at += 0x1000 * step) (*image)[at] ^= 1;
}

// The worst case of copying only changed blocks: the last byte of every 4 KB block of every RAM
// image changes before the capture and before the restore, so at both ends each block is
// compared to its end and then copied.
void BM_SnapshotAllBlocksChangedRatio(benchmark::State& state) {
  snapshot_ratio(state, [](Machine& m) { change_blocks(m, 1); });
}
BENCHMARK(BM_SnapshotAllBlocksChangedRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

// Between the two: one block in 16 changes before the capture and again before the restore (where
// the writes are watched, each first store to a watched page after a snapshot costs a fault).
void BM_SnapshotSomeBlocksChangedRatio(benchmark::State& state) {
  snapshot_ratio(state, [](Machine& m) { change_blocks(m, 16); });
}
BENCHMARK(BM_SnapshotSomeBlocksChangedRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

// The raw accesses one at a time, as the accessors make them: not vectorised.
[[gnu::noinline, gnu::optimize("no-tree-vectorize")]] void raw_words(std::vector<uint8_t>& raw, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i)
    kelvarn::orv::store_be32(&raw[4 * i], kelvarn::orv::load_be32(&raw[0x8000 + (4 * i & 0x7FFF)]) + 1);
}

void BM_BusRatio(benchmark::State& state) {
  Machine& m = fresh_machine();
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
