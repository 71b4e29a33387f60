#pragma once
// The close of one game frame of host drawing, run by the capture's frame end before the frame
// goes into the ring: the work that needs the whole frame (the course copy and the left-out
// scenery of each view, the animated-node states' step), the hand-over of the frame's host
// polygons and objects, the frame checks, the frame's time, and the reset of everything that
// lives for one frame.
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// two_views is 1 when the game finished a two-view command table. With host drawing on the frame
// takes the main list's and the object list's storage (what it held is dropped), the frame stamp
// (host drawing counter 0) grows and the time list, the longest time and counters 1 and 32 are
// kept; on or off, the frame's views, notes, lists and draw time are forgotten.
void finish_host_field(FrameCapture& frame, uint32_t two_views);

}  // namespace kelvarn::gfx
