#include "gfx/modern_frame_start.h"

#include <utility>

#include "gfx/hud_regions.h"
#include "gfx/plane_covers.h"
#include "gfx/planes_over_sprites.h"

namespace kelvarn::gfx {
namespace {

// Process-wide, counted before each build.
int64_t g_build_serial = 0;

// A fresh frame that keeps the lists' storage: the build runs every field and would otherwise
// allocate and grow every list again each time.
void reset_keeping_storage(Captured3DFrame& frame) {
  Captured3DFrame fresh;
  const auto keep = [](auto& from, auto& to) {
    from.clear();
    to.swap(from);
  };
  keep(frame.polygons, fresh.polygons);
  keep(frame.replaced, fresh.replaced);
  keep(frame.insert_before, fresh.insert_before);
  keep(frame.insert_after, fresh.insert_after);
  keep(frame.reclipped, fresh.reclipped);
  keep(frame.replacing, fresh.replacing);
  keep(frame.hidden_boxes, fresh.hidden_boxes);
  keep(frame.plane_covers, fresh.plane_covers);
  keep(frame.hud_regions, fresh.hud_regions);
  keep(frame.hud_grid, fresh.hud_grid);
  frame = std::move(fresh);
}

}  // namespace

void start_modern_frame(const OrvanePicture& picture, int32_t width, int32_t height, int32_t extra_columns,
                        int32_t hud, Captured3DFrame& frame) {
  reset_keeping_storage(frame);
  frame.serial = ++g_build_serial;
  frame.width = width;
  frame.extra_columns = extra_columns;
  frame.hud = hud;
  frame.planes_over_sprites = planes_over_sprites(picture.kex2_regs);
  if (hud == 0) {
    plane_covers(picture.kex2_regs, picture.kex2_vram, frame.planes_over_sprites, width, height,
                 frame.plane_covers);
  }
  for (const HudRegion& r : hud_regions(width, height)) frame.hud_regions.push_back(r);
}

}  // namespace kelvarn::gfx
