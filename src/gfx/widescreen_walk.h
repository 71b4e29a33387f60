#pragma once
// The KEX1 command table walked for the widened HD picture of a captured frame. The picture has
// `extra_columns` more dots on each side of the console's `width`; the game's 3D polygons are replaced by
// the modern renderer's, objects the host drew beside the screen appear in the side columns, and every
// 2D HUD element is placed against the left edge, the centre or the right edge of the wide picture, or
// stretched over it.
//
// With `hud` 0 (race) a region pass first gathers the boxes of the HUD commands and of the capture's
// plane covers (keyed kPlaneCoverKey + n), groups and classifies them (hud_clusters.h) and fills the
// capture's HUD grid from the plane covers' classes. The draw pass then hands every command to be drawn
// to the sink, in drawing order:
// - the game's HUD commands placed by their class: class 0, 1 or 2 moved right by that many times the
//   extra columns, class 3 stretched from the display width to the native width; hud 1 (fixed) moves
//   every one by the extra columns, hud 2 (stretch) stretches every one;
// - without the modern flag, the game's replaced commands moved by the extra columns, except the hidden
//   (`reclipped`) ones, which are left out with their boxes recorded;
// - `replacing` after the command they belong to, moved by the extra columns, their boxes recorded;
// - `insert_before` and `insert_after` around theirs, once into each side column, clipped to it with the
//   user clip forced on in inside mode (draw-mode bit 10 set, bit 9 clear).
// With the modern flag the replaced commands are not drawn: each is a placement of the capture's
// polygons anchored to it, and the first one sets the lists' insertion chunk.
//
// What the scaled layer consumes:
// - the returned lists: one primitive per drawn command (two for a side-column command drawn into both
//   columns), appended before the sink is called with it, its system and user clips in native dots of
//   the wide picture (width + 2 x extra_columns), and the lines and chunks the sink made of it (the
//   scaled sink at the output size); `insertion_chunk` is the number of chunks made before the first
//   placement, where the modern polygons are drawn (-1 without one); `commands` and `ended` as in any walk;
// - the capture's renderer fields: `hud_grid` (kHudGridCells classes, kHudGridEmpty where no plane cover
//   lies), `anchor_counts` (elements per class), `hidden_boxes` (in the game's own dots, before placing),
//   `renderer_count` (2D commands drawn between two placements at one local origin), and for every placed
//   polygon `seen` 1, `order` (0 up, in placement order), `cx` and `cy` (the local origin in the wide
//   picture) and `native_clip` (the clip at its anchor in wide native dots, kept to `half_y` lines above
//   and below the origin when that is at least 1).
// The frame's `width` must be above 0. The grid, the counts and the boxes are reset first; a polygon whose
// `seen` is already set is not placed again, so the renderer walks a copy of the builder's frame.
#include <cstdint>
#include <span>

#include "gfx/captured_frame.h"
#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

Kex1Lists widescreen_walk(std::span<const uint8_t> vram, Captured3DFrame& frame, int32_t limit, const Kex1Sink& sink);

}  // namespace kelvarn::gfx
