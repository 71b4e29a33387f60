// page_0601a000.cpp: routines at 0x0601a000-0x0601afff.
#include "game/port/page_0601a000.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "game/call_guest.h"
#include "game/clip_order.h"
#include "game/command_table.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/polygon_work.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/sh2_onchip.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kKex1Vram = 0x25C00000;
constexpr uint32_t kKex1VramEnd = 0x25C80000;
constexpr uint32_t kGreyTables = 0x25C10000;
constexpr uint32_t kLightLength = 0x100000;  // 16.0: the light vector's length before turning

// A graphics list's entries: an address with the kind in the low two bits, up to -1.
constexpr uint32_t kListEnd = 0xFFFFFFFF;

// Texture table: u16 entry count, u16, u16 texture base and u16 colour base last applied, then
// 8-byte TextureEntry records whose +2 colour and +4 source words are relative to those bases.
struct TextureTable {
  static constexpr uint32_t kCount = 0;
  static constexpr uint32_t kBases = 4;  // u32: both bases
  static constexpr uint32_t kTextureBase = 4;
  static constexpr uint32_t kColourBase = 6;
  static constexpr uint32_t kEntries = 8;
  static constexpr uint32_t kEntrySize = 8;
  static constexpr uint32_t kEntryColour = 2;
  static constexpr uint32_t kEntrySource = 4;
};

// Adds a 16-bit amount to the colour and source words of every entry.
void shift_texture_entries(uint32_t table, uint32_t colour, uint32_t texture) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t n = m.read16(table + TextureTable::kCount);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t e = table + TextureTable::kEntries + TextureTable::kEntrySize * i;
    m.write16(e + TextureTable::kEntrySource, m.read16(e + TextureTable::kEntrySource) + texture);
    m.write16(e + TextureTable::kEntryColour, m.read16(e + TextureTable::kEntryColour) + colour);
  }
}

// Copies a block (u32 byte length, then the data) at address + bias to KEX1 video RAM at the
// slot and advances the slot past it; returns the new slot as an offset / 8.
uint32_t copy_block(uint32_t routine, uint32_t address, uint32_t bias, uint32_t slot) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t block = address + bias;
  const uint32_t length = m.read32(block);
  const uint32_t words = length >> 2;
  const uint32_t destination = kKex1Vram + 8 * m.read16(slot);
  // deviation: the guest copy would run over the frame buffer and wrap the 16-bit slot.
  if (uint64_t(destination) + 4ull * words > kKex1VramEnd)
    raise_port_fatal(routine, "block of " + std::to_string(length) + " bytes past the end of KEX1 video RAM");
  // deviation: a count of 0 would make the DMA unit move 2^24 longs; under 4 bytes copies nothing.
  if (words != 0) f_0601d644(block + 4, destination, words);
  const uint32_t end = words != 0 ? m.read32(kDar0) : destination;
  m.write16(slot, end >> 3);
  return (end - kKex1Vram) >> 3;
}

// A set's load list, run through the registry.
void run_load_list(uint32_t list) { call_guest(kLoadList, list); }

// Writes the set's marker and says whether it was already there.
bool mark_loaded(uint32_t marker_address, uint32_t marker) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t old = m.read32(marker_address);
  m.write32(marker_address, marker);
  return old == marker;
}

// The course set: its marker, load list of the course's entry in the tables given.
void load_course_set(uint32_t markers, uint32_t load_lists) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t o = uint32_t(orv::sext16(m.read16(kCourseOffset)));
  const uint32_t marker = m.read32(markers + o);
  if (m.read32(kSet2Marker) == marker) return;
  m.write32(kSet2Marker, marker);
  run_load_list(m.read32(load_lists + o));
}

constexpr uint32_t kObj = 0x4F424A20;   // "OBJ "
constexpr uint32_t kObj2 = 0x4F424A32;  // "OBJ2"
constexpr uint32_t kName = 0x4E414D45;  // "NAME"
constexpr uint32_t kSele = 0x53454C45;  // "SELE"
constexpr uint32_t kEnd = 0x454E4420;   // "END "
constexpr uint32_t kObjectSlots = 0x30002100;
constexpr uint32_t kCourse0Slots = 0xF8002EC0;
constexpr uint32_t kScreenSetSlots = 0x76002A00;

// A set-2 screen set: load list, slots and graphics list unless its marker is there.
void load_screen_set(uint32_t marker, uint32_t load_list, uint32_t graphics, uint32_t bias) {
  if (mark_loaded(kSet2Marker, marker)) return;
  run_load_list(load_list);
  orv::Machine::instance().write32(kTextureSlot, kScreenSetSlots);
  f_0601a808(graphics, bias);
}


// ----- the 2D clipper -----

constexpr uint32_t kClipInput = 40, kClipOutput = 44;  // PolygonWork: the pass's list pointers
constexpr uint32_t kClipBoundX = 32, kClipBoundY = 36;  // PolygonWork: s32 window bounds
constexpr uint32_t kEntrySize = 8, kEntryOutcode = 4;
constexpr uint32_t kFirstPassTable = 0x0601A0D4, kFirstPassBase = 0x0601A0B6;
constexpr uint32_t kSecondPassTable = 0x0601A238, kSecondPassBase = 0x0601A226;
constexpr uint32_t kCutPointTable = 0x0601A35C;

constexpr uint32_t kPointPatternTable = 0x0601A5F8;  // s16 by (attribute high byte & 0xE)
constexpr uint32_t kPointsToWrite = 4;                // PolygonWork: four packed points

orv::Machine& mem() { return orv::Machine::instance(); }
uint32_t low16(int32_t v) { return uint32_t(v) & 0xFFFF; }

// The output pointer's entry, then the pointer moved on.
GuestRecord append_entry(GuestRecord work) {
  const uint32_t out = work.read32(kClipOutput);
  work.write32(kClipOutput, out + kEntrySize);
  return near_record(out, kEntrySize);
}

void count_output(GuestRecord work, uint32_t count_byte, uint32_t points) {
  const GuestRecord area = area_record(work.read32(kWorkArea));
  area.write8(count_byte, area.read8(count_byte) + points);
}

// The current entry and the next one of the pass's input list.
GuestRecord input_entries(GuestRecord work) { return near_record(work.read32(kClipInput), 2 * kEntrySize); }

// The crossing of the current edge with the vertical window edge x = bound.
void clip_cut_vertical(GuestRecord work, int32_t bound) {
  const GuestRecord in = input_entries(work);
  uint32_t s = in.read32(0), u = in.read32(kEntrySize);
  if (int32_t(u) < int32_t(s)) std::swap(s, u);
  const int32_t num = orv::sext16(low16(point_y(s) - point_y(u))) * orv::sext16(low16(bound - point_x(s)));
  const int32_t q = div_saturate(num, point_x(s) - point_x(u));
  const uint32_t y = low16(int32_t(uint32_t(point_y(s)) + uint32_t(q)));
  append_entry(work).write32(0, low16(bound) << 16 | y);
}

// Copies the current entry to the output.
void clip_keep_point(GuestRecord work) {
  const GuestRecord in = near_record(work.read32(kClipInput), kEntrySize), out = append_entry(work);
  out.write32(0, in.read32(0));
  out.write32(kEntryOutcode, in.read32(kEntryOutcode));
}

enum class Step { keep, low, high };

// A pass action: its steps against the pass's bound (the first pass's Y, the second's X), then
// the appended points counted.
void pass_case(uint32_t work, bool first_pass, std::initializer_list<Step> steps) {
  const GuestRecord w = work_record(work);
  const int32_t bound = int32_t(w.read32(first_pass ? kClipBoundY : kClipBoundX));
  for (Step step : steps) {
    if (step == Step::keep) {
      clip_keep_point(w);
      continue;
    }
    const int32_t edge = step == Step::low ? wrap_neg(bound) : bound;
    if (first_pass) f_0601a194(work, uint32_t(edge));
    else clip_cut_vertical(w, edge);
  }
  count_output(w, first_pass ? GeometryArea::kClipSecondCount : GeometryArea::kClipThirdCount,
               uint32_t(steps.size()));
}
void first_pass_case(uint32_t work, std::initializer_list<Step> steps) { pass_case(work, true, steps); }
void second_pass_case(uint32_t work, std::initializer_list<Step> steps) { pass_case(work, false, steps); }

// A pass's actions by the game's table entry: the case routine of that entry's code.
struct PassCase {
  int16_t entry;
  void (*action)(uint32_t work);
};

constexpr PassCase kFirstPassCases[] = {
    {62, f_0601a0f4},  {82, f_0601a108},  {110, f_0601a124}, {138, f_0601a140},
    {156, f_0601a152}, {178, f_0601a168}, {196, f_0601a17a}, {218, nullptr},
};
constexpr PassCase kSecondPassCases[] = {
    {50, f_0601a258},  {70, f_0601a26c},  {98, f_0601a288},  {126, f_0601a2a4},
    {144, f_0601a2b6}, {166, f_0601a2cc}, {184, f_0601a2de}, {206, nullptr},
};

// One pass over the input list's edges; the table index comes from the two points' outcodes.
template <typename Index>
void run_pass(uint32_t work, uint32_t input, uint32_t output, uint32_t count_byte, uint32_t out_count_byte,
              uint32_t table, const PassCase (&cases)[8], const char* outside, Index index) {
  orv::Machine& m = mem();
  const GuestRecord w = work_record(work);
  const uint32_t area = w.read32(kWorkArea);
  const GuestRecord a = area_record(area);
  w.write32(kClipInput, area + input);
  w.write32(kClipOutput, area + output);
  a.write8(out_count_byte, 0);
  while (a.read8(count_byte) != 0) {
    const uint32_t in = w.read32(kClipInput);
    const GuestRecord entries = near_record(in, 2 * kEntrySize);
    const uint32_t at = table + 2 * index(entries.read8(kEntryOutcode), entries.read8(kEntrySize + kEntryOutcode));
    const int16_t entry = int16_t(m.read16(at));
    const PassCase* found =
        std::find_if(std::begin(cases), std::end(cases), [entry](const PassCase& c) { return c.entry == entry; });
    if (found == std::end(cases)) orv::raise_fatal(outside);
    if (found->action) found->action(work);
    w.write32(kClipInput, in + kEntrySize);
    a.write8(count_byte, a.read8(count_byte) - 1);
  }
}

// Stores four points of the third list into the command.
void write_command_points(uint32_t work, uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
  const GuestRecord w = work_record(work), area = area_record(w.read32(kWorkArea));
  const GuestRecord command = command_record(w.read32(PolygonWork::kCommand));
  const uint32_t at[4] = {i0, i1, i2, i3};
  for (uint32_t k = 0; k < 4; ++k)
    command.write32(Kex1Command::kPointA + 4 * k, area.read32(GeometryArea::kClipThirdList + kEntrySize * at[k]));
}

// Starts the next command of a clipped polygon: the first 12 bytes copied, the current command
// told to go on to the next one in memory.
void duplicate_command(uint32_t work) {
  orv::Machine& m = mem();
  const uint32_t command = m.read32(work + PolygonWork::kCommand), next = command + Kex1Command::kSize;
  for (uint32_t i = 0; i < 12; i += 4) m.write32(next + i, m.read32(command + i));
  m.write8(command, m.read8(command) & 0x8F);
  m.write32(work + PolygonWork::kCommand, next);
}

// The commands of a split polygon, each followed by the first-point move, all but the last by a
// duplicate.
void write_split(uint32_t work, std::initializer_list<std::array<uint32_t, 4>> commands) {
  uint32_t left = uint32_t(commands.size());
  for (const auto& c : commands) {
    write_command_points(work, c[0], c[1], c[2], c[3]);
    f_06019dac(work);
    if (--left != 0) duplicate_command(work);
  }
}

}  // namespace

// Runs the clipper's three passes; false when a pass leaves no point.
bool clip_polygon_2d(uint32_t work, uint32_t area) {
  orv::Machine& m = mem();
  f_0601a090(work);
  if (m.read8(area + GeometryArea::kClipSecondCount) == 0) return false;
  f_0601a200(work);
  if (m.read8(area + GeometryArea::kClipThirdCount) == 0) return false;
  f_0601a348(work);
  return true;
}

// Loads the clipper's first list with the slots' points and outcodes, closed by a copy of the first.
void f_0601a050(uint32_t work, uint32_t count) {
  orv::Machine& m = mem();
  const GuestRecord w = work_record(work), area = area_record(w.read32(kWorkArea));
  area.write8(GeometryArea::kClipFirstCount, count);
  for (uint32_t k = 0; k <= 4; ++k) {
    const uint32_t slot = k % 4, entry = GeometryArea::kClipFirstList + kEntrySize * k;
    area.write32(entry, m.read32(w.read32(PolygonWork::vertex(slot))));
    area.write8(entry + kEntryOutcode, w.read8(kClipBoundY + slot));
  }
}

// The first pass: the outline cut at the top and bottom of the window, closed by a copy.
void f_0601a090(uint32_t work) {
  run_pass(work, GeometryArea::kClipFirstList, GeometryArea::kClipSecondList, GeometryArea::kClipFirstCount,
           GeometryArea::kClipSecondCount, kFirstPassTable, kFirstPassCases, "0x0601a090: edge case outside its table",
           [](uint32_t p, uint32_t q) { return (p & 3) * 4 + (q & 3); });
  const GuestRecord w = work_record(work);
  const GuestRecord first = near_record(w.read32(kWorkArea) + GeometryArea::kClipSecondList, kEntrySize);
  const GuestRecord out = near_record(w.read32(kClipOutput), kEntrySize);
  out.write32(0, first.read32(0));
  out.write8(kEntryOutcode, first.read8(kEntryOutcode));
}

// First-pass cases: keep p; keep p and cross at -Y; keep p and cross at +Y; cross at -Y; cross
// at -Y then +Y; cross at +Y; cross at +Y then -Y.
void f_0601a0f4(uint32_t work) { first_pass_case(work, {Step::keep}); }
void f_0601a108(uint32_t work) { first_pass_case(work, {Step::keep, Step::low}); }
void f_0601a124(uint32_t work) { first_pass_case(work, {Step::keep, Step::high}); }
void f_0601a140(uint32_t work) { first_pass_case(work, {Step::low}); }
void f_0601a152(uint32_t work) { first_pass_case(work, {Step::low, Step::high}); }
void f_0601a168(uint32_t work) { first_pass_case(work, {Step::high}); }
void f_0601a17a(uint32_t work) { first_pass_case(work, {Step::high, Step::low}); }

// Appends the crossing of the current edge with the horizontal window edge y = bound.
void f_0601a194(uint32_t work, uint32_t bound) {
  const GuestRecord w = work_record(work), in = input_entries(w);
  const uint32_t point = f_0601a1bc(in.read32(0), in.read32(kEntrySize), bound);
  const int32_t x = point_x(point), limit = int32_t(w.read32(kClipBoundX));
  const GuestRecord out = append_entry(w);
  out.write32(0, point);
  out.write8(kEntryOutcode, (x > limit ? 8u : 0u) | (x < wrap_neg(limit) ? 4u : 0u));
}

// The packed crossing of the segment p-q with the horizontal line y = bound.
uint32_t f_0601a1bc(uint32_t p, uint32_t q, uint32_t bound) {
  uint32_t h = p, g = q;
  if (point_y(q) < point_y(p)) std::swap(h, g);
  const int32_t num = orv::sext16(low16(point_x(h) - point_x(g))) * orv::sext16(low16(int32_t(bound) - point_y(h)));
  const int32_t quotient = div_saturate(num, point_y(h) - point_y(g));
  return low16(int32_t(uint32_t(point_x(h)) + uint32_t(quotient))) << 16 | (bound & 0xFFFF);
}

// The second pass: the outline cut at the left and right of the window.
void f_0601a200(uint32_t work) {
  run_pass(work, GeometryArea::kClipSecondList, GeometryArea::kClipThirdList, GeometryArea::kClipSecondCount,
           GeometryArea::kClipThirdCount, kSecondPassTable, kSecondPassCases, "0x0601a200: edge case outside its table",
           [](uint32_t p, uint32_t q) { return (p & 0x0C) + ((q >> 2) & 3); });
}

// Second-pass cases, as the first pass's against -X and +X.
void f_0601a258(uint32_t work) { second_pass_case(work, {Step::keep}); }
void f_0601a26c(uint32_t work) { second_pass_case(work, {Step::keep, Step::low}); }
void f_0601a288(uint32_t work) { second_pass_case(work, {Step::keep, Step::high}); }
void f_0601a2a4(uint32_t work) { second_pass_case(work, {Step::low}); }
void f_0601a2b6(uint32_t work) { second_pass_case(work, {Step::low, Step::high}); }
void f_0601a2cc(uint32_t work) { second_pass_case(work, {Step::high}); }
void f_0601a2de(uint32_t work) { second_pass_case(work, {Step::high, Step::low}); }

// The cut-point pass: the clipped outline of 3 to 8 points as one, two or three commands.
void f_0601a348(uint32_t work) {
  orv::Machine& m = mem();
  const uint32_t area = m.read32(work + kWorkArea);
  const int16_t entry = int16_t(m.read16(kCutPointTable + 2 * m.read8(area + GeometryArea::kClipThirdCount)));
  const bool vertex1_inside = m.read8(area + GeometryArea::kClipOutcodes + 1) == 0;
  uint32_t units = 0;
  switch (entry) {
    case 22: return;
    case 30: write_command_points(work, 0, 1, 2, 2); units = 4; break;
    case 54: write_command_points(work, 0, 1, 2, 3); units = 4; break;
    case 78:
      if (vertex1_inside) write_split(work, {{0, 1, 2, 4}, {2, 3, 4, 4}});
      else write_split(work, {{0, 1, 3, 4}, {1, 2, 3, 3}});
      units = 8;
      break;
    case 230:
      if (vertex1_inside) write_split(work, {{0, 1, 2, 5}, {5, 2, 3, 4}});
      else write_split(work, {{0, 1, 4, 5}, {1, 2, 3, 4}});
      units = 8;
      break;
    case 386: write_split(work, {{0, 1, 4, 5}, {1, 2, 3, 4}, {0, 5, 6, 6}}); units = 12; break;
    case 502: write_split(work, {{0, 1, 4, 5}, {1, 2, 3, 4}, {0, 5, 6, 7}}); units = 12; break;
    default: orv::raise_fatal("0x0601a348: more cut points than its table");
  }
  m.write8(area + GeometryArea::kCommandUnits, units);
}

// The four points to write by the point pattern of the attribute's first byte, into work +4 to +16.
void f_0601a5c4(uint32_t work, uint32_t attribute_high) {
  orv::Machine& m = mem();
  static constexpr uint8_t kArrangements[5][4] = {{0, 1, 2, 3}, {0, 0, 1, 2}, {0, 1, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 0}};
  const int16_t entry = int16_t(m.read16(kPointPatternTable + (attribute_high & 0x0E)));
  if (entry < 0 || entry > 32 || entry % 8 != 0) orv::raise_fatal("0x0601a5c4: point pattern outside its table");
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t slot = m.read32(work + PolygonWork::vertex(kArrangements[entry / 8][k]));
    m.write32(work + kPointsToWrite + 4 * k, m.read32(slot));
  }
}

// Writes the four points of work +4 to +16 with a vertex that is not off screen first, else the
// point nearest the screen centre.
void f_0601a604(uint32_t work) {
  orv::Machine& m = mem();
  const GuestRecord w = work_record(work);
  std::array<uint32_t, 4> points;
  for (uint32_t k = 0; k < 4; ++k) points[k] = w.read32(kPointsToWrite + 4 * k);
  uint32_t chosen = 4;
  for (uint32_t k = 0; k < 4 && chosen == 4; ++k)
    if (!(m.read8(w.read32(PolygonWork::vertex(k)) + ScreenVertex::kZ + 3) & kClipOffScreen)) chosen = k;
  if (chosen == 4) {
    chosen = 0;
    for (uint32_t k = 1; k < 4; ++k)
      if (centre_distance(points[k]) <= centre_distance(points[chosen])) chosen = k;
  }
  const FirstPointOrder& row = kFirstPointOrders[chosen];
  const GuestRecord command = command_record(w.read32(PolygonWork::kCommand));
  for (uint32_t k = 0; k < 4; ++k) command.write32(Kex1Command::kPointA + 4 * k, points[row.order[k]]);
  if (chosen != 0) command.write8(1, command.read8(1) ^ row.flip);
}

// Sets the running CPU's light vector to (0, 0, 16 x value); returns its address.
uint32_t f_0601a6ec(uint32_t value) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t light = running_light_vector();
  m.write32(light + Vector3::kX, 0);
  m.write32(light + Vector3::kY, 0);
  m.write32(light + Vector3::kZ, value << 4);
  return light;
}

// Turns the running CPU's light vector by the rotation part of m.
void f_0601a718(uint32_t m) {
  orv::Machine& mm = orv::Machine::instance();
  const uint32_t light = running_light_vector();
  const PortStackFrame frame(Vector3::kSize);
  for (uint32_t i = 0; i < Vector3::kSize; i += 4) mm.write32(frame.address() + i, mm.read32(light + i));
  f_0601b9c4(m, frame.address(), light);
}

// Sets the light vector to (0, 0, 16.0) turned about z, y and x by turn-unit angles; leaves that
// rotation in slot 0 of the running CPU's matrix stack.
void f_0601a750(uint32_t ax, uint32_t ay, uint32_t az) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t light = running_light_vector();
  m.write32(light + Vector3::kX, 0);
  m.write32(light + Vector3::kY, 0);
  m.write32(light + Vector3::kZ, kLightLength);
  const uint32_t slot0 = f_06017d18();
  f_06018012(slot0, az);
  f_06017fc2(slot0, ay);
  f_06017f76(slot0, ax);
  f_0601a718(slot0);
}

// Writes the 32 grey gouraud tables: table k holds the colour k x 0x0421 four times.
void f_0601a7d4() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t k = 0; k < 32; ++k) {
    m.write32(kGreyTables + 8 * k, k * 0x04210421);
    m.write32(kGreyTables + 8 * k + 4, k * 0x04210421);
  }
}

// Forgets every loaded set: clears the four marker longs.
void f_0601a7f4() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 16; i += 4) m.write32(kSet1Marker + i, 0);
}

// Walks a graphics list: kind 0 relocates a texture table, kinds 1 and 2 copy a block at
// address + bias to the texture or the colour slot.
void f_0601a808(uint32_t list, uint32_t bias) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t at = list;; at += 4) {
    const uint32_t entry = m.read32(at);
    if (entry == kListEnd) return;
    const uint32_t address = entry & ~3u;
    switch (entry & 3) {
      case 0: f_0601a836(address); break;
      case 1: f_0601a894(address, bias); break;
      case 2: f_0601a8c6(address, bias); break;
      default:
        // The guest's kind-3 case jumps into the relocation routine's first instruction.
        raise_port_fatal(0x0601a808, "graphics list entry of kind 3");
    }
  }
}

// Relocates a texture table to the current slots: takes off the bases applied before, then adds
// the slots and records them as the applied bases.
void f_0601a836(uint32_t table) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read32(table + TextureTable::kBases) != 0) {
    shift_texture_entries(table, 0u - m.read16(table + TextureTable::kColourBase),
                          0u - m.read16(table + TextureTable::kTextureBase));
    m.write32(table + TextureTable::kBases, 0);
  }
  const uint32_t texture = m.read16(kTextureSlot), colour = m.read16(kColourSlot);
  m.write16(table + TextureTable::kTextureBase, texture);
  m.write16(table + TextureTable::kColourBase, colour);
  shift_texture_entries(table, colour, texture);
}

// Copies a block to the texture slot.
uint32_t f_0601a894(uint32_t address, uint32_t bias) { return copy_block(0x0601a894, address, bias, kTextureSlot); }

// Copies a block to the colour slot.
uint32_t f_0601a8c6(uint32_t address, uint32_t bias) { return copy_block(0x0601a8c6, address, bias, kColourSlot); }

// Loads the current course's set with the first course tables, unless it is loaded.
void f_0601a8f8() { load_course_set(0x0601A970, 0x0601A998); }

// The same with the second course tables.
void f_0601aa18() { load_course_set(0x0601AA90, 0x0601AAEC); }

// The object sets for the game mode: the two-player sets in mode 10, else "OBJ ", the course set
// and, on course 0, the course-0 set.
void f_0601ab6c() {
  if (orv::sext16(orv::Machine::instance().read16(kGameMode)) == 10) {
    f_0601aa18();
    f_0601ac18();
    return;
  }
  f_0601aba2();
  f_0601a8f8();
  f_0601ad14();
}

// Loads the "OBJ " set unless it is loaded.
void f_0601aba2() {
  if (mark_loaded(kSet1Marker, kObj)) return;
  run_load_list(0x0601ABFC);
  orv::Machine::instance().write32(kTextureSlot, kObjectSlots);
  f_0601a808(0x0601AF8C, 0xFDEE0000);
}

// Loads the "OBJ2" sets, always.
void f_0601ac18() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kSet1Marker, kObj2);
  run_load_list(0x0601AC90);
  m.write32(kTextureSlot, kObjectSlots);
  f_0601a808(0x0601ACAC, 0xFDEE0000);
  f_0601a808(0x0601ACEC, 0xFD3A0000);
}

// Loads the course-0 set when the course is 0.
void f_0601ad14() {
  orv::Machine& m = orv::Machine::instance();
  if (m.read16(kCourseWord) != 0) return;
  run_load_list(0x0601AD68);
  m.write32(kTextureSlot, kCourse0Slots);
  f_0601a808(0x0601AFFC, 0xFDE68000);
}

// Loads the "NAME" set unless it is loaded; its files need no placing.
void f_0601ad84() {
  if (mark_loaded(kSet2Marker, kName)) return;
  run_load_list(0x0601ADBC);
}

// Loads the "SELE" set unless it is loaded.
void f_0601add8() { load_screen_set(kSele, 0x0601AE30, 0x0601B00C, 0xFD8B0000); }

// Loads the "END " set unless it is loaded.
void f_0601ae4c() { load_screen_set(kEnd, 0x0601AF70, 0x0601B064, 0xFD850000); }

}  // namespace kelvarn::game
