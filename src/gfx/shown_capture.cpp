#include "gfx/shown_capture.h"

#include <algorithm>
#include <cstring>

namespace kelvarn::gfx {

bool commands_shown(const CapturePolygon& polygon, std::span<const uint8_t> kex1_vram) {
  // deviation: a capture keeps at most three commands, so any other unit count cannot be checked;
  // such a polygon fails its frame instead of being compared past what was kept.
  if (polygon.units != 4 && polygon.units != 8 && polygon.units != 12) return false;
  const size_t start = size_t(polygon.command_number) * 8;
  const size_t bytes = size_t(polygon.units) * 8;
  if (start + bytes > std::min<size_t>(kex1_vram.size(), kKex1VramBytes)) return false;
  // Each command compared eight bytes at a time, the link word masked out of the first eight.
  static constexpr uint8_t kFirstMask[8] = {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  uint64_t first_mask;
  std::memcpy(&first_mask, kFirstMask, 8);
  const uint8_t* shown = kex1_vram.data() + start;
  const uint8_t* kept = polygon.commands.data();
  uint64_t differ = 0;
  for (size_t at = 0; at < bytes; at += 8) {
    uint64_t a, b;
    std::memcpy(&a, kept + at, 8);
    std::memcpy(&b, shown + at, 8);
    differ |= (a ^ b) & (at % kCommandBytes == 0 ? first_mask : ~uint64_t(0));
  }
  return differ == 0;
}

ShownCapture find_shown_capture(const std::vector<FrameCapture>& ring, std::span<const uint8_t> kex1_vram) {
  for (const FrameCapture& frame : ring) {
    size_t in_table = 0;
    size_t clipped = 0;
    bool all_shown = true;
    for (const CapturePolygon& p : frame.polygons) {
      if (!p.in_table) continue;
      ++in_table;
      if (p.clipped && !p.part_model) ++clipped;
      if (!commands_shown(p, kex1_vram)) {
        all_shown = false;
        break;
      }
    }
    if (all_shown && in_table > 0) return {&frame, clipped};
  }
  return {};
}

const FrameCapture* find_race_capture(const std::vector<FrameCapture>& ring, std::span<const uint8_t> kex1_vram) {
  const ShownCapture shown = find_shown_capture(ring, kex1_vram);
  return shown.clipped_in_table >= kRaceCaptureMinimum ? shown.frame : nullptr;
}

}  // namespace kelvarn::gfx
