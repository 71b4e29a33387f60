#pragma once
// Whole-model float re-draws of the object and part models the game draws, with full draw
// distance and float geometry on, so the modern picture has no near-plane or depth-limit cuts.
#include <cstdint>

namespace kelvarn::gfx {

// Before the game transforms an object model with a geometry area; a model drawn at a view's own
// matrix (a model list's) is left to the course copy.
void host_draw_object_model(uint32_t area, uint32_t model);
// The same for a part model; its polygons are marked as a part's.
void host_draw_part_model(uint32_t area, uint32_t model);

}  // namespace kelvarn::gfx
