#pragma once
// Diagnostic counts of the game's culling against a float reading of the same polygon, kept in
// host drawing's counters when KELVARN_STEP1 is set and the capture is on.
#include <cstdint>

namespace kelvarn::gfx {

// After the game's facing test of a polygon work record (culled: the game drops the polygon).
void tally_facing(uint32_t work, uint32_t culled);
// A polygon the game dropped at the near plane.
void tally_near_cull(uint32_t work);

}  // namespace kelvarn::gfx
