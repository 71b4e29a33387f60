#pragma once
// The anim check: every animated node the host drew a second time at the game's own frame, held
// against the polygons the game drew for it (those carrying its tag), counted in the comparison
// counters 6 to 10 (made again, same polygon count, polygons, corners equal, words equal).
#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// On the frame just closed, while the anim check is on; the check lists are the frame's.
void check_anim_nodes(const FrameCapture& frame);

}  // namespace kelvarn::gfx
