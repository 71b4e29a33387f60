/*
 * Closes a frame of host drawing: it adds the drawing that needs the whole frame, moves the
 * results into the capture frame, runs the checks on them, keeps the counters and then clears the
 * per-frame state. The order matters, because the checks get the frame after the hand-over and the
 * time must be summed before the clearing zeroes it. The full reset reuses the same clearing and
 * also drops what lives longer than a frame.
 */
#include "gfx/host_finish.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "game/half_step.h"
#include "gfx/anim_check.h"
#include "gfx/anim_state.h"
#include "gfx/car_check.h"
#include "gfx/far/course_copy.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_reset.h"
#include "gfx/left_out_scenery.h"
#include "gfx/list_model_check.h"
#include "gfx/object_check.h"
#include "gfx/penetration.h"
#include "gfx/texture_hash.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

constexpr size_t kStamp = 0, kViewsDrawn = 1, kLongestField = 31, kRefusedDrawn = 32;
constexpr size_t kTimeListLimit = 1'000'000;
constexpr uint64_t kTextureLineEvery = 300, kPenetrationEvery = 100;
// Frames an animated-node state lives unseen: four seconds of game frames, 30 or 60 a second.
constexpr int64_t kUnseenFrames = 120, kUnseenHalfStepped = 240;

// The game's polygons the depth-bucket insert refused that the modern picture still draws.
uint64_t refused_polygons(const FrameCapture& frame) {
  uint64_t n = 0;
  for (const CapturePolygon& p : frame.polygons) n += p.clipped && !p.in_table && !p.clip_refused && !p.replayed;
  return n;
}

void draw_views(bool two_views) {
  HostDrawState& host = host_draw_state();
  auto& at = host_draw_counters().at;
  host_course_copy();
  if (std::getenv("KELVARN_HOST_DEBUG") && at[kStamp] % kTextureLineEvery == 0)
    std::fputs(texture_hash_line(at[kStamp]).c_str(), stderr);
  for (int view = 0; view < 2; ++view) {
    if (!host.views[size_t(view)].valid) continue;
    ++at[kViewsDrawn];
    draw_course_view(view);
    draw_left_out_scenery(view, two_views);
  }
}

// Adds the time since start to what the hooks gathered in draw_ms during the frame. Once the time
// list is full, the longest time and its field are still updated.
void keep_time(std::chrono::steady_clock::time_point start) {
  HostDrawCounters& counters = host_draw_counters();
  const float t = float(elapsed_ms(start) + host_draw_state().draw_ms);
  if (counters.frame_ms.size() < kTimeListLimit) counters.frame_ms.push_back(t);
  if (t > counters.longest_ms) {
    counters.longest_ms = t;
    counters.at[kLongestField] = orv::Machine::instance().field;
  }
}

// What lives for one game frame, host drawing on or off.
void end_frame() {
  HostDrawState& host = host_draw_state();
  host.polygons.clear();
  host.host_objects.clear();
  host.car_check.clear();
  host.redirect = nullptr;
  host.emitted.clear();
  host.draw_ms = 0;
  host.note = PolygonNote{};
  // Just the valid mark is dropped; the view's other values stay until the next capture overwrites
  // them.
  for (HostView& v : host.views) v.valid = 0;
  host.order = 0;
}

}  // namespace

void finish_host_field(FrameCapture& frame, uint32_t two_views) {
  HostDrawState& host = host_draw_state();
  if (host.host_drawing) {
    const auto start = std::chrono::steady_clock::now();
    // A redirect left set would send the views' drawing to another list, and the frame would miss
    // it.
    host.redirect = nullptr;
    auto& at = host_draw_counters().at;
    // View 0 has to be valid for either view to be drawn here.
    if (host.full_distance && host.views[0].valid) draw_views(two_views != 0);
    keep_anim_states(int64_t(at[kStamp]), game::half_stepping() ? kUnseenHalfStepped : kUnseenFrames);
    // The swap hands over the storage without copying; the clears below then drop what the frame
    // held before.
    frame.host_polygons.swap(host.polygons);
    frame.host_objects.swap(host.host_objects);
    host.polygons.clear();
    host.host_objects.clear();
    if (at[kStamp] % kPenetrationEvery == 0) penetration_report(frame.host_polygons);
    check_objects(frame);
    check_cars(frame);
    // The stamp grows after its uses above, so the first frame counts as 0 and the penetration
    // report comes at 0, 100, 200 and so on.
    ++at[kStamp];
    // The list-model and animated-node checks below run after this, so their cost stays out of the
    // frame's time.
    keep_time(start);
    if (host.full_distance) at[kRefusedDrawn] += refused_polygons(frame);
    if (host.anim_check) {
      check_list_models(frame);
      check_anim_nodes(frame);
    }
    clear_anim_frame();
  }
  end_frame();
}

// Switches, counters and the car model sets survive.
void reset_host_drawing() {
  HostDrawState& host = host_draw_state();
  end_frame();
  host.views = {};
  host.block_selection = {};
  host.backdrop = {};
  // The course holds pointers into the model cache, so both must be emptied together.
  host.course = CourseData{};
  host.models.clear();
  clear_anim_nodes();
}

}  // namespace kelvarn::gfx
