#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "app/input_script_periodic.h"

namespace kelvarn::app {

// The race loops of the game's mode_pointer (guest word 0x060A001C): one- and two-player races.
constexpr uint32_t kRaceLoop = 0x06011170;
constexpr uint32_t kTwoPlayerRaceLoop = 0x06011108;
constexpr bool is_race_loop(uint32_t mode_pointer) {
  return mode_pointer == kRaceLoop || mode_pointer == kTwoPlayerRaceLoop;
}

class InputScript;

// The race loops read the pads one field after the field a hand-written line names, so a
// hand-written script is looked up one field back there; the recorder already wrote its lines
// that way. 1 or 0.
int race_shift(const InputScript& script, uint32_t mode_pointer);

// The buttons a script holds on each field. Lines are kept as rules, never expanded field by field,
// so a range over billions of fields costs no more than one field; lines that cover the same field
// press the buttons of both.
class InputScript {
 public:
  // Set when a file's first line is the recorder's header: its field numbers already match the
  // race loops' pad reads, so they are not shifted there.
  bool recorded = false;

  // Adds lines; rules that cover no field are dropped.
  void add(std::span<const ScriptRule> rules);

  // The two pad words for a field (0 when no line covers it).
  uint32_t pads_at(uint64_t field) const;
  // The pad words for a signed script index: none below 0.
  uint32_t pads_at_index(int64_t index) const { return index < 0 ? 0 : pads_at(uint64_t(index)); }

  // The largest field any line covers, -1 for a script without lines (capped at INT64_MAX).
  int64_t last_field() const { return last_field_; }
  bool empty() const { return last_field_ < 0; }

 private:
  // From start up to the next segment's start, the ORed pads of every whole-range line.
  struct Segment {
    uint64_t start;
    uint32_t pads;
  };

  void rebuild_segments();

  std::vector<ScriptRule> solid_;     // lines held on every field of their range
  std::vector<Segment> segments_;     // solid_ swept into disjoint pieces, ascending
  PeriodicRules periodic_;            // lines held on count fields of every period
  int64_t last_field_ = -1;
};

}  // namespace kelvarn::app
