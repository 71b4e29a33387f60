// The console-exact picture of a field, draw_kex1_frame then read_picture, on lavapipe and by the CPU
// reference, each as a ratio to a memcpy of 0x40000 bytes in the same run:
//   menu (60 sprites and text commands over two cell planes and a bitmap): GPU held to 400, reference to 1,500;
//   race (1,200 textured and gouraud quadrilaterals and 40 HUD sprites over the road, sky and HUD planes):
//   GPU held to 6,000, reference to 6,000.
// The split: the command walk alone (`walk_us`), the whole KEX1 layer (`kex1_us`), the KEX1 layer of a table
// that ends at once (`kex1_fixed_us`: the video RAM upload, the clear, the read-back and the submission, so that
// the chunk pass with its list uploads is about kex1_us - kex1_fixed_us - walk_us) and the KEX2 picture
// (`kex2_us`).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench_fields.h"
#include "bench_timing.h"
#include "gfx/kex1_lists.h"
#include "gfx/renderer.h"
#include "support/kex1_reference.h"

namespace {

using kelvarn::bench::seconds_each;

void picture_ratio(benchmark::State& state, const kelvarn::test::Kex2State& field,
                   const kelvarn::test::Kex1Table& table) {
  std::string error;
  static const auto renderer = kelvarn::gfx::make_renderer(true, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  const kelvarn::gfx::Kex1Frame frame = table.frame(0x8000);
  kelvarn::gfx::OrvanePicture picture = field.picture();
  std::vector<uint8_t> words;
  kelvarn::gfx::RgbPicture out;
  std::vector<uint8_t> from(0x40000, 1), to(0x40000);
  kelvarn::test::Kex1Table ends = table;
  ends.put(0, kelvarn::test::kex1_end());
  double walk = 0, kex1 = 0, fixed = 0, kex2 = 0, reference = 0, copy = 0;
  for (auto _ : state) {
    walk += seconds_each(10, [&] {
      benchmark::DoNotOptimize(kelvarn::gfx::parse_kex1_commands(frame.vram, kelvarn::gfx::kKex1CommandLimit));
    });
    kex1 += seconds_each(10, [&] { renderer->draw_kex1_frame(frame, words, error, nullptr); });
    fixed += seconds_each(10, [&] { renderer->draw_kex1_frame(ends.frame(0x8000), words, error, nullptr); });
    renderer->draw_kex1_frame(frame, words, error, nullptr);
    picture.kex1_picture = reinterpret_cast<const uint16_t*>(words.data());
    kex2 += seconds_each(10, [&] { renderer->read_picture(picture, out, error); });
    reference += seconds_each(3, [&] {
      benchmark::DoNotOptimize(kelvarn::test::reference_console_picture(picture, frame));
    });
    copy += seconds_each(200, [&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }
  const double n = double(state.iterations());
  state.counters["walk_us"] = walk / n * 1e6;
  state.counters["kex1_us"] = kex1 / n * 1e6;
  state.counters["kex1_fixed_us"] = fixed / n * 1e6;
  state.counters["kex2_us"] = kex2 / n * 1e6;
  state.counters["gpu_ratio"] = (kex1 + kex2) / copy;
  state.counters["reference_ratio"] = reference / copy;
}

void BM_ConsolePictureMenuRatio(benchmark::State& state) {
  static const auto field = kelvarn::bench::menu_like_field();
  static const auto table = kelvarn::bench::menu_table();
  picture_ratio(state, field, table);
}
BENCHMARK(BM_ConsolePictureMenuRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ConsolePictureRaceRatio(benchmark::State& state) {
  static const auto field = kelvarn::bench::race_like_field();
  static const auto table = kelvarn::bench::race_table();
  picture_ratio(state, field, table);
}
BENCHMARK(BM_ConsolePictureRaceRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
