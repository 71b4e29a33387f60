// Fields per second of `kelvarn run` on a synthetic game: the boot, the field cycle and the run
// tracer, with only the three change logs, with each per-field log alone, and with all of them.
#include <benchmark/benchmark.h>

#include "bench_disc.h"
#include "app/run_command.h"
#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "game/boot_and_run.h"
#include "machine/machine.h"
#include "support/temp_dir.h"

namespace {

using namespace kelvarn;

constexpr int64_t kFields = 3000;

// Every frame a scene, a frame counter and the player car's pad, then the blanking steps; the
// race loop from frame 5 on, so that cars.bin takes a record per frame.
void synthetic_frames() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t frame = 0;; ++frame) {
    m.write32(0x060A001C, frame < 5 ? 0x06004000 : 0x06011170);
    m.write32(0x060AA168, frame);
    m.write16(0x060B0114, m.pads[0]);
    orv::vblank_out(m);
    orv::vblank_in(m);
  }
}

void run_fields(benchmark::State& state, std::vector<std::string> extra) {
  const bench::BenchDisc& d = bench::bench_disc();
  if (!d.files) return state.SkipWithError(d.error.c_str());
  const test::TempDir out;
  std::vector<std::string> args = {"run", "--fields", std::to_string(kFields), "--out", out.path().string(),
                                   "--saveram", (out / "none.bin").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  const game::GameEntry game = {synthetic_frames, synthetic_frames, [] {}};
  for (auto _ : state) {
    state.PauseTiming();
    orv::Machine::reset_for_tests();
    state.ResumeTiming();
    if (app::run_command(*d.disc, *d.files, args, game) != 0) return state.SkipWithError("run failed");
  }
  state.SetItemsProcessed(state.iterations() * kFields);
}

void BM_RunFieldsChangeLogsOnly(benchmark::State& state) { run_fields(state, {}); }
void BM_RunFieldsFieldLog(benchmark::State& state) { run_fields(state, {"--field-log"}); }
void BM_RunFieldsCarsLog(benchmark::State& state) { run_fields(state, {"--cars-log"}); }
void BM_RunFieldsEveryLog(benchmark::State& state) {
  run_fields(state, {"--field-log", "--cars-log", "--watch", "060b0114:2,060aa168:4"});
}

BENCHMARK(BM_RunFieldsChangeLogsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFieldsFieldLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFieldsCarsLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunFieldsEveryLog)->Unit(benchmark::kMillisecond);

}  // namespace
