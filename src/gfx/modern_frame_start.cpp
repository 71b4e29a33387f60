#include "gfx/modern_frame_start.h"

#include "gfx/hud_regions.h"
#include "gfx/plane_covers.h"
#include "gfx/planes_over_sprites.h"

namespace kelvarn::gfx {
namespace {

// Process-wide, counted before each build.
int64_t g_build_serial = 0;

}  // namespace

void start_modern_frame(const OrvanePicture& picture, int32_t width, int32_t height, int32_t extra_columns,
                        int32_t hud, Captured3DFrame& frame) {
  frame = Captured3DFrame{};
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
