#pragma once
// The fades of a view's course blocks, after the view's blocks are drawn (the calls are laid out in
// course_view_blocks.h).
#include <cstddef>
#include <vector>

#include "gfx/far/course_view_blocks.h"
#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

// Unless KELVARN_FADE_OFF: runs the backdrop rule for the view, gives every polygon of each drawn
// block its block's fade (host drawing counters 41 and 42 count the blocks left out and fading),
// then removes the polygons from `first` on whose fade is 1 or more; the rest keep their order.
// Polygons outside every range keep fade 0.
void fade_course_view(int view, const CourseViewBlocks& blocks, std::vector<HostPolygon>& list, size_t first);

}  // namespace kelvarn::gfx
