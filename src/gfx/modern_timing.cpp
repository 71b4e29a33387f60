/*
 * Keeps the time of each recorded build for the life of the process, so every summary covers all
 * of them and not just the last ten.
 */
#include "gfx/modern_timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kelvarn::gfx {

bool modern_timing_on() {
  // Only the variable's presence counts: an empty value also turns timing on.
  static const bool on = std::getenv("KELVARN_MODERN_MS") != nullptr;
  return on;
}

std::optional<std::string> BuildTimes::add(double ms) {
  ms_.push_back(ms);
  const size_t n = ms_.size();
  if (n % 10 != 0) return std::nullopt;
  // Selection on a copy gives the elements a full sort would put at these places.
  std::vector<double> s = ms_;
  // With 10 times this is index 5, the sixth smallest; the two middle values are not averaged.
  std::nth_element(s.begin(), s.begin() + n / 2, s.end());
  const double median = s[n / 2];
  std::nth_element(s.begin(), s.begin() + n * 99 / 100, s.end());
  // Up to 100 builds the index is the last one, so p99 equals the maximum; at 200 it is 198, the
  // second largest.
  const double p99 = s[n * 99 / 100];
  const double most = *std::max_element(s.begin(), s.end());
  char line[128];
  std::snprintf(line, sizeof line, "modern_polys: %zu builds, median %.3f ms, p99 %.3f ms, max %.3f ms\n", n, median,
                p99, most);
  return line;
}

void record_build_time(double ms) {
  static BuildTimes times;
  if (const std::optional<std::string> line = times.add(ms)) std::fputs(line->c_str(), stderr);
}

}  // namespace kelvarn::gfx
