// page_0602e000.cpp: routines at 0x0602e000-0x0602efff.
#include "game/port/page_0602e000.h"

#include "game/call_guest.h"
#include "game/menu_work.h"
#include "game/records_menu.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0602c000.h"
#include "game/port_stop.h"
#include "game/save_image.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kSlideState = 0x060A8C10;    // byte
constexpr uint32_t kSlideCounter = 0x060A8C30;  // u16: fields
constexpr uint32_t kStepTable = 0x0602E668;     // one routine address per state
constexpr uint32_t kLineScroll = 0x25E7FE00, kFirstPair = 0x25E7FE08;
constexpr uint32_t kScreenScrollControl = 0x25F8009A, kLineScrollTable = 0x25F800A0;
constexpr uint32_t kMessageBlink = 0x060AAAC6;  // byte

orv::Machine& machine() { return orv::Machine::instance(); }

void set_state(uint32_t state) { machine().write8(kSlideState, state); }
void next_state() { set_state(machine().read8(kSlideState) + 1); }

// A slide of its pairs; once at the limit the state moves on and the counter restarts.
bool slide(uint32_t entry, uint32_t limit, uint32_t pairs, uint32_t counter) {
  if (f_0602e70c(entry, limit, pairs) != 0) return false;
  machine().write16(counter, 0);
  return true;
}

}  // namespace

// ----- the records menu's row 7, table view and panels -----

namespace {

constexpr uint32_t kView = 0x060A8CF0;
constexpr uint32_t kPanelRows = 0x25E7FC64, kSecondTable = 0x200;

uint32_t k(uint32_t row) { return orv::Machine::instance().read8(RecordsRows::kChoices + row); }

struct TableView {
  uint32_t kind, offset;
};

// The time-attack views of a course: the three cars merged, or one car's lists over both setups
// and/or both gearboxes; a single list when every row names one value.
TableView time_attack_view() {
  const uint32_t course = 0x06041020 + 64 * (k(3) - 4);
  const bool all_setups = k(6) == 4, all_gearboxes = k(7) == 4;
  const uint32_t setup = 8 * (k(6) - 5), gearbox = 4 * (k(7) - 5);
  if (k(4) == 4) {
    if (all_setups && all_gearboxes) f_0602eaac(course);
    else if (all_setups) f_0602ea62(course + gearbox, 8);
    else if (all_gearboxes) f_0602ea62(course + setup, 4);
    else f_0602e968(course + setup + gearbox, kView);
    return {5, course};
  }
  const uint32_t car = course + 16 * (k(4) - 5);
  if (all_setups && all_gearboxes) {
    f_0602ea84(car);
  } else if (all_setups) {
    f_0602ea0e(car + gearbox, car + 8 + gearbox, kView);
  } else if (all_gearboxes) {
    f_0602ea0e(car + setup, car + setup + 4, kView);
  } else {
    return {2, car + setup + gearbox - 0x06041020};
  }
  return {5, car};
}

TableView championship_view() {
  if (k(1) == 5) return {1, 4 * (k(3) - 4)};
  if (k(5) == 4) {
    const uint32_t pair = 0x06040FE0 + 8 * k(2);
    f_0602e8ac(pair);
    return {3, pair};
  }
  return {0, 8 * k(2) + 4 * k(5) - 52};
}

void build_table_view() {
  orv::Machine& m = orv::Machine::instance();
  if (k(0) != 4 && k(0) != 5) raise_port_fatal(0x0602e1f8, "records choice outside its table views");
  const TableView view = k(0) == 4 ? championship_view() : time_attack_view();
  m.write32(RecordsWork::kKind, view.kind);
  m.write32(RecordsWork::kOffset, view.offset);
  f_0601d986(0, 0x25E38782, 0x00170020);
  f_0601d9a6(0, 0x25E32F60, 0x00120006);
  m.write16(kRecordsItem3 + RecordsItem::kState, 0);
  f_0602eb34(view.kind, view.offset);
}

}  // namespace

// Row 7: both gearboxes (4) or one (5, 6).
void f_0602e11c(uint32_t pad) { step_records_last_row(7, 6, 0x0602E134, pad); }

void f_0602e1f8() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t request = m.read8(RecordsWork::kViewRequest);
  if (request == 2) build_table_view();
  if (request != 0) f_0602e49c();
}

// The table panels slide out (state 0), the new table is built and slides in (1), then the
// panel rows are reset (2).
void f_0602e49c() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t state = m.read8(RecordsWork::kPanelState);
  const int32_t offset = int32_t(m.read32(RecordsWork::kPanelOffset));
  switch (state) {
    case 0:
      m.write8(RecordsWork::kBlink, 0);
      m.write32(RecordsWork::kPanelOffset, uint32_t(offset + 40));
      f_0602e53c(48, uint32_t(offset + 40));
      if (offset + 40 > 287) {
        m.write8(RecordsWork::kPanelState, 1);
        m.write8(RecordsWork::kViewRequest, 2);
        m.write32(RecordsWork::kPanelOffset, 608);
      }
      return;
    case 1:
      m.write32(RecordsWork::kPanelOffset, uint32_t(offset - 40));
      f_0602e53c(uint32_t(-48), uint32_t(offset - 40));
      if (offset - 40 <= 0) m.write8(RecordsWork::kPanelState, 2);
      return;
    case 2:
      m.write32(RecordsWork::kPanelOffset, uint32_t(-192));
      for (uint32_t i = 0; i < 12; ++i) {
        m.write32(0x25E7FC6C - 4 * i, 0);
        m.write32(0x25E7FE6C - 4 * i, 0);
      }
      m.write8(RecordsWork::kNewView, 0);
      m.write8(RecordsWork::kViewRequest, 0);
      m.write8(RecordsWork::kPanelState, 0);
      return;
    default: raise_unported_entry(0x0602E5E4, state);
  }
}

// Five panel rows 8 bytes apart: the offset clamped to 0-256 in the first table, its negation in
// the second table (only while row 0 shows or slides the time-attack choice, or for the fourth
// row); the offset grows by the step from row to row.
void f_0602e53c(uint32_t step, uint32_t offset) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t s0 = m.read8(RecordsRows::kStates);
  const bool mirrored = s0 == 5 || s0 == 11 || s0 == 12;
  int32_t o = int32_t(offset);
  for (uint32_t i = 0; i < 5; ++i, o = int32_t(uint32_t(o) + step)) {
    const int32_t v = o < 0 ? 0 : o > 256 ? 256 : o;
    const uint32_t row = kPanelRows - 8 * i;
    m.write32(row, uint32_t(v) << 16);
    m.write32(row - 4, uint32_t(v) << 16);
    if (mirrored || i == 3) {
      m.write32(row + kSecondTable, uint32_t(-v) << 16);
      m.write32(row + kSecondTable - 4, uint32_t(-v) << 16);
    }
  }
}

void f_0602e5f0() {
  orv::Machine& m = machine();
  m.write16(kSlideCounter, 0);
  m.write8(kSlideState, 0);
  m.write16(kScreenScrollControl, 50);
  m.write32(kLineScrollTable, 0x12F3FF00);
  for (uint32_t i = 0; i < 32; ++i) m.write32(kLineScroll + 4 * i, 0);
}

void f_0602e638() {
  orv::Machine& m = machine();
  call_guest(m.read32(kStepTable + 4 * m.read8(kSlideState)), kFirstPair, kSlideCounter);
}

// State 1 set first, then the ten-pair slide to limit 2 that leads on to state 2.
void f_0602e688(uint32_t table, uint32_t counter) {
  set_state(1);
  f_0602e68e(table, counter);
}

void f_0602e68e(uint32_t table, uint32_t counter) {
  if (slide(table, 2, 10, counter)) next_state();
}

// The message blinks while the 120-field wait runs.
void f_0602e6a8(uint32_t table, uint32_t counter) {
  machine().write8(kMessageBlink, machine().read8(kMessageBlink) + 1);
  f_0602e6b0(table, counter);
}

void f_0602e6b0(uint32_t, uint32_t counter) {
  orv::Machine& m = machine();
  const uint32_t fields = m.read16(counter);
  if (fields == 119) {
    next_state();
    m.write16(counter, 0);
  } else {
    m.write16(counter, fields + 1);
  }
}

void f_0602e6c8(uint32_t table, uint32_t counter) {
  if (!slide(table + 28, 4, 8, counter)) return;
  set_state(4);
  machine().write16(0x060AA868, 256);
}

void f_0602e6e8(uint32_t table, uint32_t counter) {
  if (slide(table + 28, 6, 8, counter)) next_state();
}

void f_0602e6f6(uint32_t table, uint32_t counter) {
  if (slide(table, 4, 10, counter)) next_state();
}

void f_0602e702() { machine().write16(kScreenScrollControl, 0); }

// Every call moves the first pair 24 closer to the limit; pairs alternate between v and -v, and
// with ten pairs the first pair takes two more lines and one line is left out after them.
uint32_t f_0602e70c(uint32_t entry, uint32_t limit, uint32_t pairs) {
  orv::Machine& m = machine();
  require_loop_count(0x0602e70c, pairs, "line-scroll pair count");
  const int32_t l = int32_t(256 * limit);
  int32_t v = orv::sext16(m.read16(entry)) + 24;
  uint32_t result = uint32_t(l);
  if (v >= l) {
    v = l;
    result = 0;
  }
  for (uint32_t i = 0; i < pairs; ++i) {
    m.write16(entry, uint32_t(v));
    m.write16(entry + 4, uint32_t(v));
    entry += 8;
    if (i == 0 && pairs == 10) {
      m.write16(entry, uint32_t(v));
      m.write16(entry + 4, uint32_t(v));
      entry += 12;
    }
    v = -v;
  }
  return result;
}

// The category grid: groups of 12 x 2 cell labels, the row's active choice in palette 4, the
// others in 5; a locked group hides all its labels (kind 1) or its last (kind 2) until a
// progress bit of its mask is set.
void f_0602e754() {
  orv::Machine& m = orv::Machine::instance();
  const bool championship = k(0) == 4;
  const uint32_t list = championship && k(1) == 4 ? 0x0602E7FC : championship && k(1) == 5 ? 0x0602E834 : 0x0602E864;
  const uint32_t groups = m.read32(list);
  const uint32_t progress = m.read8(kProgressFlags);
  uint32_t at = list + 4;
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t entries = m.read8(at), row = m.read8(at + 1), lock = m.read8(at + 2), mask = m.read8(at + 3);
    at += 4;
    const bool unlocked = (mask & progress) != 0;
    for (uint32_t e = 0; e < entries; ++e, at += 4) {
      const bool locked = !unlocked && (lock == 1 || (lock == 2 && e + 1 == entries));
      if (locked) continue;
      const uint32_t palette = e + 4 == m.read8(RecordsRows::kStates + row) ? 0x4000 : 0x5000;
      f_0602ef2e(m.read16(at) + palette, 0x25E3C000 + m.read16(at + 2), 12, 2);
    }
  }
}

// ----- best-time lists: insertion and merged views -----

namespace {

constexpr uint32_t kView2 = 0x060A8D50, kView3 = 0x060A8DB0, kView4 = 0x060A8E10;
constexpr uint32_t kNewEntries = 0x060A8C70;  // the new entry's info word in the view, by slot
constexpr uint32_t kPairOfViews12 = 0x0602EB24, kPairOfViews34 = 0x0602EB2C;  // guest pointer pairs
constexpr uint32_t kRaceEntries = 5, kBestLapOffset = 40, kSourceSlot = 48;
constexpr uint32_t kThirdCar = 4;  // ProgressFlags bit 2

int32_t time_at(uint32_t entry) { return int32_t(machine().read32(entry)); }

void copy_entry(uint32_t from, uint32_t to) {
  machine().write32(to, machine().read32(from));
  machine().write32(to + 4, machine().read32(from + 4));
}

// The head with the smallest time; an earlier list wins a tie.
uint32_t smallest(const uint32_t* heads, uint32_t lists) {
  uint32_t best = 0;
  for (uint32_t k = 1; k < lists; ++k)
    if (time_at(heads[k]) < time_at(heads[best])) best = k;
  return best;
}

// Five race entries and the best lap merged from up to three 6-entry lists; source(k, entry) is
// the pointer slot written 48 bytes after each entry.
template <typename Source>
void merge_six(uint32_t* heads, uint32_t lists, uint32_t destination, Source source) {
  orv::Machine& m = machine();
  for (uint32_t j = 0; j <= kRaceEntries; ++j) {
    if (j == kRaceEntries)
      for (uint32_t k = 0; k < lists; ++k) heads[k] = m.read32(heads[lists + k]) + kBestLapOffset;
    const uint32_t k = smallest(heads, lists);
    const uint32_t to = destination + 8 * j;
    copy_entry(heads[k], to);
    m.write32(to + kSourceSlot, source(k, heads[k]));
    heads[k] += 8;
  }
}

}  // namespace

void f_0602e8ac(uint32_t pair) {
  orv::Machine& m = machine();
  uint32_t heads[2] = {m.read32(pair), m.read32(pair + 4)};
  for (uint32_t j = 0; j < 16; ++j) {
    const uint32_t k = smallest(heads, 2);
    copy_entry(heads[k], kView + 8 * j);
    heads[k] += 8;
  }
}

uint32_t f_0602e8ea(uint32_t time_address, uint32_t list, uint32_t count, uint32_t slot) {
  orv::Machine& m = machine();
  const uint32_t t = m.read32(time_address);
  const uint32_t view = kView + 5 * slot;
  bool placed = false;
  uint32_t ahead = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t to = view + 8 * i;
    if (!placed && int32_t(t) < time_at(list)) {
      m.write32(to, t);
      m.write32(to + 4, m.read8(0x060AA811) * 0x40000000u + m.read8(0x060AA80A) * 0x10000000u +
                            m.read8(0x060AA809) * 0x01000000u + 0x001B1B1B);
      m.write32(kNewEntries + slot, to + 4);
      placed = true;
      continue;
    }
    copy_entry(list, to);
    list += 8;
    if (!placed) ++ahead;
  }
  return ahead << 16 | (placed ? 0 : 1);
}

// The third car's list takes part only once the extra car is unlocked.
void f_0602e968(uint32_t slot, uint32_t destination) {
  orv::Machine& m = machine();
  const uint32_t lists = (m.read8(kProgressFlags) & kThirdCar) ? 3 : 2;
  uint32_t heads[6];
  for (uint32_t k = 0; k < lists; ++k) {
    heads[lists + k] = slot + 16 * k;
    heads[k] = m.read32(slot + 16 * k);
  }
  merge_six(heads, lists, destination, [slot](uint32_t k, uint32_t) { return slot + 16 * k; });
}

void f_0602ea0e(uint32_t first, uint32_t second, uint32_t destination) {
  orv::Machine& m = machine();
  uint32_t heads[4] = {m.read32(first), m.read32(second), first, second};
  merge_six(heads, 2, destination, [&m](uint32_t, uint32_t entry) { return m.read32(entry + kSourceSlot); });
}

void f_0602ea62(uint32_t slot, uint32_t offset) {
  f_0602e968(slot, kView3);
  f_0602e968(slot + offset, kView4);
  f_0602ea0e(kPairOfViews34, kPairOfViews34 + 4, kView);
}

void f_0602ea84(uint32_t slot) {
  f_0602ea0e(slot, slot + 8, kView3);
  f_0602ea0e(slot + 4, slot + 12, kView4);
  f_0602ea0e(kPairOfViews34, kPairOfViews34 + 4, kView);
}

void f_0602eaac(uint32_t slot) {
  for (uint32_t half = 0; half < 2; ++half) {
    f_0602e968(slot + 4 * half, kView);
    f_0602e968(slot + 4 * half + 8, kView2);
    f_0602ea0e(kPairOfViews12, kPairOfViews12 + 4, half == 0 ? kView3 : kView4);
  }
  f_0602ea0e(kPairOfViews34, kPairOfViews34 + 4, kView);
}


// ----- cells of the records tables -----

namespace {

// One name letter: 16-bit cells for a flag of 0 or below (the highlight palette dropped for a
// negative sign), else 32-bit cells; a gap (letter 0) writes nothing but still takes its place.
void write_name_letter(int32_t flag, int32_t sign, uint32_t& pointer, uint32_t letter) {
  orv::Machine& m = machine();
  if (flag <= 0) {
    if (letter != 0) {
      const uint32_t top = 2 * letter + 0x604E - (sign < 0 ? 0x4000 : 0);
      m.write16(pointer, top);
      m.write16(pointer + 128, top + 148);
    }
    pointer += 2;
  } else {
    if (letter != 0) {
      m.write32(pointer, 2 * letter + 0x0020024E);
      m.write32(pointer + 256, 2 * letter + 0x002002E2);
    }
    pointer += 4;
  }
}

// Rows of consecutive cell values, step 2, the value running on from row to row.
template <uint32_t CellBytes>
void fill_cell_rows(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows) {
  orv::Machine& m = machine();
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t i = 0; i < count; ++i, value += 2) {
      const uint32_t at = cells + r * 64 * CellBytes + i * CellBytes;
      if constexpr (CellBytes == 2) m.write16(at, value);
      else m.write32(at, value);
    }
}

}  // namespace

// ----- the records-menu tables -----

namespace {

constexpr uint32_t kChoices = 0x06040048;        // bytes K[0]-K[7] of the records menu's rows
constexpr uint32_t kMatchedRow = 0x060A8C39;     // byte: the row of the stored run, bit 7 none
constexpr uint32_t kGhostBlocks = 0x002C0000, kGhostBlockSize = 0x3D00;
constexpr uint32_t kFirstRow = 0x25E38782, kBestLapRow = 0x25E33154;
constexpr uint32_t kKindTable = 0x0602EC78;
constexpr uint32_t kUnderTenMinutes = 0x00100000;

uint32_t choice(uint32_t row) { return machine().read8(kChoices + row); }

// In time attack, whether the entry is the course's stored run: same time, car, setup and gearbox.
bool is_stored_run(uint32_t entry) {
  orv::Machine& m = machine();
  const uint32_t block = kGhostBlocks + orv::mul32(choice(3) - 4, kGhostBlockSize);
  const uint32_t info = m.read32(entry + 4);
  return m.read32(entry) == m.read32(block + 4) && (info >> 28 & 3) == m.read8(block + 0x14) &&
         (info >> 30 & 1) == m.read8(block + 0x15) && (info >> 24 & 1) == m.read8(block + 0x16);
}

// Two cells (or 32-bit cells) side by side at a and a + step, their pair one row below.
void write_mark(bool wide, uint32_t at, uint32_t step, uint32_t top, uint32_t bottom) {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 2; ++i) {
    if (wide) {
      m.write32(at + i * step, top + 2 * i);
      m.write32(at + i * step + 256, bottom + 2 * i);
    } else {
      m.write16(at + i * step, top + 2 * i);
      m.write16(at + i * step + 128, bottom + 2 * i);
    }
  }
}

}  // namespace

uint32_t table_place(uint32_t entry, uint32_t row, uint32_t previous_place) {
  if (row == 0) return 1;
  orv::Machine& m = machine();
  return m.read32(entry) == m.read32(entry - 8) ? previous_place : row + 1;
}

void f_0602eb34(uint32_t kind, uint32_t offset) {
  orv::Machine& m = machine();
  switch (kind) {
    case 0: f_0602ec3c(m.read32(0x06041000 + offset), 16); return;
    case 1: f_0602ec3c(m.read32(0x06041010 + offset), 8); return;
    case 3: f_0602ec3c(kView, 16); return;
    case 4: f_0602ec3c(kView, 8); return;
    case 2:
    case 5: {
      f_0602ef4a(0x00200202, 0x25E32F6C, 11, 1);
      f_0602ef4a(0x00200296, 0x25E3306C, 11, 1);
      f_0602ef4a(0x00600218, 0x25E33364, 16, 1);
      f_0602ef4a(0x006002AC, 0x25E33464, 16, 1);
      const uint32_t best_lap = f_0602ec3c(kind == 2 ? m.read32(0x06041020 + offset) : kView, 5);
      f_0602ec90(best_lap, kBestLapRow, uint32_t(-1), 1, 6);
      return;
    }
    default: raise_unported(m.read32(kKindTable + 4 * kind));
  }
}

uint32_t f_0602ec3c(uint32_t list, uint32_t rows) {
  machine().write8(kMatchedRow, 255);
  uint32_t place = 0;
  for (uint32_t i = 0; i < rows; ++i, list += 8) {
    place = table_place(list, i, place);
    f_0602ec90(list, kFirstRow + 256 * i, place, 0, i + 1);
  }
  return list;
}

uint32_t f_0602ec90(uint32_t entry, uint32_t cells, uint32_t place, uint32_t flag, uint32_t sign) {
  orv::Machine& m = machine();
  if (choice(0) == 5) {
    if (is_stored_run(entry) && (m.read8(kMatchedRow) & 0x80) != 0) m.write8(kMatchedRow, sign);
    else sign = uint32_t(-1);
  }
  const bool championship = choice(0) == 4 && choice(1) == 4;
  const bool three_laps = championship && choice(2) == 5;
  const bool wide = int32_t(flag) > 0;
  const uint32_t b = championship ? cells + 2 : cells;
  const uint32_t marks = three_laps ? b + 2 : b;
  if (int32_t(place) >= 0) {
    if (place < 10) f_0602cb62(b + 2, place, flag, sign);
    else f_0602cb62(f_0602cb62(b, 1, flag, sign), place - 10, flag, sign);
  }
  const uint32_t time = m.read32(entry), info = m.read32(entry + 4);
  const uint32_t shift = three_laps && time < kUnderTenMinutes ? 2 : 0;
  write_time_digits((wide ? b + 28 : b + 14) + shift, time, 0x0602CB62, int32_t(flag), int32_t(sign));
  f_0602ee68(wide ? b + 12 : b + 6, info, flag, sign);
  const uint32_t r = (info >> 30 & 1) * 8 + (info >> 24 & 1) * 4;
  if (wide) write_mark(true, marks + 76, 4, r + 0x00200286, r + 0x0020031A);
  else write_mark(false, marks + 38, 2, r + 8326, r + 8474);
  const uint32_t car = info >> 28 & 3;
  const uint32_t car_cells = car == 1 ? 12588 : car == 0 ? 12600 : 12612;
  if (wide) f_0602ef4a(car_cells - 12588 + 0x0030032C, marks + 60, 3, 2);
  else f_0602ef2e(car_cells, marks + 30, 3, 2);
  return entry + 8;
}

uint32_t f_0602ee68(uint32_t cells, uint32_t info, uint32_t flag, uint32_t sign) {
  for (uint32_t shift : {16u, 8u, 0u})
    write_name_letter(int32_t(flag), int32_t(sign), cells, (info >> shift) & 0xFF);
  return cells;
}

void f_0602ef2e(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows) {
  fill_cell_rows<2>(value, cells, count, rows);
}

uint32_t f_0602ef4a(uint32_t value, uint32_t cells, uint32_t count, uint32_t rows) {
  fill_cell_rows<4>(value, cells, count, rows);
  return 256;
}

// ----- the colour cycle -----

// A weight of 0 ends a phase: the next phase starts from the table's first weight. A table that
// starts with 0 would never give a weight, so it stops the run instead of spinning.
void f_0602ef68(uint32_t record) {
  orv::Machine& m = machine();
  constexpr uint32_t kWeights = 0x0602EFBC;
  constexpr uint32_t kPairs[3][2] = {{4, 8}, {8, 24}, {24, 4}};
  uint32_t step = m.read32(record + 20), phase = m.read32(record + 28);
  uint32_t weight = m.read16(kWeights + 2 * step);
  if (weight == 0) {
    step = 0;
    phase = phase >= 2 ? 0 : phase + 1;
    m.write32(record + 28, phase);
    weight = m.read16(kWeights);
    if (weight == 0) raise_port_fatal(0x0602ef68, "colour-cycle weight table starts with 0");
  }
  m.write32(record + 20, step + 1);
  const uint32_t* pair = kPairs[phase > 2 ? 2 : phase];
  f_0601db80(m.read32(record + pair[0]), m.read32(record + pair[1]), m.read32(record + 12), m.read32(record + 16),
             weight);
}

}  // namespace kelvarn::game
