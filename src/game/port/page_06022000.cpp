// page_06022000.cpp: routines at 0x06022000-0x06022fff.
#include "game/port/page_06022000.h"

#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06015000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stop.h"
#include "game/start_fade.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

FadeColour grey(uint16_t v) { return {v, v, v}; }

// A border cell: the first or last row or column.
bool on_border(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return y == 0 || y == h - 1 || x == 0 || x == w - 1;
}

void require_size(uint32_t routine, uint32_t w, uint32_t h) {
  require_loop_count(routine, w, "block width");
  require_loop_count(routine, h, "block height");
}

// The border of a w x h rectangle of one value, cells of the given width and row pitch.
void fill_border(uint32_t routine, uint32_t value, uint32_t destination, uint32_t size, uint32_t cell,
                 uint32_t pitch) {
  orv::Machine& m = machine();
  const uint32_t w = size >> 16, h = size & 0xFFFF;
  require_size(routine, w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      if (!on_border(x, y, w, h)) continue;
      const uint32_t at = destination + y * pitch + x * cell;
      if (cell == 2) m.write16(at, value);
      else m.write32(at, value);
    }
}

// Writers of placement entries with the routines' natural results dropped.
void unpack_entry(uint32_t source, uint32_t destination, uint32_t argument) { f_06015870(source, destination, argument); }
void copy_entry(uint32_t source, uint32_t destination, uint32_t argument) { f_0601d694(source, destination, argument); }
void border_entry(uint32_t source, uint32_t destination, uint32_t base) { f_060226f6(source, destination, base); }

// One entry through a writer; the address of the next entry.
uint32_t run_placement_entry(uint32_t entry, uint32_t base, PlacementWriter writer) {
  orv::Machine& m = machine();
  writer(m.read32(entry) + base, m.read32(entry + 4), m.read32(entry + 8));
  return entry + 12;
}

// A cursor moved by a step word with wrap-around; both bounds inclusive.
int32_t wrap_cursor(uint32_t cursor, uint32_t step, uint32_t high, uint32_t low) {
  orv::Machine& m = machine();
  const int32_t v = orv::sext16(m.read16(step) + m.read16(cursor));
  const int32_t result = v < int32_t(low) ? int32_t(high) : v > int32_t(high) ? int32_t(low) : v;
  m.write16(cursor, uint32_t(result));
  return orv::sext16(m.read16(cursor));
}

}  // namespace

// The channel moves by this field's share of its step and stops exactly at its target.
uint32_t step_fade_channel(uint32_t k, uint32_t offset_register) {
  orv::Machine& m = machine();
  const int32_t current = orv::sext16(m.read16(FadeState::kCurrent + 2 * k));
  const int32_t target = orv::sext16(m.read16(FadeState::kTarget + 2 * k));
  if (current == target) return 0;
  const int32_t s = half_step(orv::sext16(m.read16(FadeState::kStep + 2 * k)));
  const int32_t moved = current + s;
  const int32_t next = s >= 1 ? (moved < target ? moved : target) : (moved > target ? moved : target);
  m.write16(FadeState::kCurrent + 2 * k, uint32_t(next));
  m.write16(offset_register, uint32_t(next));
  return 1;
}

uint32_t f_0602253c(uint16_t start, uint16_t target, uint16_t step) {
  start_fade(1, grey(start), grey(target), grey(step));
  return 0;
}

// Every period passes the three channels step; a step in which none moved ends the fade.
uint32_t f_060225dc() {
  orv::Machine& m = machine();
  if (!(m.read8(kSceneFlags) & kSceneFade)) return 0;
  const uint32_t timer = m.read16(FadeState::kTimer);
  m.write16(FadeState::kTimer, timer - 1);
  if (timer != 1) return 0;
  m.write16(FadeState::kTimer, m.read16(FadeState::kPeriod));
  uint32_t moved = 0;
  for (uint32_t k = 0; k < 3; ++k) moved += step_fade_channel(k, kOffsetRgb + 2 * k) != 0;
  if (moved == 0) m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneFade);
  return moved;
}

// The source advances over every cell of the block, written or not.
uint32_t f_060226f6(uint32_t block, uint32_t destination, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t w = m.read16(block), h = m.read16(block + 2);
  require_size(0x060226f6, w, h);
  uint32_t source = block + 4;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x, source += 4)
      if (on_border(x, y, w, h)) m.write32(destination + y * 256 + x * 4, m.read32(source) + base);
  return h;
}

void f_06022740(uint32_t value, uint32_t destination, uint32_t size) {
  fill_border(0x06022740, value, destination, size, 2, 128);
}

void f_06022784(uint32_t value, uint32_t destination, uint32_t size) {
  fill_border(0x06022784, value, destination, size, 4, 256);
}

// deviation: a count of 0 is outside the list format and the guest loop would run 2^32 times;
// the run stops instead.
uint32_t run_placement_list(uint32_t routine, uint32_t list, uint32_t base, PlacementWriter writer) {
  const uint32_t count = machine().read32(list);
  require_loop_count(routine, count, "placement list count");
  uint32_t entry = list + 4;
  for (uint32_t i = 0; i < count; ++i) entry = run_placement_entry(entry, base, writer);
  return entry;
}

uint32_t f_060227c8(uint32_t list, uint32_t base) { return run_placement_list(0x060227c8, list, base, unpack_entry); }
uint32_t f_060227e4(uint32_t list, uint32_t base) { return run_placement_list(0x060227e4, list, base, f_0601d938); }
uint32_t f_06022800(uint32_t entry, uint32_t base) { return run_placement_entry(entry, base, f_0601d938); }
uint32_t f_06022816(uint32_t list, uint32_t base) { return run_placement_list(0x06022816, list, base, f_0601d964); }
uint32_t f_06022832(uint32_t list, uint32_t base) { return run_placement_list(0x06022832, list, base, copy_entry); }
uint32_t f_06022864(uint32_t entry, uint32_t base) { return run_placement_entry(entry, base, border_entry); }

int32_t f_06022e7a(uint32_t which, uint32_t high, uint32_t low) {
  return wrap_cursor(which == 0 ? MenuWork::kCursor : MenuWork::kSecondCursor, MenuWork::kStep, high, low);
}

int32_t f_06022e92(uint32_t which, uint32_t high, uint32_t low) {
  return wrap_cursor(which == 0 ? MenuWork::kCursor2 : MenuWork::kSecondCursor2, MenuWork::kStep2, high, low);
}

}  // namespace kelvarn::game
