#pragma once
// The game's visible-section list of a view: the course blocks it draws this frame.
#include <array>
#include <cstdint>

#include "gfx/far/backdrop_state.h"

namespace kelvarn::gfx {

// 1 for each block the list of view 0 or 1 holds: its signed count cut at 128, its block numbers
// masked with 0x7F.
std::array<uint8_t, kCourseBlocks> visible_sections(int view);

}  // namespace kelvarn::gfx
