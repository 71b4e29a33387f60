#include "app/input_script.h"

#include <algorithm>
#include <array>
#include <limits>

namespace kelvarn::app {

namespace {

// The last field a periodic line holds: the end of the last period's held part that the range reaches.
uint64_t last_held(const ScriptRule& r) {
  const uint64_t tail = (r.last - r.first) % r.period;
  return tail < r.count ? r.last : r.last - (tail - r.count + 1);
}

int64_t capped(uint64_t field) {
  return int64_t(std::min<uint64_t>(field, uint64_t(std::numeric_limits<int64_t>::max())));
}

}  // namespace

int race_shift(const InputScript& script, uint32_t mode_pointer) {
  return is_race_loop(mode_pointer) && !script.recorded ? 1 : 0;
}

void InputScript::add(std::span<const ScriptRule> rules) {
  std::vector<ScriptRule> periodic;
  for (const ScriptRule& r : rules) {
    if (r.last < r.first || r.count == 0 || r.period == 0) continue;
    if (r.count >= r.period) {
      solid_.push_back(r);
      last_field_ = std::max(last_field_, capped(r.last));
    } else {
      periodic.push_back(r);
      last_field_ = std::max(last_field_, capped(last_held(r)));
    }
  }
  periodic_.add(periodic);
  rebuild_segments();
}

// Sweeps the range starts and ends in field order, counting for each of the 32 pad bits how many
// ranges hold it, so that every piece between two boundaries gets the OR of the ranges over it.
void InputScript::rebuild_segments() {
  struct Edge {
    uint64_t at;
    uint32_t pads;
    int step;
  };
  std::vector<Edge> edges;
  edges.reserve(solid_.size() * 2);
  for (const ScriptRule& r : solid_) {
    edges.push_back({r.first, r.pads, +1});
    if (r.last != std::numeric_limits<uint64_t>::max()) edges.push_back({r.last + 1, r.pads, -1});
  }
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });

  segments_.clear();
  std::array<int64_t, 32> holders{};
  for (size_t i = 0; i < edges.size();) {
    const uint64_t at = edges[i].at;
    for (; i < edges.size() && edges[i].at == at; ++i)
      for (int bit = 0; bit < 32; ++bit)
        if (edges[i].pads >> bit & 1) holders[size_t(bit)] += edges[i].step;
    uint32_t pads = 0;
    for (int bit = 0; bit < 32; ++bit)
      if (holders[size_t(bit)] > 0) pads |= uint32_t(1) << bit;
    if (segments_.empty() || segments_.back().pads != pads) segments_.push_back({at, pads});
  }
}

uint32_t InputScript::pads_at(uint64_t field) const {
  uint32_t pads = 0;
  auto seg = std::upper_bound(segments_.begin(), segments_.end(), field,
                              [](uint64_t f, const Segment& s) { return f < s.start; });
  if (seg != segments_.begin()) pads = std::prev(seg)->pads;
  pads |= periodic_.pads_at(field);
  return pads;
}

}  // namespace kelvarn::app
