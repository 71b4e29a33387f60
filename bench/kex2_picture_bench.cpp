// The console-exact KEX2 picture of a race-like field at 320 x 224, on the GPU (lavapipe here) and by the
// CPU reference, each as a ratio to a memcpy of one KEX1 frame buffer (0x40000 bytes) in the same run:
//   kex2_gpu_ratio        read_picture (held to 250);
//   kex2_reference_ratio  reference_kex2_picture (held to 2,000).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_fields.h"
#include "bench_timing.h"
#include "gfx/renderer.h"
#include "support/kex2_reference.h"

namespace {

using kelvarn::bench::race_like_field;
using kelvarn::bench::seconds_each;
using kelvarn::test::Kex2State;

void BM_Kex2PictureRatio(benchmark::State& state) {
  static const Kex2State field = race_like_field();
  std::string error;
  static const auto renderer = kelvarn::gfx::make_renderer(true, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  const kelvarn::gfx::OrvanePicture picture = field.picture();
  kelvarn::gfx::RgbPicture out;
  std::vector<uint8_t> from(0x40000, 1), to(0x40000);
  // The field's set-up gets its pipeline once, as in play, before the picture is timed.
  renderer->read_picture(picture, out, error);
  double gpu = 0, reference = 0, copy = 0;
  for (auto _ : state) {
    gpu += seconds_each(20, [&] { renderer->read_picture(picture, out, error); });
    reference += seconds_each(5, [&] {
      benchmark::DoNotOptimize(kelvarn::test::reference_kex2_picture(picture.kex2_regs, picture.kex2_vram,
                                                                      picture.kex2_cram, picture.kex1_picture));
    });
    copy += seconds_each(200, [&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }
  state.counters["kex2_gpu_us"] = gpu / double(state.iterations()) * 1e6;
  state.counters["kex2_gpu_ratio"] = gpu / copy;
  state.counters["kex2_reference_ratio"] = reference / copy;
}
BENCHMARK(BM_Kex2PictureRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
