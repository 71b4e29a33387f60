#include "support/wide_race_frame.h"

#include <algorithm>

#include "gfx/clip_cut.h"
#include "gfx/screen_clip.h"
#include "machine/guest_math.h"

namespace kelvarn::test {
namespace {

constexpr int32_t kWindowX = 160, kWindowY = 112;
constexpr uint32_t kSmallPolygons = 20;

using Corners = std::array<std::array<int32_t, 2>, 4>;

// A polygon command; `drawn` sets the draw mode's pre-clipping-off bit, as the screen clip writes it.
void put_polygon(uint8_t* command, uint16_t colour, const Corners& corners, bool drawn) {
  orv::store_be16(command, 0x0004);
  orv::store_be16(command + 4, drawn ? 0x0800 : 0);
  orv::store_be16(command + 6, colour);
  for (size_t k = 0; k < 4; ++k) {
    orv::store_be16(command + 12 + 4 * k, uint16_t(int16_t(corners[k][0])));
    orv::store_be16(command + 14 + 4 * k, uint16_t(int16_t(corners[k][1])));
  }
}

// A clipped polygon of the game's table at `command`, as the screen clip left it: `seen` its corners
// before the clip, `drawn` those of the command it wrote.
gfx::CapturePolygon clipped(uint32_t index, uint16_t command, uint16_t colour, const Corners& seen,
                            const Corners& drawn) {
  gfx::CapturePolygon p;
  p.index = index;
  p.clipped = 1;
  p.in_table = 1;
  p.units = 4;
  p.command_number = command;
  p.bucket_depth = p.depth = (40 - index) * 2048;
  p.clip_extent = gfx::pack_point(kWindowX, kWindowY);
  for (size_t k = 0; k < 4; ++k) {
    p.points[k] = gfx::pack_point(seen[k][0], seen[k][1]);
    p.clip_codes[k] = gfx::outcode(p.points[k], kWindowX, kWindowY) != 0 ? gfx::kClipOffWindow : 0;
  }
  put_polygon(p.command_template.data(), colour, {}, false);
  put_polygon(p.commands.data(), colour, drawn, true);
  return p;
}

}  // namespace

WideRaceFrame wide_race_frame() {
  WideRaceFrame out;
  gfx::FrameCapture& f = out.frame;
  f.serial = 3;
  Corners cut = kWidePolygonCorners;
  for (auto& corner : cut) corner[0] = std::min(corner[0], kWindowX - 1);
  cut[1][1] = cut[0][1];  // the game's cut keeps the top edge level
  f.polygons.push_back(clipped(0, kWidePolygonAddress / 8, kWidePolygonColour, kWidePolygonCorners, cut));
  for (uint32_t i = 1; i <= kSmallPolygons; ++i) {
    const int32_t x = -150 + 14 * int32_t(i), y = -100 + 9 * int32_t(i);
    const Corners square = {{{x, y}, {x + 7, y}, {x + 7, y + 7}, {x, y + 7}}};
    f.polygons.push_back(clipped(i, uint16_t(4 * (i + 1)), uint16_t(0x8000 | (i << 10) | (i << 5)), square, square));
  }

  out.kex1_vram.assign(0x80000, 0);
  uint8_t* vram = out.kex1_vram.data();
  orv::store_be16(vram, 0x000A);  // local coordinates at the screen centre
  orv::store_be16(vram + 12, uint16_t(kWindowX));
  orv::store_be16(vram + 14, uint16_t(kWindowY));
  for (const gfx::CapturePolygon& p : f.polygons) {
    uint8_t* at = vram + uint32_t(p.command_number) * 8;
    std::copy(p.commands.begin(), p.commands.begin() + 32, at);
    orv::store_be16(at + 2, 0x1234);  // the game's bucket link, written after the capture
  }
  orv::store_be16(vram + 32 * (kSmallPolygons + 2), 0x8000);
  return out;
}

}  // namespace kelvarn::test
