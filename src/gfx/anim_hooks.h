#pragma once
// Host drawing's hooks in the game's animated scenery: a node the game draws is drawn at the
// host's own frame in place of the game's polygons when the two frames differ (and drawn a second
// time at the game's frame for the anim check), and a node the game culled is drawn by the host
// when it lies on the widened screen or past the depth limit.
#include <cstdint>

namespace kelvarn::gfx {

// Before the game draws a node that passed its sphere test, at the game's matrix address.
void substitute_anim_node(uint32_t matrix, uint32_t node, uint32_t handler);
// After the game's draw: the tag 0 and part_drawn cleared.
void clear_anim_flags();
// A node whose in-view test failed, with the radius of that test (16.16).
void host_draw_anim_node(uint32_t matrix, uint32_t node, uint32_t handler, int32_t radius);
// The tag the capture copies into every polygon the game emits now; 0 when none.
uint32_t current_anim_tag();

}  // namespace kelvarn::gfx
