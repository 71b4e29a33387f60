#pragma once
// A host model of the 2D clipper, written from the clipper's rules alone to check the port
// against: the first-vertex move of the outer-window driver, the first list, both passes with
// their integer crossings and the divider rule, the cut-point pass with its splits, duplicates
// and first-point moves. It works on copies of the area's and the commands' bytes, so the lists'
// overlaps (the second list's closing copy inside the third) come out as in guest memory.
#include <array>
#include <cstdint>
#include <string>

namespace kelvarn::test {

// The game's decision tables as planted: the passes' entries by outcode pair and the cut-point
// entries by point count.
struct ClipTables {
  std::array<int16_t, 16> first_pass{}, second_pass{};
  std::array<int16_t, 17> cut_points{};
};

// What a clip driver reads and changes.
struct ClipCase {
  std::array<uint8_t, 512> area{};      // the geometry area's first 512 bytes, big-endian
  std::array<uint8_t, 128> commands{};  // the command the work names and the three after it
  std::array<uint32_t, 4> points{};     // the vertex slots' packed screen points
  std::array<uint8_t, 4> codes{};       // and their code bytes (bit 2: off screen)
  uint32_t outcodes = 0;                // one byte a slot, slot 0 highest
};

struct ClipOutcome {
  bool drawn = false;
  std::string fatal;     // empty when the clip ran to its end
  uint32_t command = 0;  // the command the work names at the end, counted from the first
};

// The outer-window driver (vertex count 3 or 4) or, with outer false, the screen driver.
ClipOutcome ref_clip_2d(ClipCase& c, const ClipTables& tables, bool outer, uint32_t count);

}  // namespace kelvarn::test
