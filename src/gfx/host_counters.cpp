/*
 * Gives access to the tallies held in the one shared host draw state, ranks its per-model counts
 * and measures elapsed time. Callers get live references to the counters, while top_models sorts a
 * copy and leaves the tally as it is.
 */
#include "gfx/host_counters.h"

#include <algorithm>

#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {

HostDrawCounters& host_draw_counters() { return host_draw_state().counters; }

std::array<uint64_t, kStep1CounterCount>& step1_counters() { return host_draw_state().step1; }

std::vector<std::pair<uint32_t, uint64_t>> top_models(size_t n) {
  const auto& keeps = host_draw_state().model_float_keeps;
  std::vector<std::pair<uint32_t, uint64_t>> models(keeps.begin(), keeps.end());
  const auto by_count = [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  };
  // Capping at the size keeps the middle iterator inside the vector when n is larger; an empty
  // tally gives an empty list.
  const size_t kept = std::min(n, models.size());
  std::partial_sort(models.begin(), models.begin() + ptrdiff_t(kept), models.end(), by_count);
  models.resize(kept);
  return models;
}

double elapsed_ms(std::chrono::steady_clock::time_point since) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count()) /
         1e6;
}

}  // namespace kelvarn::gfx
