// The console-exact KEX2 picture of a race-like field at 320 x 224, on the GPU (lavapipe here) and by the
// CPU reference, each as a ratio to a memcpy of one KEX1 frame buffer (0x40000 bytes) in the same run:
//   kex2_gpu_ratio        read_picture (held to 250);
//   kex2_reference_ratio  reference_kex2_picture (held to 2,000).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench_timing.h"
#include "gfx/renderer.h"
#include "support/kex2_reference.h"
#include "support/kex2_state.h"

namespace {

using kelvarn::bench::seconds_each;
using kelvarn::test::Kex2State;

// A rotating cell road whose lower half takes parameter table B by window, a 256-colour HUD on NBG0, a
// 16-colour sky on NBG1, a full sprite layer, colour calculation and offset; the character data random.
Kex2State race_like_field() {
  Kex2State s = Kex2State::random(7);
  std::fill(s.regs.begin(), s.regs.end(), 0);
  s.set("display_on", 1);
  s.set("cram_mode", 1);
  s.rotation_identity(0x40000);
  s.rotation_word(true, 0x1C, 0x00020000);
  s.set("rbg0.on", 1);
  s.set("rbg0.priority", 2);
  s.set("rbg0.pattern", 0x8000);
  s.set("rbg0.table_select", 3);
  s.set("rbg0.param_window", 2);
  s.window(0, 0, 112, 639, 223);
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", 6);
  s.set("nbg0.colours", 1);
  s.set("nbg0.pattern", 0x8000);
  s.set("nbg0.zoom_x", 1);
  s.set("nbg0.zoom_y", 1);
  s.set("nbg1.on", 1);
  s.set("nbg1.priority", 1);
  s.set("nbg1.pattern", 0x8000);
  s.set("nbg1.map01", 0x0404);
  s.set("nbg1.zoom_x", 1);
  s.set("nbg1.zoom_y", 1);
  s.set("sprite.priority0", 4);
  s.set("sprite.priority1", 5);
  s.set("sprite.calc", 1);
  s.set("sprite.calc_number", 4);
  s.set("sprite.ratio0", 16);
  s.set("nbg0.calc", 1);
  s.set("nbg0.ratio", 8);
  s.set("nbg0.offset", 1);
  s.set("offset_a.r", 0x010);
  s.set("back.address_high", 1);
  s.set("back.address", 0xF800);
  return s;
}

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
