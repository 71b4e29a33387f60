#include "gfx/capture_hooks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/polygon_corners.h"
#include "game/polygon_work.h"
#include "game/port/page_06018000.h"
#include "gfx/anim_hooks.h"
#include "gfx/capture_state.h"
#include "gfx/capture_tallies.h"
#include "gfx/car_hooks.h"
#include "gfx/car_models.h"
#include "gfx/chopper_edge.h"
#include "gfx/game_patterns.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_finish.h"
#include "gfx/host_particles.h"
#include "gfx/object_models.h"
#include "gfx/side_run.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

using game::GeometryArea;
using game::GuestRecord;
using game::PolygonWork;
using game::ScreenVertex;

constexpr uint32_t kCommandTable = 0x060C0000;
constexpr uint32_t kCommandTableEnd = 0x06100000;
constexpr uint32_t kGouraudMode = 4;  // low three bits of the command's byte 5

CaptureHooks g_hooks;

orv::Machine& machine() { return orv::Machine::instance(); }

// The records a hook reads many fields of go through their host bytes where they lie in the RAM
// images the drawing uses (the same values, and through the bus in the same order elsewhere): a
// bus read is a page lookup each. The steps that make a record are inlined into each hook: called,
// every record paid for the calls and for reading back the views and state they were handed (about
// 60 instructions a record).

// The host bytes of `size` bytes at the address as game::near_host_bytes gives them, with high
// work RAM, where the drawing keeps its records, tested first in one compare.
[[gnu::always_inline]] inline uint8_t* near_bytes(uint32_t address, uint32_t size) {
  const uint32_t offset = address - orv::kWramHBase;
  if (offset <= orv::kWramHSize - size) return machine().wram_h.data() + offset;
  return game::near_host_bytes(address, size);
}

[[gnu::always_inline]] inline GuestRecord near_record(uint32_t address, uint32_t size) {
  return {near_bytes(address, size), address};
}

[[gnu::always_inline]] inline GuestRecord area_of(const GuestRecord& work) {
  return near_record(work.read32(game::kWorkArea), game::kAreaRecordBytes);
}

// The records one polygon's hook reads: its work record, the work's geometry area and the four
// ScreenVertex records the work names, each resolved to its host bytes once.
struct PolygonViews {
  GuestRecord work, area;
  std::array<GuestRecord, 4> corners;
};

[[gnu::always_inline]] inline PolygonViews polygon_views(uint32_t work) {
  const GuestRecord w = near_record(work, PolygonWork::kSize);
  const auto corner = [&](uint32_t k) { return near_record(w.read32(PolygonWork::vertex(k)), ScreenVertex::kSize); };
  return {w, area_of(w), {corner(0), corner(1), corner(2), corner(3)}};
}

// Guest bytes, a multiple of 8, into a host buffer: straight from the RAM image when the span lies
// in one, in whole 16- and 8-byte units (a copy of unknown length becomes a call of the library's
// copy, slow to start for the few words of a command), else byte by byte through the bus (the same
// bytes and the same unmapped-access log). Inlined, a constant length unrolls.
[[gnu::always_inline]] inline void read_block(uint32_t address, uint8_t* out, uint32_t length) {
  const uint8_t* p = near_bytes(address, length);
  if (!p) p = machine().host_pointer(address, length);
  if (!p) {
    for (uint32_t i = 0; i < length; ++i) out[i] = uint8_t(machine().read8(address + i));
    return;
  }
  uint32_t at = 0;
  for (; at + 16 <= length; at += 16) std::memcpy(out + at, p + at, 16);
  if (at < length) std::memcpy(out + at, p + at, 8);
}

// The fields every recorded polygon takes from its geometry area, into a record made with its
// defaults.
[[gnu::always_inline]] inline void take_area_fields(CapturePolygon& p, const GuestRecord& area) {
  const CaptureState& s = capture_state();
  p.view = area.address() == game::kSlaveGeometryArea;
  p.list_byte = uint8_t(area.read32(GeometryArea::kCountBase));
  p.part_model = s.part_model;
  p.point_list = s.point_list;
  p.point_drawn = s.point_drawn;
  p.attribute = uint16_t(area.read16(GeometryArea::kAttribute));
  p.command_number = uint16_t(area.read16(GeometryArea::kNextCommand));
  p.half_height = uint16_t(area.read16(GeometryArea::kHalfHeight));
  p.host_drawn = host_part_drawn();
  p.anim_tag = current_anim_tag();
}

// The corner data: float vertices and screen words by the work record's ScreenVertex records,
// the area's projection values, the model, and the cut in progress.
[[gnu::always_inline]] inline void fill_corners(CapturePolygon& p, const PolygonViews& v, bool pattern_from_table) {
  const CaptureState& s = capture_state();
  p.has_vertices = 1;
  p.focal = int16_t(v.area.read16(GeometryArea::kFocal));
  p.near = v.area.read32(GeometryArea::kNear);
  p.model_serial = s.model_serial;
  p.model = s.model_address;
  for (uint32_t k = 0; k < 4; ++k) {
    p.vertices[k] = find_capture_vertex(v.corners[k].address());
    p.screen_words[k] = v.corners[k].read32(ScreenVertex::kPoint);
  }
  if (pattern_from_table) p.pattern = capture_pattern(uint8_t(p.attribute >> 8));
  if (s.cut_serial == 0) return;
  p.cut_serial = s.cut_serial;
  p.uncut_vertices = s.uncut_vertices;
  p.uncut_pattern = s.uncut_pattern;
}

// The depth the plain emitters gave the polygon, by the game's rule over its first n corners.
[[gnu::always_inline]] inline uint32_t plain_depth(const PolygonViews& v, uint32_t n, uint32_t attribute) {
  game::PolygonCorners c{n, {}, {}, {}};
  for (uint32_t k = 0; k < n; ++k) {
    c.slot[k] = v.corners[k].address();
    c.point[k] = v.corners[k].read32(ScreenVertex::kPoint);
    c.z[k] = v.corners[k].read32(ScreenVertex::kZ);
  }
  return game::polygon_depth(c, attribute);
}

// Gouraud colours from the command table when the command is gouraud-shaded and its table lies
// below the end of the command area.
[[gnu::always_inline]] inline void take_gouraud(CapturePolygon& p, const CommandArea& command) {
  if ((command[5] & 7) != kGouraudMode) return;
  const uint32_t word = uint32_t(command[28]) << 8 | command[29];
  const uint32_t table = kCommandTable + 8 * word;
  if (table + 8 > kCommandTableEnd) return;
  p.gouraud = 1;
  const GuestRecord colours = near_record(table, 8);
  for (uint32_t k = 0; k < 4; ++k) p.gouraud_colours[k] = uint16_t(colours.read16(2 * k));
}

// The record just finished at the end of the frame's list takes its position there. The lines the
// next record will take are fetched ahead: the list's storage was last written frames ago and is
// out of the caches, and writing a record into lines that must first be read costs more than
// making it.
void place_last(CapturePolygons& list) {
  list.back().index = uint32_t(list.size() - 1);
  if (list.size() == list.capacity()) return;
  // A record spans at most eight lines; one line past it costs nothing.
  const uintptr_t first = reinterpret_cast<uintptr_t>(list.data() + list.size()) & ~uintptr_t(63);
  static_assert(sizeof(CapturePolygon) + 63 <= 8 * 64);
#pragma GCC unroll 8
  for (uintptr_t line = 0; line < 8; ++line) __builtin_prefetch(reinterpret_cast<const void*>(first + 64 * line), 1);
}

}  // namespace

CaptureHooks::CaptureHooks() : NullRenderHooks(capture_state().enabled) {}

CaptureHooks& capture_hooks() { return g_hooks; }

void CaptureHooks::capture_model_begin(uint32_t kind, uint32_t model) {
  CaptureState& s = capture_state();
  ++s.model_serial;
  s.part_model = kind != 0;
  s.point_list = false;
  s.point_drawn = false;
  s.model_address = model;
}

void CaptureHooks::capture_points_begin() { capture_state().point_list = true; }

void CaptureHooks::capture_point_drawn() { capture_state().point_drawn = true; }

void CaptureHooks::capture_vertex(uint32_t vertex, int32_t x, int32_t y, int32_t z) {
  CaptureState& s = capture_state();
  if (!s.enabled) return;
  s.vertices.store(vertex, {float(x), float(y), float(z)});
}

void CaptureHooks::host_draw_object_model(uint32_t area, uint32_t model) { gfx::host_draw_object_model(area, model); }

void CaptureHooks::host_draw_part_model(uint32_t area, uint32_t model) { gfx::host_draw_part_model(area, model); }

void CaptureHooks::capture_polygon_index(uint32_t matrix, uint32_t model, int32_t index) {
  gfx::capture_polygon_index(matrix, model, index);
}

void CaptureHooks::capture_polygon_begin(uint32_t work, uint32_t triangle) {
  CaptureState& s = capture_state();
  if (!s.enabled) return;
  if (!s.in_side_run) note_list_polygon(nullptr);
  s.cut_serial = s.next_cut_serial++;
  const GuestRecord w = near_record(work, PolygonWork::kSize);
  for (uint32_t k = 0; k < 4; ++k) s.uncut_vertices[k] = find_capture_vertex(w.read32(PolygonWork::vertex(k)));
  if (triangle) s.uncut_vertices[3] = s.uncut_vertices[2];
  s.uncut_pattern = capture_pattern(uint8_t(area_of(w).read16(GeometryArea::kAttribute) >> 8));
}

void CaptureHooks::capture_polygon_end() { capture_state().cut_serial = 0; }

void CaptureHooks::capture_command_begin(uint32_t work, uint32_t triangle) {
  CaptureState& s = capture_state();
  if (!s.enabled) return;
  const PolygonViews v = polygon_views(work);
  const GuestRecord& area = v.area;
  // Made where it will stand, and pending only once complete.
  CapturePolygon& p = s.make_pending();
  try {
    take_area_fields(p, area);
    p.clipped = 1;
    p.tri = triangle != 0;
    p.depth = p.bucket_depth = area.read32(GeometryArea::kClipDepth);
    p.clip_extent = area.read32(GeometryArea::kHalfWidth);
    p.second_window_x = area.read32(GeometryArea::kOuterHalfWidth);
    p.second_window_y = area.read32(GeometryArea::kOuterHalfHeight);
    for (uint32_t k = 0; k < 4; ++k) {
      p.points[k] = v.corners[k].read32(ScreenVertex::kPoint);
      p.clip_codes[k] = uint8_t(v.corners[k].read8(7));
    }
    fill_corners(p, v, true);
    read_block(v.work.read32(PolygonWork::kCommand), p.command_template.data(), sizeof(CommandArea));
    if (!s.in_side_run) note_list_polygon(&p);
  } catch (...) {
    s.drop_pending();
    throw;
  }
  s.has_pending = true;
}

void CaptureHooks::capture_command_commit(uint32_t work, uint32_t inserted, uint32_t refused) {
  CaptureState& s = capture_state();
  if (!s.enabled || !s.has_pending) return;
  CapturePolygons& list = s.frame.polygons;
  CapturePolygon& p = s.commit_pending();  // finished where it stands
  try {
    p.clip_refused = refused != 0;
    take_gouraud(p, p.command_template);
    if (s.in_side_run) {
      p.in_table = 0;
      p.replayed = 1;
      p.units = 0;
    } else {
      p.in_table = inserted != 0;
      p.units = 0;
      if (inserted) {
        p.units = uint8_t(area_of(near_record(work, PolygonWork::kSize)).read8(GeometryArea::kCommandUnits));
        // The first units of the commands, at most the record's room.
        read_block(kCommandTable + 8u * p.command_number, p.commands.data(),
                   std::min<uint32_t>(8u * p.units, sizeof(CommandArea)));
      }
    }
  } catch (...) {
    list.pop_back();
    throw;
  }
  place_last(list);
}

void CaptureHooks::capture_command(uint32_t work) {
  CaptureState& s = capture_state();
  if (!s.enabled) return;
  s.hold_pending();
  const PolygonViews v = polygon_views(work);
  // Made where it stands in the list.
  CapturePolygons& list = s.frame.polygons;
  CapturePolygon& p = list.emplace_back();
  try {
    take_area_fields(p, v.area);
    p.replayed = s.in_side_run;
    p.in_table = !s.in_side_run;
    p.units = 4;
    p.depth = plain_depth(v, (p.attribute & 1) ? 3 : 4, p.attribute);
    read_block(kCommandTable + 8u * p.command_number, p.commands.data(), kCommandBytes);
    // The template equals the commands: only their first command is not zero.
    std::memcpy(p.command_template.data(), p.commands.data(), kCommandBytes);
    take_gouraud(p, p.commands);
    fill_corners(p, v, p.attribute & 1);
    for (uint32_t k = 0; k < 4; ++k) p.points[k] = orv::load_be32(p.commands.data() + 12 + 4 * k);
  } catch (...) {
    list.pop_back();
    throw;
  }
  place_last(list);
}

void CaptureHooks::capture_list_view(uint32_t matrix, uint32_t list, int32_t near_distance) {
  gfx::capture_list_view(matrix, list, near_distance);
}

void CaptureHooks::capture_section_list(uint32_t list, uint32_t facing, uint32_t first_offset, uint32_t run,
                                        uint32_t budget) {
  CaptureState& s = capture_state();
  if (!s.enabled || s.in_side_run) return;
  const uint32_t view = list == kSecondViewList ? 1 : 0;
  s.selections[view] = {.valid = 1,
                        .facing_sector = uint8_t(facing),
                        .run = uint8_t(run),
                        .first_offset = first_offset,
                        .budget = budget,
                        .age = 0};
  ++s.counters.block_selections;
  note_block_selection(view, facing, first_offset, run, budget);
}

void CaptureHooks::capture_frame_end(uint32_t views) {
  CaptureState& s = capture_state();
  if (!s.enabled) return;
  s.hold_pending();
  ++s.counters.list_builds;
  if (s.selections[0].valid || s.selections[1].valid) ++s.counters.with_selection;
  // Host drawing draws the whole course at full draw distance; else the sides come from a replay.
  if (!full_draw_distance()) run_side_blocks(views);
  for (BlockSelection& b : s.selections) ++b.age;
  finish_host_field(s.frame, views);
  s.close_frame();
}

void CaptureHooks::tally_near_cull(uint32_t work) { gfx::tally_near_cull(work); }

void CaptureHooks::tally_facing(uint32_t work, uint32_t result) { gfx::tally_facing(work, result); }

void CaptureHooks::host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set) {
  gfx::host_draw_car_edge(matrix, car, part, model_set);
}

void CaptureHooks::note_car_models(uint32_t model_set, uint32_t car) { gfx::note_car_models(model_set, car); }

void CaptureHooks::check_car_part(uint32_t matrix, uint32_t car) { gfx::check_car_part(matrix, car); }

void CaptureHooks::host_draw_car_part(uint32_t matrix, uint32_t car) { gfx::host_draw_car_part(matrix, car); }

void CaptureHooks::clear_car_part_flag() { gfx::clear_car_part_flag(); }

void CaptureHooks::host_draw_car_out_of_sight(uint32_t matrix, uint32_t car) {
  gfx::host_draw_car_out_of_sight(matrix, car);
}

void CaptureHooks::host_draw_anim_node(uint32_t matrix, uint32_t node, uint32_t handler, int32_t radius) {
  gfx::host_draw_anim_node(matrix, node, handler, radius);
}

void CaptureHooks::substitute_anim_node(uint32_t matrix, uint32_t node, uint32_t handler) {
  gfx::substitute_anim_node(matrix, node, handler);
}

void CaptureHooks::clear_anim_flags() { gfx::clear_anim_flags(); }

void CaptureHooks::host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t rotor) {
  gfx::host_draw_side_particles(matrix, particle, rotor);
}

void CaptureHooks::host_draw_chopper_edge(uint32_t matrix, uint32_t chopper, uint32_t part) {
  gfx::host_draw_chopper_edge(matrix, chopper, part);
}

}  // namespace kelvarn::gfx
