#pragma once
// Side runs: at the close of a game frame the game's own routines draw once more the course blocks
// (and their scenery) that the neighbouring facing sectors would show and the game left out, for
// the sides of a wide picture. What they emit is recorded as replayed polygons of the current
// frame; guest memory, device registers and the port stack are then put back as they were, so
// the game never sees the run.
#include <cstdint>
#include <vector>

namespace kelvarn::gfx {

// views: 0 one view, 1 two. Fatal errors of the game's code end the block choice (nothing drawn)
// or the drawing (what was recorded stays); any other exception passes on after the restore.
void run_side_blocks(uint32_t views);

// Draws one view's blocks and their scenery objects through the game's routines, as the CPU of the
// view (the slave for view 1).
void draw_side_blocks(uint32_t view, uint32_t views, const std::vector<uint8_t>& blocks);

// FNV-1a over sound RAM, KEX1 video RAM, KEX2 video RAM and KEX2 colour RAM, mixed into one hash.
uint64_t machine_image_hash();

}  // namespace kelvarn::gfx
