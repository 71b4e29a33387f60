// Pacing accuracy on the host's clock with the fake renderer, window and sound output, against a
// bare loop of absolute deadlines one field apart.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/presenter.h"
#include "machine/devices.h"
#include "machine/machine.h"
#include "support/fake_host.h"
#include "support/fake_renderer.h"
#include "support/temp_dir.h"

namespace {

using namespace kelvarn;

constexpr int32_t kFields = 600;
// About 16,683,333.3 ns, kept as a double because it is not a whole number; 600 fields last about
// ten seconds.
constexpr double kFieldNs = 50'050'000.0 / 3;

// Takes its own copy to sort and needs at least one value. The index is cut down to a whole number
// and capped at the last: 600 values at 0.5 give index 300.
int64_t at_quantile(std::vector<int64_t> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(size_t(double(values.size()) * q), values.size() - 1)];
}

void report(benchmark::State& state, const std::vector<int64_t>& wakes, const std::vector<int64_t>& late) {
  // The mean over all the intervals depends only on the first and last wake, so at least two are
  // needed. A mean 1,668 ns too long reports about +100 ppm.
  const double mean = double(wakes.back() - wakes.front()) / double(wakes.size() - 1);
  state.counters["period_ppm"] = (mean - kFieldNs) / kFieldNs * 1e6;
  state.counters["late_p50_us"] = double(at_quantile(late, 0.5)) / 1e3;
  state.counters["late_p99_us"] = double(at_quantile(late, 0.99)) / 1e3;
}

void BM_PresenterPacing(benchmark::State& state) {
  for (auto _ : state) {
    orv::Machine::reset_for_tests();
    orv::Machine& m = orv::Machine::instance();
    orv::attach_devices(m);
    test::VirtualClock display_clock;
    test::FakeRenderer renderer(display_clock);
    test::FakeWindow window;
    test::FakeAudio audio;
    test::TempDir dir;
    const std::string file = (dir / "frames.csv").string();
    {
      // This block ends the presenter and then the log, in reverse order of declaration, before
      // the file is read back below.
      std::string error;
      auto log = app::open_frame_log(file, error, false);
      app::Presenter presenter(&window, &renderer, &audio, 4.0 / 3.0, log.get(), 0, 0, 0, {}, false);
      for (int32_t i = 0; i < kFields; ++i) {
        // No game runs here, so the field number is advanced by hand before each call.
        m.field += 1;
        presenter.present_field(m);
      }
    }
    std::ifstream in(file);
    std::string line;
    // The first line is dropped unparsed; the cells of the later lines must be whole numbers,
    // since std::stoll throws on anything else.
    std::getline(in, line);
    std::vector<int64_t> wakes, late, phase;
    int64_t previous_deadline = -1;
    while (std::getline(in, line)) {
      std::vector<int64_t> v;
      std::stringstream cells(line);
      for (std::string cell; std::getline(cells, cell, ',');) v.push_back(std::stoll(cell));
      wakes.push_back(v[6]);
      late.push_back(std::abs(v[7]));
      // Cell 10 is measured against the previous row's deadline, cell 5, plus 6 ms. The first row
      // has none, so phase holds one value fewer than wakes, and previous_deadline may change only
      // after this test.
      if (previous_deadline >= 0) phase.push_back(std::abs(v[10] - (previous_deadline + 6'000'000)));
      previous_deadline = v[5];
    }
    report(state, wakes, late);
    state.counters["phase_p99_us"] = double(at_quantile(phase, 0.99)) / 1e3;
  }
}
BENCHMARK(BM_PresenterPacing)->Iterations(1)->Unit(benchmark::kSecond);

// The reference: absolute clock_nanosleep deadlines one field apart.
void BM_AbsoluteSleepReference(benchmark::State& state) {
  for (auto _ : state) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t base = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    std::vector<int64_t> wakes, late;
    for (int64_t n = 1; n <= kFields; ++n) {
      // Each deadline is worked out from base, multiplying before dividing, so rounding never
      // builds up: n = 1 gives 16,683,333 ns and n = 3 exactly 50,050,000.
      const int64_t deadline = base + n * 50'050'000 / 3;
      const timespec at{time_t(deadline / 1'000'000'000), long(deadline % 1'000'000'000)};
      // A signal can end the sleep early with a non-zero result; as the deadline is absolute,
      // sleeping again does not push it back.
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
      }
      clock_gettime(CLOCK_MONOTONIC, &now);
      const int64_t wake = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
      wakes.push_back(wake);
      late.push_back(std::abs(wake - deadline));
    }
    report(state, wakes, late);
  }
}
BENCHMARK(BM_AbsoluteSleepReference)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
