/*
 * Owns the shared host-drawing state and records what the game draws, so that host drawing can
 * tell which polygons of a list were emitted. The calls build on each other: capture_list_view
 * stores a view, capture_polygon_index finds that view again by its matrix address and sets the
 * note, and note_list_polygon marks the noted polygon. The switch setters and getters work on the
 * same instance.
 */
#include "gfx/host_draw_state.h"

#include <cmath>

#include "game/sh2_onchip.h"
#include "gfx/capture_state.h"
#include "gfx/host_readers.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

HostDrawState g_host;

constexpr double kMaxAspect = 8.0;  // the settings' bound; the aspect sizes the screen test
constexpr uint32_t kMasterArea = 0x060D1400, kSlaveArea = 0x060D1C00;

}  // namespace

HostDrawState& host_draw_state() { return g_host; }

std::vector<HostPolygon>& current_host_polygons() { return g_host.redirect ? *g_host.redirect : g_host.polygons; }

void reset_host_draw_state_for_tests() {
  g_host = HostDrawState{};
  guest_read_error() = false;
}

// Full distance is stored already combined with the main switch, so readers of the field need not
// test both.
void set_host_drawing(bool on, bool full, double aspect) {
  g_host.host_drawing = on;
  g_host.full_distance = on && full;
  g_host.aspect = std::isfinite(aspect) && aspect > 0 ? std::fmin(aspect, kMaxAspect) : 4.0 / 3.0;
}

void set_float_geometry(bool on) { g_host.float_geometry = on; }

void set_anim_check(bool on) { g_host.anim_check = on; }

void set_host_side_run(bool on) { g_host.side_run = on; }

bool full_draw_distance() { return g_host.full_distance; }

bool float_geometry_active() { return g_host.float_geometry && full_distance_active(); }

bool full_distance_active() { return g_host.full_distance && capture_enabled(); }

bool host_part_drawn() { return g_host.part_drawn; }

// Any list address other than the second view's counts as view 0. The matrix and the area's values
// are copied here, so later guest writes do not change the view.
void capture_list_view(uint32_t matrix_address, uint32_t list, int32_t near_distance) {
  if (!g_host.host_drawing || !capture_enabled()) return;
  HostView& v = g_host.views[list == kSecondViewList ? 1 : 0];
  v.valid = 1;
  v.matrix_address = matrix_address;
  for (uint32_t k = 0; k < 12; ++k) v.matrix[k] = int32_t(read_work32(matrix_address + 4 * k));
  v.near_distance = near_distance;
  v.area = game::running_slave() ? kSlaveArea : kMasterArea;
  v.depth_limit = int32_t(read_work32(v.area + 4));
  v.focal = int16_t(read_work16(v.area + 0x8C));
  v.half_width = int16_t(read_work16(v.area + 0x18));
  v.half_height = int16_t(read_work16(v.area + 0x1A));
  v.slave = v.area == kSlaveArea;
  v.list_byte = uint8_t(read_work32(v.area + 0x24));
}

void capture_polygon_index(uint32_t matrix_address, uint32_t model, int32_t index) {
  // The note is cleared before any early return, so a polygon drawn outside a known view is not
  // credited to the previous one.
  PolygonNote& note = g_host.note;
  note.active = false;
  if (!g_host.host_drawing || index < 0) return;
  const auto matches = [&](const HostView& v) { return v.valid && v.matrix_address == matrix_address; };
  // If both views hold the same matrix address, view 1 takes the polygon.
  if (matches(g_host.views[1])) note.view = 1;
  else if (matches(g_host.views[0])) note.view = 0;
  else return;
  note.active = true;
  note.model = model;
  note.index = index;
}

void note_list_polygon(CapturePolygon* polygon) {
  const PolygonNote& note = g_host.note;
  if (!note.active) return;
  std::vector<uint8_t>& bytes = g_host.emitted[{note.view, note.model}];
  // The bytes grow on demand: index 5 on an empty list makes six bytes, the first five 0. A reader
  // must treat an index past the end as not emitted.
  if (bytes.size() < size_t(note.index) + 1) bytes.resize(size_t(note.index) + 1, 0);
  bytes[size_t(note.index)] = 1;
  // The polygon is marked as emitted even when there is no capture record to label.
  if (!polygon) return;
  polygon->list_model = note.model;
  polygon->list_index = note.index;
  polygon->list_view = uint8_t(note.view);
}

// Replaces the view's whole selection and restarts its age at 0; facing and run keep their low 8
// bits.
void note_block_selection(uint32_t view, uint32_t facing, uint32_t first_offset, uint32_t run, uint32_t budget) {
  g_host.block_selection[view & 1] = {.valid = 1,
                                      .facing_sector = uint8_t(facing),
                                      .run = uint8_t(run),
                                      .first_offset = first_offset,
                                      .budget = budget,
                                      .age = 0};
}

}  // namespace kelvarn::gfx
