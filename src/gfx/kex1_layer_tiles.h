#pragma once
// The tiles of 16 x 16 pixels of a KEX1 frame buffer that the walk's chunks can draw into: the resolve pass
// of the KEX1 layer draws only these, so that a table of a few sprites does not shade the whole target.
#include <cstdint>
#include <vector>

#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

inline constexpr int32_t kKex1Tile = 16;

// Every tile of a width x height target (numbered row by row) holding a pixel that some chunk's steps or gap
// pixels reach within its primitive's system clip, each once, in increasing order; tiles no chunk reaches
// may be among them.
void kex1_chunk_tiles(const Kex1Lists& lists, int32_t width, int32_t height, std::vector<uint32_t>& tiles);

}  // namespace kelvarn::gfx
