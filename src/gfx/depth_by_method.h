#pragma once
// A polygon's depth by the depth method its attribute names in the game's tables, as the game's
// own depth routines give it, so that host and game depths agree.
#include <array>
#include <cstdint>

namespace kelvarn::gfx {

// From the quantised depths of corners A to D (a triangle's D is not read): the nearest, the
// farthest, the farthest pushed back by 4 units, or else the average. Never fails: a method
// outside the game's table takes the average.
int32_t depth_by_method(bool triangle, uint16_t attribute, const std::array<int32_t, 4>& z);

}  // namespace kelvarn::gfx
