#pragma once
// The HD picture's widening on a wide screen: the game clipped its polygons against a 4:3 window,
// so those reaching into the extra columns are clipped again against the widened window, and the
// polygons the game's table does not hold (side runs, refused depth buckets) are slotted in beside
// the game's own polygons of their list.
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"
#include "gfx/captured_frame.h"
#include "gfx/modern_polys_counters.h"

namespace kelvarn::gfx {

// Appends the byte addresses in KEX1 video RAM of the polygon's own 32-byte commands.
void append_command_addresses(const CapturePolygon& polygon, std::vector<uint32_t>& addresses);

// Fills the frame's `reclipped`, `replacing`, `insert_before` and `insert_after` from the shown
// capture for `extra_columns` dots on each side, the lists by address, and adds to `inserted`,
// `inserted_replayed` and `reclipped`.
void widen_capture(const FrameCapture& capture, int32_t extra_columns, Captured3DFrame& frame,
                   ModernPolysCounters& counters);

}  // namespace kelvarn::gfx
