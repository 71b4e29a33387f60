// The attract-mode driver: one field of both demo cars (attract_step with the car routines as
// empty stand-ins) against four std::swap_ranges of the 0x50000 bytes of race data, the swap
// traffic of one field, in the same run (attract_ratio, held to 1.3). BM_AttractPathExact runs
// the tests' synthetic path once in this build and fails on any difference from the checked-in
// rows, so the optimised build drives the cars bit for bit as the sanitised one does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "game/attract_driver.h"
#include "game/car_record.h"
#include "machine/machine.h"
#include "support/attract_path.h"

namespace {

namespace game = kelvarn::game;
namespace test = kelvarn::test;
using kelvarn::bench::seconds_each;

uint32_t nothing(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

void BM_AttractRatio(benchmark::State& state) {
  test::run_attract_path();
  kelvarn::orv::Machine& m = kelvarn::orv::Machine::instance();
  m.add_handler(0x06006C4C, nothing, "empty car step");
  std::vector<uint8_t> a(game::kCourseDataBytes, 1), b(game::kCourseDataBytes, 2);
  double drive = 0, swaps = 0;
  uint32_t field = 0;
  for (auto _ : state) {
    drive += seconds_each(200, [&] {
      m.sub = (field++ & 1) != 0;
      game::attract_step(game::kPlayerCar1);
      game::attract_step(game::kSecondCar);
    });
    swaps += seconds_each(200, [&] {
      // A barrier after each swap, so that the four are not merged into one pass.
      for (int i = 0; i < 4; ++i) {
        std::swap_ranges(a.begin(), a.end(), b.begin());
        benchmark::ClobberMemory();
      }
    });
  }
  state.counters["attract_field_us"] = drive / double(state.iterations()) * 1e6;
  state.counters["attract_ratio"] = drive / swaps;
  game::reset_attract_driver();
}
BENCHMARK(BM_AttractRatio)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AttractPathExact(benchmark::State& state) {
  for (auto _ : state) {
    const std::vector<test::AttractPathRow> rows = test::run_attract_path();
    game::reset_attract_driver();
    const std::vector<test::AttractPathRow>& expected = test::attract_path_expected();
    if (rows != expected) {
      size_t i = 0;
      while (i < std::min(rows.size(), expected.size()) && rows[i] == expected[i]) ++i;
      const std::string where = "field " + std::to_string(i / 2) + " car " + std::to_string(i % 2 + 1);
      state.SkipWithError(("the attract path differs from the checked-in rows at " + where).c_str());
      return;
    }
  }
}
BENCHMARK(BM_AttractPathExact)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
