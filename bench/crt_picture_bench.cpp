// The CRT pass with the beam on, off screen on the GPU (lavapipe here): a 320 x 224 picture and the one before it
// into a 1440 x 1080 window, as a ratio to a memcpy of one KEX1 frame buffer (0x40000 bytes) in the same run:
//   crt_ratio  read_crt_picture (held to 6,000, the 16.7 ms field);
//   cpu_ms     the process's CPU time a picture, lavapipe's threads with it: steadier than the wall time on a loaded
//              machine.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "bench_timing.h"
#include "gfx/renderer.h"
#include "support/random_picture.h"

namespace {

using kelvarn::bench::seconds_each;

void BM_CrtPictureRatio(benchmark::State& state) {
  std::string error;
  static const auto renderer = kelvarn::gfx::make_renderer(true, error);
  if (!renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  const kelvarn::gfx::RgbPicture current = kelvarn::test::random_picture(320, 224, 1);
  const kelvarn::gfx::RgbPicture previous = kelvarn::test::random_picture(320, 224, 2);
  // Four display refreshes a field, the second of them.
  const kelvarn::gfx::DisplayParams beam{1, 1, 0.7f, 4, 0.3f, 1};
  const kelvarn::gfx::BeamTiming timing{1, 1, false, 1};
  kelvarn::gfx::RgbPicture out;
  bool drawn = true;
  std::vector<uint8_t> from(0x40000, 1), to(0x40000);
  double gpu = 0, copy = 0, cpu = 0;
  for (auto _ : state) {
    timespec before, after;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    gpu += seconds_each(5, [&] {
      drawn &= renderer->read_crt_picture(current, &previous, 320, 224, 1440, 1080, {0, 0, 1440, 1080}, beam, timing,
                                          out, error);
    });
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    cpu += double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) * 1e-9;
    copy += seconds_each(200, [&] {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::ClobberMemory();
    });
  }
  if (!drawn) state.SkipWithError(error.c_str());
  state.counters["crt_ms"] = gpu / double(state.iterations()) * 1e3;
  state.counters["crt_ratio"] = gpu / copy;
  state.counters["cpu_ms"] = cpu / double(state.iterations() * 5) * 1e3;
}
BENCHMARK(BM_CrtPictureRatio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
