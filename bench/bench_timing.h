#pragma once
// Timing for the ratio benchmarks, which measure a piece of work and its yardstick in the same run.
#include <chrono>

namespace kelvarn::bench {

// Seconds per call of f, over reps calls.
template <typename F>
double seconds_each(int reps, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

}  // namespace kelvarn::bench
