/*
 * Builds one field's frame in a fixed order: the frame is started, the capture matching the shown
 * video RAM is looked up, the game commands it replaces are listed, and then one of two
 * conversions fills in the drawing. The modern renderer gets polygons from the chain pass, which
 * can be timed; otherwise the capture's commands are widened.
 */
#include "gfx/modern_polys.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <vector>

#include "gfx/capture_state.h"
#include "gfx/chain_pass.h"
#include "gfx/modern_frame_start.h"
#include "gfx/modern_timing.h"
#include "gfx/shown_capture.h"
#include "gfx/wide_commands.h"

namespace kelvarn::gfx {
namespace {

// The game's drawing the modern picture stands in for, into the empty `replaced`: every command of
// the capture's in-table polygons that are no car parts, ascending (as the game made them, as a rule).
void replaced_commands(const FrameCapture& capture, std::vector<uint32_t>& replaced) {
  for (const CapturePolygon& p : capture.polygons)
    if (p.in_table && !p.part_model) append_command_addresses(p, replaced);
  // Captures normally arrive in ascending order, so one linear test usually spares the sort. Equal
  // addresses are kept.
  if (!std::is_sorted(replaced.begin(), replaced.end())) std::sort(replaced.begin(), replaced.end());
}

void timed_conversion(const FrameCapture& capture, std::span<const uint8_t> kex1_vram,
                      std::vector<ModernPolygon>& polygons) {
  if (!modern_timing_on()) return chain_pass(capture, polygons, kex1_vram);
  const auto start = std::chrono::steady_clock::now();
  chain_pass(capture, polygons, kex1_vram);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  record_build_time(double(ns.count()) / 1e6);
}

}  // namespace

bool modern_polys(const uint8_t* kex1_vram, const OrvanePicture& picture, int32_t width, int32_t height,
                  int32_t extra_columns, int32_t hud, Captured3DFrame& frame, ModernPolysCounters* counters,
                  bool modern) {
  ModernPolysCounters unused;
  ModernPolysCounters& c = counters ? *counters : unused;
  ++c.calls;
  // Has to come before the lookup, because the failure return below hands back the frame as this
  // call left it.
  start_modern_frame(picture, width, height, extra_columns, hud, frame);
  // A null image becomes an empty span, so no length is ever paired with a null pointer.
  const std::span<const uint8_t> shown =
      kex1_vram ? std::span<const uint8_t>(kex1_vram, kKex1VramBytes) : std::span<const uint8_t>();
  const FrameCapture* capture = find_race_capture(capture_ring(), shown);
  if (!capture) {
    ++c.failures;
    return false;
  }
  replaced_commands(*capture, frame.replaced);
  if (modern) {
    frame.modern = true;
    timed_conversion(*capture, shown, frame.polygons);
  } else {
    widen_capture(*capture, extra_columns, frame, c);
  }
  ++c.builds;
  // Read after the conversion, so it counts the list as the conversion left it.
  c.replaced_commands += frame.replaced.size();
  return true;
}

}  // namespace kelvarn::gfx
