// The sound chip's cost per video field: 735 output samples with every slot sounding.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/yolt_chip.h"
#include "support/busy_sound_chip.h"

namespace {

using kelvarn::sound::YoltChip;

constexpr uint32_t kFieldSamples = 735;
constexpr double kFieldSeconds = 735.0 / 44100.0;

void BM_YoltField(benchmark::State& state) {
  std::vector<uint8_t> ram(0x80000);
  YoltChip chip(ram.data());
  kelvarn::test::fill_sound_ram(ram);
  kelvarn::test::make_busy(chip);
  int32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kFieldSamples; ++i) sum += chip.yolt_sample().left;
    benchmark::DoNotOptimize(sum);
  }
  // Seconds of sound per second of work.
  state.counters["realtime_ratio"] =
      benchmark::Counter(double(state.iterations()) * kFieldSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_YoltField);

}  // namespace
