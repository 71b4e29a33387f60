/*
 * Lets the host draw cars beside the game's own drawing. Each drawing hook takes guest addresses,
 * tests whether it applies, reads the matrix from guest memory, opens a HostDrawScope on a polygon
 * list and leaves the placing to the car drawing functions. The check writes to its own list, the
 * others to the picture's polygons, adding what they drew to the counters. part_drawn outlasts the
 * call: host_draw_car_part sets it when its drawing stands in for the game's, and clears it first
 * thing on the next call, as clear_car_part_flag does on its own.
 */
#include "gfx/car_hooks.h"

#include <cstdio>
#include <vector>

#include "game/car_record.h"
#include "game/port/page_06010000.h"
#include "gfx/capture_state.h"
#include "gfx/car_drawing.h"
#include "gfx/far/backdrop_state.h"
#include "gfx/host_counters.h"
#include "gfx/host_draw_scope.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

using game::CarRecord;

constexpr double kWideAspect = 1.3333343333333332;  // wider than 4:3 by more than a millionth
constexpr uint32_t kWheelRadius = 0x4000, kCarRadius = 0x30000;
constexpr int32_t kWholeCar = -1, kShadow = 4;
constexpr size_t kStripCars = 14, kStripParts = 15, kStripPolygons = 16, kOffWideScreen = 17, kOutOfSight = 19,
                 kBestDetail = 20, kPastLastLevel = 21, kBestDetailPolygons = 22;

bool drawing() {
  const HostDrawState& host = host_draw_state();
  return host.host_drawing && capture_enabled() && !host.side_run;
}

uint32_t draw_routine(uint32_t car) { return read_work32(car + CarRecord::kDrawKindRoutine); }

// A car the game draws through a model draw (not one only counted).
bool drawn_by_model(uint32_t car) {
  const uint32_t routine = draw_routine(car);
  return routine == game::kDrawOnSecondCpu || routine == game::kDrawAtOnce;
}

bool wide_picture() { return host_draw_state().aspect > kWideAspect; }

// Twelve words of 4 bytes, so one matrix takes 48 bytes, the step parent_matrix goes back by.
HostMatrix guest_matrix(uint32_t address) {
  HostMatrix m;
  for (uint32_t k = 0; k < 12; ++k) m[k] = int32_t(read_work32(address + 4 * k));
  return m;
}

// The view before the car's translation: the matrix stack's slot below the car's.
HostMatrix parent_matrix(uint32_t matrix) { return guest_matrix(matrix - 48); }

// Whether the backdrop rule of the view is fading the block out: its latest run, at the close of
// the last frame, stored the frame stamp that is current now and a fade above 0.
bool block_fading(int view, uint32_t block) {
  const BackdropState& s = backdrop_state(view);
  const size_t b = block & 0x7F;
  return s.stamp[b] == host_draw_counters().at[0] && s.fade[b] > 0;
}

uint64_t& counter(size_t at) { return host_draw_counters().at[at]; }

unsigned long long field() { return static_cast<unsigned long long>(orv::Machine::instance().field); }

}  // namespace

void host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set) {
  if (!drawing() || !drawn_by_model(car) || !wide_picture() || part < kWholeCar || part > kShadow) return;
  HostMatrix m = guest_matrix(matrix);
  const bool wheel = part != kWholeCar && part != kShadow;
  bool past = false;
  if (!car_on_screen(m, wheel ? kWheelRadius : kCarRadius, past)) {
    if (part == kWholeCar) ++counter(kOffWideScreen);
    return;
  }
  // Past the depth limit a wheel or shadow is dropped uncounted; a whole car goes on if the host's
  // car detail is on.
  if (past && part != kWholeCar) return;
  if (past && !host_car_lod()) {
    ++counter(kOffWideScreen);
    return;
  }
  HostDrawScope draw(host_draw_state().polygons);
  const HostDrawContext context = car_draw_context(draw_routine(car));
  if (part == kWholeCar) {
    // A whole car arrives unturned, which is enough for the screen test of its centre; a wheel or
    // shadow arrives with its placing done.
    turn_by_car_angles(m, car);
    draw_whole_car(context, parent_matrix(matrix), m, car, read_work32(car + CarRecord::kDrawKind), false,
                   host_car_lod());
    ++counter(kStripCars);
  } else {
    if (part == kShadow) draw_car_model(context, m, read_work32(model_set + game::CarModelSet::kShadow));
    else draw_car_wheel(context, m, car, model_set, uint32_t(part));
    ++counter(kStripParts);
  }
  counter(kStripPolygons) += draw.added();
  if (car_edge_enabled())
    std::fprintf(stderr, "car edge: field %llu car %08x part %d x/z %.3f z %.2f polys %zu\n", field(), car, part,
                 double(m[3]) / m[11], m[11] / 65536.0, draw.added());
}

void check_car_part(uint32_t matrix, uint32_t car) {
  if (!car_check_enabled() || !drawing() || !drawn_by_model(car)) return;
  HostDrawScope draw(host_draw_state().car_check, false);
  // Tests are skipped and host detail is off, so that wheels and shadow are present whatever the
  // screen test says and the models are those of the game's own level; the near set in their place
  // would have other model addresses and match nothing.
  draw_whole_car(car_draw_context(draw_routine(car)), parent_matrix(matrix), guest_matrix(matrix), car,
                 read_work32(car + CarRecord::kDrawKind), true, false);
}

void host_draw_car_part(uint32_t matrix, uint32_t car) {
  HostDrawState& host = host_draw_state();
  // Cleared ahead of the early returns, or a flag left by an earlier car would outlive a call that
  // draws nothing.
  host.part_drawn = false;
  if (!host_car_lod() || !drawing() || !drawn_by_model(car)) return;
  const HostMatrix m = guest_matrix(matrix);
  // Nearer than the first limit the game's own near models serve. A depth equal to it goes on,
  // since draw_whole_car too counts that as middle.
  if (m[11] < int32_t(read_work32(game::kCarDistanceLimits))) return;
  HostDrawScope draw(host.polygons);
  draw_whole_car(car_draw_context(draw_routine(car)), parent_matrix(matrix), m, car,
                 read_work32(car + CarRecord::kDrawKind), false, true);
  // Past its last level the game draws nothing of the car, so no polygon of the game's is
  // superseded; a set flag would mark the next objects' polygons instead.
  if (m[11] > int32_t(read_work32(game::kCarDistanceLimits + 8))) {
    ++counter(kPastLastLevel);
  } else {
    ++counter(kBestDetail);
    host.part_drawn = true;
  }
  counter(kBestDetailPolygons) += draw.added();
}

void clear_car_part_flag() { host_draw_state().part_drawn = false; }

void host_draw_car_out_of_sight(uint32_t matrix, uint32_t car) {
  HostDrawState& host = host_draw_state();
  if (!drawing() || !host.full_distance || !wide_picture()) return;
  const HostMatrix view = guest_matrix(matrix);
  // view stays untouched: it is compared with the second view below and is the parent from which
  // the shadow is placed.
  HostMatrix m = view;
  translate_matrix_by_guest(m, car + CarRecord::kX);
  bool past = false;
  if (!car_on_screen(m, kCarRadius, past) || (past && !host_car_lod())) {
    ++counter(kOffWideScreen);
    return;
  }
  // View 1 only if it is valid and its matrix equals this one; any other matrix counts as view 0.
  const int view_number = host.views[1].valid && host.views[1].matrix == view ? 1 : 0;
  if (car_edge_enabled()) std::fprintf(stderr, "car edge: out of sight car %08x view %d\n", car, view_number);
  if (!fade_off() && block_fading(view_number, read_work8(car + CarRecord::kSection))) return;
  turn_by_car_angles(m, car);
  HostDrawScope draw(host.polygons);
  // Draw kind 0 leaves the choice of variant to the wheels' ground kinds, as only kind 2 forces
  // the second.
  draw_whole_car(car_draw_context(game::kDrawOnSecondCpu), view, m, car, 0, false, host_car_lod());
  ++counter(kOutOfSight);
  counter(kStripPolygons) += draw.added();
  if (car_edge_enabled())
    std::fprintf(stderr, "car edge: field %llu car %08x out of sight x/z %.3f z %.2f polys %zu\n", field(), car,
                 double(m[3]) / m[11], m[11] / 65536.0, draw.added());
}

}  // namespace kelvarn::gfx
