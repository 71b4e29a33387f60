#pragma once
// What the presenter asks of the modern renderer each field, as one record of callables. Until
// that renderer is built the stand-ins make no modern picture: no widening, no polygons, and
// the switches do nothing, so the scaled picture shows without its 3D re-drawing.
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/captured_frame.h"
#include "gfx/modern_polygon.h"
#include "gfx/modern_polys_counters.h"
#include "gfx/renderer.h"

namespace kelvarn::app {

struct ModernHooks {
  std::function<void(bool on)> set_capture = [](bool) {};
  std::function<void(bool on, bool full, double aspect)> set_host_drawing = [](bool, bool, double) {};
  std::function<void(bool on)> set_float_geometry = [](bool) {};
  std::function<void(bool on)> set_anim_check = [](bool) {};
  // Dots added on each side of a w-dot picture shown at aspect c.
  std::function<int32_t(int32_t w, double c)> wide_columns = [](int32_t, double) { return 0; };
  std::function<int32_t(const uint8_t* kex2_regs)> planes_over_sprites = [](const uint8_t*) { return 0; };
  std::function<void(const uint8_t* regs, const uint8_t* vram, int32_t mask, int32_t w, int32_t h,
                     std::vector<gfx::PlaneCover>& covers)>
      plane_covers = [](const uint8_t*, const uint8_t*, int32_t, int32_t, int32_t,
                        std::vector<gfx::PlaneCover>& covers) { covers.clear(); };
  // Builds the field's modern polygons into frame, adding to the counters when given; true when
  // there is a modern picture.
  std::function<bool(const uint8_t* kex1_vram, const gfx::OrvanePicture& picture, int32_t w, int32_t h,
                     int32_t extra, int32_t hud, gfx::Captured3DFrame& frame, gfx::ModernPolysCounters* counters,
                     bool modern)>
      modern_polys = [](const uint8_t*, const gfx::OrvanePicture&, int32_t, int32_t, int32_t, int32_t,
                        gfx::Captured3DFrame&, gfx::ModernPolysCounters*, bool) { return false; };
  std::function<void(const uint8_t* kex1_vram, std::vector<gfx::ModernPolygon>& polygons)> menu_polys =
      [](const uint8_t*, std::vector<gfx::ModernPolygon>& polygons) { polygons.clear(); };
};

}  // namespace kelvarn::app
