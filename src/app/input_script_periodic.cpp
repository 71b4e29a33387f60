#include "app/input_script_periodic.h"

#include <algorithm>

namespace kelvarn::app {

void PeriodicRules::add(std::span<const ScriptRule> rules) {
  std::vector<Phase*> touched;
  for (const ScriptRule& rule : rules) {
    Phase& phase = groups_[{rule.period, rule.count}][rule.first % rule.period];
    if (phase.reach.size() == phase.rules.size()) touched.push_back(&phase);  // the first of this batch
    phase.rules.push_back(rule);
  }
  for (Phase* phase : touched) {
    std::stable_sort(phase->rules.begin(), phase->rules.end(),
                     [](const ScriptRule& a, const ScriptRule& b) { return a.first < b.first; });
    phase->reach.clear();
    uint64_t reach = 0;
    for (const ScriptRule& r : phase->rules) phase->reach.push_back(reach = std::max(reach, r.last));
  }
}

// Every line of the phase starts in the held part's phase, so it holds the field when it has begun
// and not yet ended.
uint32_t PeriodicRules::phase_pads(const Phase& p, uint64_t field) {
  uint32_t pads = 0;
  auto end = std::upper_bound(p.rules.begin(), p.rules.end(), field,
                              [](uint64_t f, const ScriptRule& r) { return f < r.first; });
  for (size_t i = size_t(end - p.rules.begin()); i-- > 0 && p.reach[i] >= field;)
    if (field <= p.rules[i].last) pads |= p.rules[i].pads;
  return pads;
}

uint32_t PeriodicRules::pads_at(uint64_t field) const {
  uint32_t pads = 0;
  for (const auto& entry : groups_) {
    const auto [period, count] = entry.first;
    const auto& group = entry.second;
    // The phases whose held part [phase, phase + count) covers the field's phase x, modulo the
    // period: phase in [x - count + 1, x], which wraps below 0 for a small x.
    const uint64_t x = field % period;
    auto scan = [&](uint64_t low, uint64_t high) {
      for (auto p = group.lower_bound(low); p != group.end() && p->first <= high; ++p) pads |= phase_pads(p->second, field);
    };
    if (x + 1 >= count) {
      scan(x + 1 - count, x);
    } else {
      scan(0, x);
      scan(period - (count - 1 - x), period - 1);
    }
  }
  return pads;
}

}  // namespace kelvarn::app
