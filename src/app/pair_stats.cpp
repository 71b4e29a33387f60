/*
 * Gathers how far two end states of the same record lie apart and prints a summary for the group.
 * add folds one object step into the per-word maxima and ratio lists and into the position lists.
 * print_pair_group sorts copies of those lists, leaving the statistics unchanged, so more steps
 * can be added after printing.
 */
#include "app/pair_stats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kelvarn::app {

namespace {

constexpr size_t kPositionWords[] = {6, 7, 8};  // x, y, z

// |a - b| of two guest words, the difference taken with 32-bit wrap-around.
int64_t word_distance(uint32_t a, uint32_t b) { return std::llabs(int64_t(int32_t(a - b))); }

// Of a sorted list of n values the element at floor((n - 1) x percent / 100); 0 when empty.
int64_t percentile(const std::vector<int64_t>& sorted, size_t percent) {
  // The index rounds down: 11 values at 90% give 10 * 90 / 100 = 9. The empty test keeps size() -
  // 1 from wrapping.
  return sorted.empty() ? 0 : sorted[(sorted.size() - 1) * percent / 100];
}

}  // namespace

void PairStats::add(std::span<const uint32_t> start, std::span<const uint32_t> full, std::span<const uint32_t> half,
                    size_t speed_word) {
  int64_t position = 0;
  // The three spans are indexed without a check, so each needs at least largest.size() words.
  for (size_t i = 0; i < largest.size(); ++i) {
    const int64_t d = word_distance(half[i], full[i]);
    largest[i] = std::max(largest[i], d);
    if (std::find(std::begin(kPositionWords), std::end(kPositionWords), i) != std::end(kPositionWords)) {
      pooled_positions.push_back(d);
      position = std::max(position, d);
    }
    const int64_t g = word_distance(full[i], start[i]);
    // A word that moved 63 or less gives no ratio, which also rules out dividing by zero. A move
    // of 64 with d = 16 adds 0.25.
    if (g > 63) ratios[i].push_back(float(d) / float(g));
    // Compared as signed, so negative speeds and those up to 4096 are left out and the divisor
    // stays positive. A speed of 8192 with d = 8 gives 0.00098, just inside the 0.001 limit of the
    // report.
    if (i == speed_word && int32_t(full[i]) > 4096)
      largest_speed_error = std::max(largest_speed_error, double(d) / int32_t(full[i]));
  }
  // One entry per step, even when it is 0, so that the report's share is taken over all steps.
  step_positions.push_back(position);
  ++steps;
}

void print_pair_group(const char* name, const PairStats& stats) {
  if (stats.steps == 0) return;
  std::printf("pairtest: %s, %llu object steps\n", name, static_cast<unsigned long long>(stats.steps));
  std::printf("pairtest: offset  median  90%%  |half - full| / |full - start| (points)  largest |half - full|\n");
  struct Row {
    size_t word;
    float median, p90;
    size_t count;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < stats.ratios.size(); ++i) {
    std::vector<float> list = stats.ratios[i];
    // A word needs ratios from at least a tenth of the steps: with 200 steps, 20 of them. The
    // empty test protects the indexing below.
    if (list.empty() || list.size() * 10 < stats.steps) continue;
    std::sort(list.begin(), list.end());
    // Ten ratios take the elements 5 and 9; for an even count the median is the upper of the
    // middle two.
    rows.push_back({i, list[list.size() / 2], list[list.size() * 9 / 10], list.size()});
  }
  // Worst median first; equal medians stay in offset order.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.median > b.median; });
  for (const Row& r : rows)
    std::printf("pairtest: +0x%03X  %7.4f  %7.4f  (%zu)  %lld\n", unsigned(4 * r.word), r.median, r.p90, r.count,
                static_cast<long long>(stats.largest[r.word]));

  std::vector<int64_t> steps = stats.step_positions;
  std::sort(steps.begin(), steps.end());
  const int64_t largest = steps.empty() ? 0 : steps.back();
  // Strictly above 256, so the count is 0 exactly when check 3 says yes for the positions.
  const auto over = static_cast<unsigned long long>(std::count_if(steps.begin(), steps.end(), [](int64_t d) { return d > 256; }));
  std::printf("pairtest: %s position |half - full|: median %lld, 90%% %lld, 99%% %lld, largest 0x%llX; over 0x100 at %llu of %zu (%.1f%%)\n",
              name, static_cast<long long>(percentile(steps, 50)), static_cast<long long>(percentile(steps, 90)),
              static_cast<long long>(percentile(steps, 99)), static_cast<unsigned long long>(largest), over, steps.size(),
              100.0 * double(over) / double(steps.size()));
  std::vector<int64_t> pooled = stats.pooled_positions;
  std::sort(pooled.begin(), pooled.end());
  std::printf("pairtest: %s position words (X, Y, Z pooled, as D0007 step 1): median %lld, 90%% %lld, 99%% %lld\n", name,
              static_cast<long long>(percentile(pooled, 50)), static_cast<long long>(percentile(pooled, 90)),
              static_cast<long long>(percentile(pooled, 99)));
  std::printf("pairtest: %s check 3: positions within 1/256 unit (0x100): %s (largest 0x%llX); speed within 0.1%%: %s (largest %.4f%%)\n",
              name, largest <= 256 ? "yes" : "NO", static_cast<unsigned long long>(largest),
              stats.largest_speed_error <= 0.001 ? "yes" : "NO", stats.largest_speed_error * 100);
}

}  // namespace kelvarn::app
