#pragma once
// The object check (KELVARN_OBJ_CHECK): the game's polygons of the object models host drawing
// re-drew whole in the frame, looked for among the host's polygons of the same model; for those not
// found, why the host's float facing test may have dropped what the game kept. Diagnostic: its
// counts are process-wide and only printed.
#include <array>
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

struct ObjectCheckCounts {
  uint64_t captured = 0;
  uint64_t matched = 0;
  uint64_t no_host_polygon = 0;  // the host drew no polygon of its model
  uint64_t not_matched = 0;
  uint64_t float_culls = 0;  // of those not matched, culled by the float facing test
  uint64_t behind = 0;       // a corner at or behind the eye
  uint64_t no_cull_bit = 0;  // no facing test asked for
  std::array<uint64_t, 5> game_cross{};  // float culls by the game's |cross| 0, 1, 2, 3, 4 or more
  double largest_cross = 0;              // of the float culls
  uint64_t past_rounding_bound = 0;      // float culls the game's whole-dot rounding cannot explain
};
const ObjectCheckCounts& object_check_counts();
void reset_object_check_for_tests();

// With KELVARN_OBJ_CHECK set: checks the closing frame, printing its first failures and, at frame
// stamps that are multiples of 100, the counts so far.
void check_objects(const FrameCapture& frame);

}  // namespace kelvarn::gfx
