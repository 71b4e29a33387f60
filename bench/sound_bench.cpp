// The sound chip's cost per video field: 735 output samples with every slot sounding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sound/sound_system.h"
#include "sound/yolt_chip.h"
#include "support/busy_sound_chip.h"

namespace {

using kelvarn::sound::SoundSystem;
using kelvarn::sound::StereoSample;
using kelvarn::sound::YoltChip;

constexpr uint32_t kFieldSamples = 735;
constexpr double kFieldSeconds = 735.0 / 44100.0;

// Seconds of sound per second of work.
void report_ratio(benchmark::State& state) {
  state.counters["realtime_ratio"] =
      benchmark::Counter(double(state.iterations()) * kFieldSeconds, benchmark::Counter::kIsRate);
}

// A field as the sound system makes it: in runs that end at each driver and sequencer tick; with
// the hot loops' AVX2 forms where the CPU has them, or the plain forms.
void field(benchmark::State& state, bool avx2) {
  std::vector<uint8_t> ram(0x80000);
  YoltChip chip(ram.data());
  kelvarn::test::fill_sound_ram(ram);
  kelvarn::test::make_busy(chip);
  chip.avx2 = chip.avx2 && avx2;
  StereoSample run[SoundSystem::kDriverTickFrames];
  constexpr uint32_t kDriver = SoundSystem::kDriverTickFrames, kSequencer = SoundSystem::kSequencerTickFrames;
  uint32_t driver = 0, sequencer = 0, sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kFieldSamples;) {
      const uint32_t n = std::min({kFieldSamples - i, kDriver - driver, kSequencer - sequencer});
      chip.yolt_samples(run, n);
      sum += uint16_t(run[0].left);
      i += n;
      driver = (driver + n) % kDriver;
      sequencer = (sequencer + n) % kSequencer;
    }
    benchmark::DoNotOptimize(sum);
  }
  report_ratio(state);
}

void BM_YoltField(benchmark::State& state) { field(state, true); }
BENCHMARK(BM_YoltField);

void BM_YoltFieldPlain(benchmark::State& state) { field(state, false); }
BENCHMARK(BM_YoltFieldPlain);

// The same field made by 735 calls of one sample each.
void BM_YoltFieldBySample(benchmark::State& state) {
  std::vector<uint8_t> ram(0x80000);
  YoltChip chip(ram.data());
  kelvarn::test::fill_sound_ram(ram);
  kelvarn::test::make_busy(chip);
  int32_t sum = 0;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kFieldSamples; ++i) sum += chip.yolt_sample().left;
    benchmark::DoNotOptimize(sum);
  }
  report_ratio(state);
}
BENCHMARK(BM_YoltFieldBySample);

}  // namespace
