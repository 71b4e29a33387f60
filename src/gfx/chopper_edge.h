#pragma once
// Host drawing of the first course's helicopter where the game culled it at the 4:3 screen: its
// body with both rotors, or its shadow with the main rotor's, in the wide picture's strips or past
// the game's depth limit at full draw distance.
#include <cstdint>

namespace kelvarn::gfx {

// part 0 the shadow, 1 the body; the matrix address is the game's placed copy.
void host_draw_chopper_edge(uint32_t matrix, uint32_t chopper, uint32_t part);

}  // namespace kelvarn::gfx
