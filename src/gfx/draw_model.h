#pragma once
// The host's re-draw of one guest model: the game's own vertex transform and projection, near,
// facing and depth tests, polygon kinds with their command words and gouraud colours, and every
// surviving polygon appended to the current host polygon list with its corners in camera space.
#include <cstdint>

#include "gfx/host_draw_context.h"

namespace kelvarn::gfx {

// Draws the model at a guest address (read as a point model when point is set) under a context.
// Never fails: an invalid model draws nothing, and a polygon of a kind outside the game's table
// is dropped alone.
void draw_model(const HostDrawContext& context, uint32_t model, bool point);

}  // namespace kelvarn::gfx
