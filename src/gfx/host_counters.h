#pragma once
// Host drawing's statistics for run's reports: counters that only grow, read by position.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kelvarn::gfx {

inline constexpr size_t kHostDrawCounterCount = 85;
inline constexpr size_t kStep1CounterCount = 11;

struct HostDrawCounters {
  // By position: 0 frames closed, 1 views drawn, ... 45-76 the facing tally, four per polygon class
  // (course blocks, point lists, car parts, other 3D), 77-84 the game's near-plane drops. Positions
  // 27-30 stand for the time list and the longest time, kept beside the block as floats.
  std::array<uint64_t, kHostDrawCounterCount> at{};
  std::vector<float> frame_ms;  // host draw time of each closed frame, at most a million entries
  float longest_ms = 0;
};

HostDrawCounters& host_draw_counters();
// The comparison counters of the host's re-drawing against the game's own (cars, animated nodes).
std::array<uint64_t, kStep1CounterCount>& step1_counters();
// The facing tally's (model address, float keeps) pairs of other 3D, largest count first (lower address first on a tie), at
// most n.
std::vector<std::pair<uint32_t, uint64_t>> top_models(size_t n);

// Milliseconds of the steady clock since a time.
double elapsed_ms(std::chrono::steady_clock::time_point since);

}  // namespace kelvarn::gfx
