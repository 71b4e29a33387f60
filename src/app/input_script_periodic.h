#pragma once
// The periodic lines of an input script, indexed so that a field costs about the lines that can
// hold it instead of every line: lines are grouped by period and held count, and within a group by
// phase (first field modulo the period), so that only the phases whose held part covers the field
// are looked at; within a phase, lines are sorted by first field and scanned back only while an
// earlier line still reaches the field.
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

namespace kelvarn::app {

// One script line: its buttons are held on every field F from first to last inclusive for which
// (F - first) modulo period is below count. pads holds port 1 in the low half, port 2 in the high.
struct ScriptRule {
  uint64_t first = 0;
  uint64_t last = 0;
  uint64_t period = 1;
  uint64_t count = 1;
  uint32_t pads = 0;
};

class PeriodicRules {
 public:
  // Adds lines, each with 0 < count < period and first <= last.
  void add(std::span<const ScriptRule> rules);
  // The ORed pads of every line that holds the field.
  uint32_t pads_at(uint64_t field) const;

 private:
  struct Phase {
    std::vector<ScriptRule> rules;  // by first field; of equal ones, the one added first
    std::vector<uint64_t> reach;    // largest last field among rules[0..i]
  };
  using Group = std::map<uint64_t, Phase>;  // by phase: the first field modulo the period

  static uint32_t phase_pads(const Phase& p, uint64_t field);

  std::map<std::pair<uint64_t, uint64_t>, Group> groups_;  // by (period, count)
};

}  // namespace kelvarn::app
