#pragma once
// The start of every field's modern polygon build, whether or not a capture matches the picture:
// a fresh frame with its build serial, the picture's size and widening, the HUD mode, the KEX2
// planes drawn over the sprites with (in a race HUD) their covered cells, and the HUD regions.
#include <cstdint>

#include "gfx/captured_frame.h"
#include "gfx/renderer.h"

namespace kelvarn::gfx {

// Replaces `frame` by a fresh one (its lists' storage kept) holding the next build serial and these
// fields. `hud` is the setting: 0 race (the only mode whose plane covers are found), 1 fixed, 2 stretch.
void start_modern_frame(const OrvanePicture& picture, int32_t width, int32_t height, int32_t extra_columns,
                        int32_t hud, Captured3DFrame& frame);

}  // namespace kelvarn::gfx
