// The fixed-point maths and the command-table finish, per call, against the plain host work they
// stand for: a raw 64-bit multiply-and-shift on the same operands, and a memcpy of the 0xD000
// bytes that Jov DMA copies each field.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port_registry.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "support/guest_image.h"
#include "support/maths_reference.h"

namespace {

using kelvarn::orv::Machine;
namespace game = kelvarn::game;
namespace test = kelvarn::test;

constexpr uint32_t kOperands = 1024;
// A vector takes 12 bytes, so kOperands of them fill 0x3000 bytes and end at 0x06084000, exactly
// where kOut starts; a larger kOperands needs kOut moved up.
constexpr uint32_t kMatrix = 0x06080000, kVectors = 0x06081000, kOut = 0x06084000;

// Seeded operands: positive 16.16 values for the roots, any word for the rest.
struct Operands {
  std::vector<uint32_t> a, b;
  Operands() {
    std::mt19937 rng(1404);
    for (uint32_t i = 0; i < kOperands; ++i) {
      a.push_back(rng() & 0x7FFFFFFF);
      b.push_back(rng());
    }
  }
};
const Operands& operands() {
  // Built once on first use, so the routines being compared work through the same values in the
  // same order.
  static const Operands o;
  return o;
}

// Gives a benchmark a fresh machine whatever ran before it. The reset comes first because the
// later steps fill the instance it leaves; callers do all this ahead of their timed loop.
Machine& maths_machine() {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  game::register_port_handlers(m);
  test::plant_3d_data();
  for (uint32_t i = 0; i < 12; ++i) m.write32(kMatrix + 4 * i, operands().b[i]);
  // Vector k takes three words from index 3k, wrapping round b: vector 341 gets b[1023], b[0] and
  // b[1].
  for (uint32_t i = 0; i < 3 * kOperands; ++i) m.write32(kVectors + 4 * i, operands().b[i % kOperands]);
  return m;
}

void BM_RawMulShift(benchmark::State& state) {
  const Operands& o = operands();
  uint32_t i = 0, sum = 0;
  for (auto _ : state) {
    const uint32_t k = i++ % kOperands;
    uint32_t a = o.a[k], b = o.b[k];
    // Makes the compiler treat both operands as unknown, so it cannot merge the multiplies of
    // several iterations.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    // A logical shift is enough because only bits 16 to 47 of the product are kept. For 1.5 times
    // -2.0, 0x00018000 and 0xFFFE0000, the product is -3 * 2^32 and the result 0xFFFD0000, or
    // -3.0.
    sum += uint32_t(uint64_t(int64_t(int32_t(a)) * int32_t(b)) >> 16);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_RawMulShift);

// Fn is a template argument, so each instance names its routine directly instead of loading a
// function pointer.
template <uint32_t (*Fn)(uint32_t)>
void BM_Scalar(benchmark::State& state) {
  maths_machine();
  const Operands& o = operands();
  uint32_t i = 0, sum = 0;
  for (auto _ : state) sum += Fn(o.a[i++ % kOperands]);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Scalar<game::f_0601b8cc>)->Name("f_0601b8cc square root");
BENCHMARK(BM_Scalar<game::f_0601b76c>)->Name("f_0601b76c table sine");

// Adapts the signed reference to the signature BM_Scalar takes; the operands in a have a clear top
// bit, so the cast keeps their value.
uint32_t literal_root(uint32_t v) { return uint32_t(test::ref_sqrt(int32_t(v))); }
BENCHMARK(BM_Scalar<literal_root>)->Name("literal square-root loop");

void BM_Angle(benchmark::State& state) {
  maths_machine();
  const Operands& o = operands();
  uint32_t i = 0, sum = 0;
  for (auto _ : state) {
    const uint32_t k = i++ % kOperands;
    sum += game::f_0601b7c0(o.a[k], o.b[k]);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Angle)->Name("f_0601b7c0 angle");

void BM_RotateY(benchmark::State& state) {
  maths_machine();
  const Operands& o = operands();
  uint32_t i = 0;
  // The matrix is not put back between iterations: whatever one call leaves at kMatrix is what the
  // next starts from.
  for (auto _ : state) game::f_06017fc2(kMatrix, o.b[i++ % kOperands]);
}
BENCHMARK(BM_RotateY)->Name("f_06017fc2 rotate about y");

void BM_MatrixTimesVector(benchmark::State& state) {
  maths_machine();
  uint32_t i = 0;
  for (auto _ : state) game::f_0601b97c(kMatrix, kVectors + 12 * (i++ % kOperands), kOut);
}
BENCHMARK(BM_MatrixTimesVector)->Name("f_0601b97c matrix times vector");

// An empty frame and 500 commands across both CPUs, entered once; each iteration puts the 16 KB of
// counts back (the finish clears them), a memcpy that is timed with it.
void BM_OneViewFinish(benchmark::State& state) {
  const int commands = int(state.range(0));
  Machine& m = maths_machine();
  std::mt19937 rng(1405);
  const uint32_t works[2] = {0x06090000, 0x06090100};
  m.write32(works[0] + 56, 0x060D1400);
  m.write32(works[1] + 56, 0x060D1C00);
  // Command numbers count 8-byte units, so the two runs start at 0x060C1000 and 0x060C6000. Even
  // if all 500 commands went to the first, it would stop at 2512, short of 3072.
  uint32_t next[2] = {512, 3072};
  for (int i = 0; i < commands; ++i) {
    const uint32_t cpu = rng() % 2;
    m.write16(0x060C0000 + 8 * next[cpu], 0x1004);
    // The number moves on by one 32-byte command only when the call returns non-zero; otherwise
    // the next command for that CPU reuses the slot.
    if (game::f_06018ebc(works[cpu], next[cpu], rng() % 0x400000)) next[cpu] += 4;
  }
  uint8_t* counts = m.host_pointer(0x060E0000, 0x4000);
  const std::vector<uint8_t> saved(counts, counts + 0x4000);
  uint32_t entries = 0, words = 0;
  for (uint32_t i = 0; i < 0x4000; i += 4) {
    uint32_t w = kelvarn::orv::load_be32(counts + i);
    words += w != 0;
    // Each byte is read as twice a number of entries: 0x00020400 adds 1 + 2 = 3 entries but one
    // word.
    for (int b = 0; b < 4; ++b) entries += (w >> (8 * b) & 0xFF) / 2;
  }
  state.counters["entries"] = entries;
  state.counters["words"] = words;
  for (auto _ : state) {
    game::f_0601b284();
    // Without this, later iterations would time a frame whose counts are already cleared. The
    // empty run pays for the same copy, so the two stay comparable.
    std::memcpy(counts, saved.data(), saved.size());
  }
}
BENCHMARK(BM_OneViewFinish)->Name("f_0601b284 finish")->Arg(0)->Arg(500);

void BM_CommandTableCopy(benchmark::State& state) {
  std::vector<uint8_t> from(0xD000, 0x5A), to(0xD000);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CommandTableCopy)->Name("memcpy of 0xD000 bytes");

}  // namespace
