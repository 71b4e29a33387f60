#pragma once
// Host drawing of the dust and rotor-wash cards the game culled at the 4:3 edges, in the strips of
// a wide picture.
#include <cstdint>

namespace kelvarn::gfx {

// A particle at the game's placed matrix; rotor 1 for a rotor-wash puff, 0 for wheel dust.
void host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t rotor);

}  // namespace kelvarn::gfx
