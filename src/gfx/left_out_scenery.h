#pragma once
// At full draw distance, the scenery nodes of the course blocks the game left out of a view: each
// placed from the view's matrix as its handler places it, animated by the host's own state, and
// faded with its block by the backdrop rule; the far survey counts them by their block's class.
#include <cstdint>

namespace kelvarn::gfx {

// View 0 or 1; with two views, view 1 takes the second scenery set.
void draw_left_out_scenery(int view, bool two_views);

}  // namespace kelvarn::gfx
