#pragma once
// The host draw check (run's anim check): every model of a model list the game drew in the frame
// is drawn again by the host for the game's view, once whole and once with the host's own tests,
// and each of the game's polygons of it is held against the host's. Diagnostic: it changes nothing
// that is drawn.
#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// Counts into the comparison counters 0 to 5: polygons made again, corners equal, words equal,
// missing from the whole draw; polygons the host's tests would drop, by the screen test and at a
// near-plane cut. The frame's views must still be the frame's own.
void check_list_models(const FrameCapture& frame);

}  // namespace kelvarn::gfx
