#pragma once
// What the presenter and run's pictures ask of the modern renderer each field, as one record of
// callables: the real ones from real_modern_hooks, fakes in tests. The defaults make no modern
// picture: no widening, no polygons, and the switches do nothing.
#include <cstdint>
#include <functional>
#include <span>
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
  // Builds the field's modern polygons into frame from the KEX1 video RAM being shown, adding to
  // the counters when given; true when there is a modern picture.
  std::function<bool(std::span<const uint8_t> kex1_vram, const gfx::OrvanePicture& picture, int32_t w, int32_t h,
                     int32_t extra, int32_t hud, gfx::Captured3DFrame& frame, gfx::ModernPolysCounters* counters,
                     bool modern)>
      modern_polys = [](std::span<const uint8_t>, const gfx::OrvanePicture&, int32_t, int32_t, int32_t, int32_t,
                        gfx::Captured3DFrame&, gfx::ModernPolysCounters*, bool) { return false; };
  std::function<void(std::span<const uint8_t> kex1_vram, std::vector<gfx::ModernPolygon>& polygons)> menu_polys =
      [](std::span<const uint8_t>, std::vector<gfx::ModernPolygon>& polygons) { polygons.clear(); };
};

// The modern renderer's own functions: the capture's and host drawing's switches, the widening,
// the planes over the sprites and the per-field polygon builds. A KEX1 image that is not the
// whole 512 KB video RAM matches no capture.
ModernHooks real_modern_hooks();

}  // namespace kelvarn::app
