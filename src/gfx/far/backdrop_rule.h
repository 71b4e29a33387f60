#pragma once
// The backdrop rule: far course blocks that the game never draws can stand where the game shows its
// painted backdrop, and would hang over the sky. The rule groups the view's candidate blocks into
// pieces, decides a new piece out when more than half of the screen columns it stands in show the
// sky below it, keeps decisions while a block is drawn in consecutive frames without a camera jump,
// brings a piece back when the game's own visible list takes one of its blocks, and moves each drawn
// block's fade towards its decision by 1/16 a frame (1/32 while half-stepping at 60 Hz).
#include <vector>

#include "gfx/far/course_view_blocks.h"
#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

// Decides the view's blocks and updates its BackdropState with the frame stamp (host drawing
// counter 0). list holds the blocks' polygons at their ranges; the game's own polygons of the
// capture's current frame in the view cover the screen too. With KELVARN_FADE_LOG set, the
// decisions are written to standard error.
void backdrop_rule(int view, const CourseViewBlocks& blocks, const std::vector<HostPolygon>& list);

}  // namespace kelvarn::gfx
