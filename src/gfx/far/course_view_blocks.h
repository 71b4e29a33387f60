#pragma once
// What the course copy hands the backdrop rule of one view. Its calls, per view in a frame:
//
//   update_view_state(view);                 // first: the game's visible list, the camera jump
//   size_t first = list.size();              // list: the current HostPolygon list
//   CourseViewBlocks blocks;
//   ... draw each course block model into the list; for the block b that owns the model, the
//       first time in the view: blocks.ranges[b] = {its first polygon, the list's length after};
//       blocks.far[b] = the block is a far candidate: not visible in backdrop_state(view) and
//       standing above the horizon ...
//   fade_course_view(view, blocks, list, first);   // the rule, then the fades and their removal
//
// The ranges lie within [first, list.size()). Afterwards backdrop_state(view) holds each block's
// fade and, in `stamp`, the frame stamp + 1 of the frames it was drawn in, for the hooks that give
// a block's scenery and cars its fade.
// Under KELVARN_FADE_OFF both calls do nothing, so every polygon keeps fade 0 and the view's
// BackdropState stays as it is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "gfx/far/backdrop_state.h"

namespace kelvarn::gfx {

// Host polygons [begin, end) of the current list.
struct BlockRange {
  size_t begin = 0, end = 0;
};

struct CourseViewBlocks {
  std::array<std::optional<BlockRange>, kCourseBlocks> ranges{};  // none: not drawn in this view
  std::array<uint8_t, kCourseBlocks> far{};                       // a far candidate for the rule
};

}  // namespace kelvarn::gfx
