#pragma once
// The statistics of one group of the pair test: for every word of a car record, how far the
// half-step leg ended from the whole-step leg, against how far the whole steps moved it.
#include <cstdint>
#include <span>
#include <vector>

namespace kelvarn::app {

struct PairStats {
  explicit PairStats(size_t words) : ratios(words), largest(words, 0) {}

  // Adds one object step: the record's words at the pair's start, after the whole steps and after
  // the half steps. Words 6 to 8 are the position; speed_word is the record's speed.
  void add(std::span<const uint32_t> start, std::span<const uint32_t> full, std::span<const uint32_t> half,
           size_t speed_word);

  std::vector<std::vector<float>> ratios;  // per word: |half - full| / |full - start|, when it moved over 63
  std::vector<int64_t> largest;            // per word: the largest |half - full|
  std::vector<int64_t> step_positions;     // per step: the largest of the three position differences
  std::vector<int64_t> pooled_positions;   // every position word's difference
  double largest_speed_error = 0;          // relative to the whole steps' speed
  uint64_t steps = 0;
};

// Prints the group's report lines ("pairtest: NAME, N object steps", ...) on standard output;
// nothing for a group without steps.
void print_pair_group(const char* name, const PairStats& stats);

}  // namespace kelvarn::app
