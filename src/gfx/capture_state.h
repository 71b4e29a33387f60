#pragma once
// The process's one capture: the modern renderer's record of what the game's 3D pipeline drew. The
// hooks in the ported drawing routines fill the current frame while the capture is on; the close
// of the game's command table moves it into a ring of the four newest frames, newest first, where
// the picture build and run's tracer find it. Nothing of it is saved in snapshots.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/capture_records.h"
#include "gfx/vertex_store.h"

namespace kelvarn::gfx {

inline constexpr size_t kCaptureRingFrames = 4;

struct CaptureState {
  bool enabled = false;      // the recording hooks do nothing while this is off
  bool in_side_run = false;  // a side run is drawing

  // The model being drawn; the model hooks keep it even while the capture is off.
  bool part_model = false;
  bool point_list = false;
  bool point_drawn = false;
  uint32_t model_serial = 0;  // counts model draws
  uint32_t model_address = 0;

  // The clipped polygon waiting for its commit. It is made where it will stand, as the last record
  // of the current frame's list while `pending_in_list`, so that the commit copies nothing (the
  // game reads nothing of the list between a begin and its commit); whatever else appends to the
  // list or closes the frame first moves it out into `pending`.
  CapturePolygon pending;
  bool has_pending = false;
  bool pending_in_list = false;

  // The near-plane cut in progress.
  uint32_t cut_serial = 0;    // 0: none
  uint32_t next_cut_serial = 1;
  std::array<CaptureVertex, 4> uncut_vertices{};
  CornerPattern uncut_pattern = kPlainPattern;

  std::array<BlockSelection, 2> selections{};  // by view
  VertexStore vertices;

  FrameCapture frame;                // the frame being filled
  std::vector<FrameCapture> ring;    // newest first, at most kCaptureRingFrames
  // Emptied polygon lists of the frames a capture switch dropped, kept with their storage so that
  // the frames after the switch do not grow theirs from nothing.
  std::vector<CapturePolygons> spare_lists;
  uint64_t next_frame_serial = 1;
  CaptureCounters counters;

  // Gives the current frame its serial, moves it to the front of the ring, dropping the oldest
  // beyond four, and starts an empty frame.
  void close_frame();

  // A fresh pending polygon at the end of the frame's list, replacing the one pending there.
  // Inline, as the next three: asked for every clipped polygon.
  CapturePolygon& make_pending() {
    has_pending = false;
    if (pending_in_list) {
      make_fresh_polygon(&frame.polygons.back());
      return frame.polygons.back();
    }
    CapturePolygon& p = frame.polygons.emplace_back();
    pending_in_list = true;
    return p;
  }
  // Moves a pending polygon standing in the list out into `pending`.
  void hold_pending() {
    if (pending_in_list) hold_pending_out_of_list();
  }
  // No polygon is pending any more; one standing in the list leaves it.
  void drop_pending() {
    if (pending_in_list) frame.polygons.pop_back();
    pending_in_list = false;
    has_pending = false;
  }
  // Clears the pending flag and gives the pending polygon as the list's last record.
  CapturePolygon& commit_pending() {
    has_pending = false;
    if (!pending_in_list) frame.polygons.push_back(pending);
    pending_in_list = false;
    return frame.polygons.back();
  }

 private:
  void hold_pending_out_of_list();
};

namespace detail {
extern CaptureState g_capture;
}  // namespace detail

// The one capture, for its hooks. Inline, as is the switch's test: the hooks ask on every vertex
// and polygon the game draws, with the capture off too.
inline CaptureState& capture_state() { return detail::g_capture; }
// Tests: the capture as at start, off and empty, every serial back at its first value.
void reset_capture_for_tests();

// Switches the capture on or off. Either way the current frame, the ring, the pending polygon, the
// block selections and the vertex store are emptied (the vertex table holds zeros when on and is
// freed when off; the frames' polygon lists keep their storage for the frames after) and no cut is
// in progress; then host drawing is reset.
void set_capture(bool on);
inline bool capture_enabled() { return capture_state().enabled; }
const std::vector<FrameCapture>& capture_ring();
const CaptureCounters& capture_counters();

// 2 while a car part is drawn, else 1 for a point-object list, else 0.
int capture_model_class();
uint32_t capture_model_address();
uint32_t capture_model_serial();

// The vertex stored for a ScreenVertex address, zeros when none. Inline: asked for every corner.
inline CaptureVertex find_capture_vertex(uint32_t address) { return capture_state().vertices.find(address); }
// False while the capture is off, leaving `out` alone; else `out` gets find_capture_vertex.
bool lookup_capture_vertex(uint32_t address, CaptureVertex& out);

}  // namespace kelvarn::gfx
