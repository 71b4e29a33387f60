#pragma once
// Each field's modern polygon build: finds the captured game frame whose commands stand in the KEX1
// video RAM being shown and turns it into the field's Captured3DFrame, as modern polygons for the
// modern renderer or as the widened commands of the HD picture on a wide screen, with what the
// widescreen HUD needs either way.
#include <cstdint>

#include "gfx/captured_frame.h"
#include "gfx/modern_polys_counters.h"
#include "gfx/renderer.h"

namespace kelvarn::gfx {

// Builds `frame` from the process's capture ring. `kex1_vram` is the 512 KB KEX1 video RAM image
// being shown, or null (nothing matches then); `width` x `height` the console picture, widened by
// `extra_columns` dots on each side; `hud` the setting (0 race, 1 fixed, 2 stretch); `modern` the
// modern renderer is selected. True when a race capture was found and converted; either way the
// frame holds the picture's size, HUD and plane fields. The counters, when given, are only added to.
bool modern_polys(const uint8_t* kex1_vram, const OrvanePicture& picture, int32_t width, int32_t height,
                  int32_t extra_columns, int32_t hud, Captured3DFrame& frame, ModernPolysCounters* counters,
                  bool modern);

}  // namespace kelvarn::gfx
