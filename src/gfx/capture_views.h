#pragma once
// A check of one frame's captured vertices against the game's own screen points: each vertex is
// projected again on the host as the game projects it and compared with the point the game wrote.
#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// Car parts are left out. A clipped polygon's corners above or below the window (clip-code bit 0
// or 1) and vertices at or behind the eye (z <= 0) are not compared; a vertex is within a dot
// when both of its projected coordinates are at most 1 away from the game's.
CaptureStatistics count_capture_views(const FrameCapture& frame);

}  // namespace kelvarn::gfx
