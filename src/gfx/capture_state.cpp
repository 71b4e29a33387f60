#include "gfx/capture_state.h"

#include <utility>

#include "gfx/host_reset.h"

namespace kelvarn::gfx {
namespace detail {

CaptureState g_capture;

}  // namespace detail

using detail::g_capture;

namespace {

void take_spare_list(CapturePolygons& list, std::vector<CapturePolygons>& spares) {
  if (spares.empty()) return;
  list = std::move(spares.back());
  spares.pop_back();
}

void keep_spare_list(CapturePolygons& list, std::vector<CapturePolygons>& spares) {
  if (list.capacity() == 0 || spares.size() > kCaptureRingFrames) return;
  list.clear();
  spares.push_back(std::move(list));
}

}  // namespace

void CaptureState::close_frame() {
  frame.serial = next_frame_serial++;
  ring.insert(ring.begin(), std::move(frame));
  // The frame that leaves the ring hands the storage of its polygon lists on to the next frame: the
  // captured list then does not grow from nothing, copying every record on the way, and host drawing's
  // list keeps its capacity from frame to frame.
  frame = FrameCapture{};
  if (ring.size() > kCaptureRingFrames) {
    frame.polygons = std::move(ring.back().polygons);
    frame.polygons.clear();
    frame.host_polygons = std::move(ring.back().host_polygons);
    frame.host_polygons.clear();
    ring.pop_back();
  } else {
    // Until the ring is full, a list a switch left, with room for as many polygons as the frame
    // just closed.
    take_spare_list(frame.polygons, spare_lists);
    frame.polygons.reserve(ring.front().polygons.size());
  }
}

void CaptureState::hold_pending_out_of_list() {
  pending = frame.polygons.back();
  frame.polygons.pop_back();
  pending_in_list = false;
}

void reset_capture_for_tests() { g_capture = CaptureState{}; }

void set_capture(bool on) {
  CaptureState& s = g_capture;
  s.enabled = on;
  for (FrameCapture& f : s.ring) keep_spare_list(f.polygons, s.spare_lists);
  keep_spare_list(s.frame.polygons, s.spare_lists);
  s.frame = FrameCapture{};
  take_spare_list(s.frame.polygons, s.spare_lists);
  s.ring.clear();
  s.has_pending = false;
  s.pending_in_list = false;
  s.selections = {};
  // deviation: the table is zeroed on every switch on, also from on to on, so that a lookup never
  // gives a vertex written before the switch.
  s.vertices.reset(on);
  s.cut_serial = 0;
  reset_host_drawing();
}

const std::vector<FrameCapture>& capture_ring() { return g_capture.ring; }

const CaptureCounters& capture_counters() { return g_capture.counters; }

int capture_model_class() {
  if (g_capture.part_model) return 2;
  return g_capture.point_list ? 1 : 0;
}

uint32_t capture_model_address() { return g_capture.model_address; }

uint32_t capture_model_serial() { return g_capture.model_serial; }

bool lookup_capture_vertex(uint32_t address, CaptureVertex& out) {
  if (!g_capture.enabled) return false;
  out = find_capture_vertex(address);
  return true;
}

}  // namespace kelvarn::gfx
