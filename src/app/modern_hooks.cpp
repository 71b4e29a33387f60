/*
 * Fills a ModernHooks record with the gfx functions, so that callers reach the renderer only
 * through the record. Seven members take a function as it is; the two polygon builds go through
 * lambdas that first pass the KEX1 image through whole_vram.
 */
#include "app/modern_hooks.h"

#include "gfx/capture_state.h"
#include "gfx/host_draw_state.h"
#include "gfx/menu_polys.h"
#include "gfx/modern_polys.h"
#include "gfx/plane_covers.h"
#include "gfx/planes_over_sprites.h"
#include "gfx/shown_capture.h"
#include "gfx/wide_columns.h"

namespace kelvarn::app {

namespace {

// The builds read the whole video RAM; a shorter image is treated as none.
std::span<const uint8_t> whole_vram(std::span<const uint8_t> vram) {
  // The sizes must be equal, so a longer image also becomes an empty span.
  return vram.size() == gfx::kKex1VramBytes ? vram : std::span<const uint8_t>();
}

}  // namespace

ModernHooks real_modern_hooks() {
  // A member left unassigned here would silently keep its do-nothing default.
  ModernHooks hooks;
  hooks.set_capture = gfx::set_capture;
  hooks.set_host_drawing = gfx::set_host_drawing;
  hooks.set_float_geometry = gfx::set_float_geometry;
  hooks.set_anim_check = gfx::set_anim_check;
  hooks.wide_columns = gfx::wide_columns;
  hooks.planes_over_sprites = gfx::planes_over_sprites;
  hooks.plane_covers = gfx::plane_covers;
  hooks.modern_polys = [](std::span<const uint8_t> vram, const gfx::OrvanePicture& picture, int32_t w, int32_t h,
                          int32_t extra, int32_t hud, gfx::Captured3DFrame& frame,
                          gfx::ModernPolysCounters* counters, bool modern) {
    // The builder gets a bare pointer without a length, so the size has to be checked here.
    const std::span<const uint8_t> shown = whole_vram(vram);
    return gfx::modern_polys(shown.empty() ? nullptr : shown.data(), picture, w, h, extra, hud, frame, counters,
                             modern);
  };
  hooks.menu_polys = [](std::span<const uint8_t> vram, std::vector<gfx::ModernPolygon>& polygons) {
    gfx::menu_polys(whole_vram(vram), polygons);
  };
  return hooks;
}

}  // namespace kelvarn::app
