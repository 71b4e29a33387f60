// One 30 Hz field of car work on the oval: player car 1's racing controller (the routines of other
// subsystems as stubs), the eight CPU cars' controllers through call_guest and the places step,
// against a memcpy of the 0x2600 bytes of car records (BM_CarRecordsCopy, same run). The field
// runs 60 fields of warm-up, then a 300-field window replayed from a snapshot, restored outside
// the timed part. The CPU cars' states are held at each load's mix over the window (checked by the
// championship race tests).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/car_record.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/snapshot.h"
#include "support/championship_field.h"
#include "support/game_data.h"

namespace {

using kelvarn::orv::Machine;
namespace game = kelvarn::game;
namespace test = kelvarn::test;

using Load = test::ChampionshipField::Load;
constexpr int kWarmUp = test::ChampionshipField::kWarmUp, kWindow = test::ChampionshipField::kWindow;
constexpr uint32_t kCarRecordBytes = 0x2600;

void car_work(benchmark::State& state, Load load) {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  kelvarn::orv::attach_devices(m);
  test::GameData::write();
  test::ChampionshipField race;
  race.set_up();
  test::ChampionshipField::hold_states(load);
  for (int n = 0; n < kWarmUp; ++n) race.field(n);
  const kelvarn::orv::Snapshot start = kelvarn::orv::capture_snapshot(m);
  int n = 0;
  for (auto _ : state) {
    if (n == kWindow) {
      state.PauseTiming();
      kelvarn::orv::restore_snapshot(m, start);
      n = 0;
      state.ResumeTiming();
    }
    race.field(kWarmUp + n++);
  }
  uint32_t full = 0;
  for (uint32_t k = 0; k < game::kCpuCarCount; ++k)
    full += m.read16(game::cpu_car(k) + game::CpuCarRecord::kCurrentState) == 0;
  state.counters["cars_in_state_0"] = full;
}

void BM_CarWorkTypical(benchmark::State& state) { car_work(state, Load::typical); }
void BM_CarWorkWorst(benchmark::State& state) { car_work(state, Load::worst); }

void BM_CarRecordsCopy(benchmark::State& state) {
  Machine::reset_for_tests();
  Machine& m = Machine::instance();
  const uint8_t* records = m.host_pointer(game::kPlayerCar1, kCarRecordBytes);
  std::vector<uint8_t> out(kCarRecordBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), records, kCarRecordBytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_CarWorkTypical);
BENCHMARK(BM_CarWorkWorst);
BENCHMARK(BM_CarRecordsCopy);

}  // namespace
