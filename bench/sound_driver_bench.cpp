// The native sound driver's share of a field: sound_field_step(735) playing a song that keeps
// all 32 voices busy, the samples taken every field as the host does, against the chip alone
// running the same 735 samples in the same iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "sound/sound_system.h"
#include "support/sound_fixture.h"

namespace {

using kelvarn::sound::SoundSystem;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kFieldFrames = 735;

void BM_DriverField(benchmark::State& state) {
  std::vector<uint8_t> ram(SoundSystem::kRamSize);
  kelvarn::test::write_driver_image(ram);
  kelvarn::test::write_song_bank(ram, kelvarn::test::kFixtureSongBank, {kelvarn::test::busy_song()});
  kelvarn::test::put_command(ram, 0, {0x08, 0, 0});
  kelvarn::test::put_command(ram, 1, {0x01, 0, 0, 0, 0});
  SoundSystem sound(ram.data());
  sound.sound_driver_start();
  sound.sound_driver_service();
  sound.sound_field_step(kFieldFrames * 10);
  std::vector<int16_t> taken(2 * kFieldFrames);
  // The chip alone: a copy of the playing chip, run without the driver's ticks.
  kelvarn::sound::YoltChip chip = sound.chip;
  double system_seconds = 0, chip_seconds = 0;
  int32_t sum = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    sound.sound_driver_service();
    sound.sound_field_step(kFieldFrames);
    sound.take_samples(taken.data(), kFieldFrames);
    const Clock::time_point t1 = Clock::now();
    for (uint32_t i = 0; i < kFieldFrames; ++i) sum += chip.yolt_sample().left;
    const Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(sum);
    system_seconds += std::chrono::duration<double>(t1 - t0).count();
    chip_seconds += std::chrono::duration<double>(t2 - t1).count();
  }
  // The driver's time (the whole field step less the chip's samples) over the chip's time.
  state.counters["driver_share"] = chip_seconds > 0 ? (system_seconds - chip_seconds) / chip_seconds : 0;
}
BENCHMARK(BM_DriverField);

}  // namespace
