#pragma once
// The host's drawing of one animated scenery node by its handler (banners, objects, flags,
// billboards, animals with their part lists, the bobbing sprite) at a frame of its own or the
// node's, and the placement and bounding radius with which a node the game left out is drawn.
#include <cstdint>

#include "gfx/anim_state.h"
#include "gfx/host_draw_context.h"
#include "gfx/host_maths.h"

namespace kelvarn::gfx {

// The node's model at its camera-space matrix, appended to the current list; its frames are the
// state's when one is given, else the node's own. An unknown handler draws nothing.
void draw_anim_node(uint32_t handler, const HostMatrix& node_matrix, uint32_t node, HostDrawContext context,
                    const AnimState* state);
// Every part of an animated model's part list at a frame, each at its offset and angles from the
// context's matrix; a part count outside 1 to 63 draws nothing.
void draw_anim_parts(const HostDrawContext& context, uint32_t list, int32_t frame);
// Where a node of a left-out block stands from a view's matrix, and its bounding radius (16.16);
// false for a node the host does not draw.
bool anim_node_placement(uint32_t handler, const HostMatrix& node_matrix, uint32_t node, HostMatrix& out,
                         uint32_t& radius, const AnimState* state);
// The bobbing sprite's lift at an angle: 0.1 of its sine, 16.16.
int32_t anim_bob(uint32_t angle);

}  // namespace kelvarn::gfx
