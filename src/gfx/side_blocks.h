#pragma once
// The course blocks a side run draws: those the game's selection rule gives for the two facing
// sectors beside a view's own, less those the game selected itself. Block numbers are 0-127.
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// The blocks the game's selection rule picks for a facing sector within the selection's run byte
// and polygon budget, in the rule's order.
std::vector<uint8_t> sector_blocks(const BlockSelection& selection, uint32_t sector);

// A view's blocks for a side run: the neighbouring sectors' blocks the game did not select, each
// once; none when the view's selection is missing or stale.
std::vector<uint8_t> neighbour_blocks(uint32_t view);

}  // namespace kelvarn::gfx
