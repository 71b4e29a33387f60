// The scaled picture of the race field (the console picture benchmark's 1,200 quadrilaterals and 40 HUD
// sprites over the road, sky and HUD planes) at 2 x, 640 x 448, by read_scaled_picture on lavapipe, as a ratio
// to a memcpy of 0x40000 bytes in the same run (held to 6,000, the 16.7 ms field): `gpu_ratio` with a new
// layer key each call (the layer redrawn, as every field of a race), `cached_us` with one key (the layer
// kept, only the KEX2 planes composed), `scaled_us` the redrawn picture and `walk_us` the scaled command walk
// alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_fields.h"
#include "bench_timing.h"
#include "gfx/kex1_scaled_walk.h"
#include "gfx/renderer.h"

namespace {

using kelvarn::bench::seconds_each;

void BM_ScaledRacePictureRatio(benchmark::State& state) {
  std::string error;
  static const auto renderer = kelvarn::gfx::make_renderer(true, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  static const auto field = kelvarn::bench::race_like_field();
  static const auto table = kelvarn::bench::race_table();
  const kelvarn::gfx::Kex1Frame frame = table.frame(0x8000);
  const kelvarn::gfx::OrvanePicture picture = field.picture();
  const kelvarn::gfx::ScaleInfo scale = kelvarn::gfx::scale_info(320, 224, 640, 448, 0x1000000);
  kelvarn::gfx::RgbPicture out;
  std::vector<uint8_t> from(0x40000, 1), to(0x40000);
  uint64_t key = 0;
  double walk = 0, scaled = 0, cached = 0, copy = 0;
  bool ok = true;
  for (auto _ : state) {
    walk += seconds_each(10, [&] {
      benchmark::DoNotOptimize(kelvarn::gfx::parse_scaled_kex1_commands(frame.vram, scale, kelvarn::gfx::kKex1CommandLimit));
    });
    scaled += seconds_each(3, [&] { ok &= renderer->read_scaled_picture(picture, &frame, ++key, 640, 448, out, error, nullptr); });
    cached += seconds_each(3, [&] { ok &= renderer->read_scaled_picture(picture, &frame, key, 640, 448, out, error, nullptr); });
    copy += seconds_each(200, [&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }
  if (!ok) state.SkipWithError(error.c_str());
  const double n = double(state.iterations());
  state.counters["walk_us"] = walk / n * 1e6;
  state.counters["scaled_us"] = scaled / n * 1e6;
  state.counters["cached_us"] = cached / n * 1e6;
  state.counters["gpu_ratio"] = scaled / copy;
}
BENCHMARK(BM_ScaledRacePictureRatio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
