// Search throughput on the synthetic race: the fields the search simulates per second (trials and
// settling runs counted) against `run`'s fields per second with its driver on the same race, both
// measured here; trials per second beside them.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench_disc.h"
#include "app/run_command.h"
#include "app/search_command.h"
#include "cd/chd_disc.h"
#include "cd/iso9660.h"
#include "machine/machine.h"
#include "support/synthetic_race.h"
#include "support/temp_dir.h"

namespace {

using namespace kelvarn;

// Runs the command on the synthetic race; the fields it simulated and the seconds it took.
template <typename Command>
std::pair<uint64_t, double> timed(Command command) {
  uint64_t fields = 0;
  test::SyntheticRaceOptions race;
  race.fields_run = &fields;
  orv::Machine::reset_for_tests();
  const auto start = std::chrono::steady_clock::now();
  command(test::synthetic_race(race));
  return {fields, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// Segments the search logged: one line each.
uint64_t segment_lines(const std::string& log) {
  std::ifstream in(log);
  uint64_t lines = 0;
  for (std::string line; std::getline(in, line);) lines += line.starts_with("race ");
  return lines;
}

// The search prints a line per segment: kept off the benchmark's output.
struct QuietStdout {
  int saved = dup(1);
  QuietStdout() {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

void BM_SearchAgainstRun(benchmark::State& state) {
  const bench::BenchDisc& d = bench::bench_disc();
  if (!d.files) return state.SkipWithError(d.error.c_str());
  const test::TempDir out;
  const std::string save = (out / "none.bin").string();
  double search_rate = 0, run_rate = 0, trial_rate = 0;
  for (auto _ : state) {
    const auto [search_fields, search_seconds] = timed([&](const game::GameEntry& game) {
      const QuietStdout quiet;
      app::search_command(*d.disc, *d.files,
                          {"--out", (out / "s.inp").string(), "--races", "1", "--seg", "60", "--look", "150", "--cands",
                           "12", "--fields", "600", "--saveram", save},
                          save, game);
    });
    const auto [run_fields, run_seconds] = timed([&](const game::GameEntry& game) {
      app::run_command(*d.disc, *d.files,
                       {"run", "--fields", "3000", "--out", (out / "run").string(), "--saveram", save, "--autodrive",
                        (out / "r.inp").string()},
                       game);
    });
    search_rate = double(search_fields) / search_seconds;
    run_rate = double(run_fields) / run_seconds;
    trial_rate = double(12 * segment_lines((out / "s.inp.log").string())) / search_seconds;
  }
  state.counters["search_fields_per_s"] = search_rate;
  state.counters["run_fields_per_s"] = run_rate;
  state.counters["ratio"] = search_rate / run_rate;
  state.counters["trials_per_s"] = trial_rate;
}

BENCHMARK(BM_SearchAgainstRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
