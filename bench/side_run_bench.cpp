// A side run's save, compare and restore of the machine against a memcpy of the bytes it saves
// (held to 2).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_timing.h"
#include "gfx/side_run_save.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace {

using kelvarn::orv::Machine;

void BM_SideRunSaveRatio(benchmark::State& state) {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  kelvarn::gfx::SideRunSave save;
  // The first save comes before the timing because it sets n: bytes() is read after it, so both
  // memcpy buffers match the saved size.
  save.save(m);
  const size_t n = save.bytes();
  std::vector<uint8_t> from(n, 1), to(n);
  double round_trip = 0, copy = 0;
  bool touched = false;
  for (auto _ : state) {
    round_trip += kelvarn::bench::seconds_each(20, [&] {
      save.save(m);
      // Nothing changes the machine between the two calls, so restore must return false; |= keeps
      // a true from any pass until the check after the loop.
      touched |= save.restore(m);
      benchmark::ClobberMemory();
    });
    copy += kelvarn::bench::seconds_each(20, [&] {
      std::memcpy(to.data(), from.data(), n);
      benchmark::ClobberMemory();
    });
  }
  if (touched) state.SkipWithError("an unchanged machine compared as touched");
  state.counters["saved_bytes"] = double(n);
  state.counters["side_run_save_us"] = round_trip / double(state.iterations()) * 1e6;
  // Both totals add up the same iterations, so the ratio needs no division by their count.
  state.counters["side_run_save_ratio"] = round_trip / copy;
}
BENCHMARK(BM_SideRunSaveRatio)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
