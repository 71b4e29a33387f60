// page_0602d000.cpp: routines at 0x0602d000-0x0602dfff.
#include "game/port/page_0602d000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_0602e000.h"
#include "game/port_stop.h"
#include "game/records_menu.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

namespace {

// Runs each 8-byte block entry (source moved by base, destination, length); the address after.
template <typename Block>
uint32_t for_each_block(uint32_t list, uint32_t base, Block block) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read32(list);
  uint32_t entry = list + 4;
  for (uint32_t i = 0; i < count; ++i, entry += 8)
    block(orv::add32(m.read32(entry), base), m.read16(entry + 4), m.read16(entry + 6));
  return entry;
}

}  // namespace

uint32_t f_0602d2b8(uint32_t list, uint32_t base) {
  return for_each_block(list, base, [](uint32_t source, uint32_t destination, uint32_t length) {
    f_06015870(source, 0x25E00000 + 16 * destination, length);
  });
}

uint32_t f_0602d330(uint32_t list, uint32_t base) {
  return for_each_block(list, base, [](uint32_t source, uint32_t destination, uint32_t length) {
    f_0601d694(source, 0x060B8000 + destination, length);
  });
}

uint32_t f_0602d370(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read32(list);
  uint32_t entry = list + 4;
  for (uint32_t i = 0; i < count; ++i, entry += 4) m.write16(0x25F80000 + m.read16(entry), m.read16(entry + 2));
  return entry;
}

// Both records: last held 0xFFFF, so the first read counts as a new press; the countdowns stay.
uint32_t f_0602d504() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t r : {PadRepeat::kPlayer1, PadRepeat::kPlayer2}) {
    m.write16(r + PadRepeat::kLast, 0xFFFF);
    m.write16(r + PadRepeat::kFirstDelay, 32);
    m.write16(r + PadRepeat::kRepeatDelay, 9);
  }
  return 0;
}

// A direction still held (either axis unchanged and not empty) acts only when the countdown runs
// out; a new or released direction acts at once and restarts the first delay. Other buttons act
// on the pass they are pressed. The held word is taken sign-extended, so a held Right also sets
// the upper half of the result.
int32_t f_0602d524(uint32_t player) {
  orv::Machine& m = orv::Machine::instance();
  const bool second = int32_t(player) >= 1;
  const uint32_t held = uint32_t(orv::sext16(m.read16(second ? kPadHeld2 : kPadHeld1)));
  const uint32_t pressed = m.read16(second ? kPadPressed2 : kPadPressed1);
  const uint32_t r = second ? PadRepeat::kPlayer2 : PadRepeat::kPlayer1;
  const uint32_t last = m.read16(r + PadRepeat::kLast);
  const bool same_right_or_down = (held & 0xA000) != 0 && (held & 0xA000) == (last & 0xA000);
  const bool same_left_or_up = (held & 0x5000) != 0 && (held & 0x5000) == (last & 0x5000);
  m.write16(r + PadRepeat::kLast, held);
  const uint32_t with_directions = (held & 0xFFFFF000) | (pressed & 0x0FFF);
  if (same_right_or_down || same_left_or_up) {
    const uint32_t left = (m.read16(r + PadRepeat::kCountdown) - 1) & 0xFFFF;
    m.write16(r + PadRepeat::kCountdown, left);
    if (left != 0) return int32_t(pressed & 0x0FFF);
    m.write16(r + PadRepeat::kCountdown, m.read16(r + PadRepeat::kRepeatDelay));
    return int32_t(with_directions);
  }
  m.write16(r + PadRepeat::kCountdown, m.read16(r + PadRepeat::kFirstDelay));
  return int32_t(with_directions);
}

// ----- the records menu's pictures and rows -----

void raise_unported_entry(uint32_t table, uint32_t index) {
  raise_unported(orv::Machine::instance().read32(table + 4 * index));
}

void load_records_pictures(uint32_t load_list) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read8(kSceneFlags) & kSceneDiscFiles) f_0600f550(load_list);
  else f_0602d330(f_0602d2b8(0x0602D244, 0), 0);
  f_0601d694(0x25E08000, 0x25E20000, 7696);
  f_0601d694(0x25E04000, 0x25E10000, 2688);
  f_0601d694(0x060B8860, 0x060B8E00, 24);
  f_0601d9a6(0, 0x25E32500, 0x002C0008);
  f_0601d9a6(0, 0x25E32F60, 0x00120006);
  f_0602e754();
  m.write32(0x25F800A0, 0x12F3FF00);
  m.write32(0x25F800A4, 0x12F3FE00);
  for (uint32_t i = 0; i < 12; ++i) {
    m.write32(0x25E7FE44 - 4 * i, 0xFF840000);
    m.write32(0x25E7FC64 - 4 * i, 0x02600000);
  }
  m.write16(kRecordsRowPanelWord, 500);
}

void f_0602d388() { load_records_pictures(0x0602D3D0); }
void f_0602d38e() { load_records_pictures(0x0602D3B4); }

void f_0602d4d4() {
  orv::Machine& m = orv::Machine::instance();
  constexpr uint8_t kDefaults[8] = {4, 4, 4, 4, 4, 5, 5, 4};
  for (uint32_t r = 0; r < 8; ++r) {
    m.write8(RecordsRows::kStates + r, 0);
    m.write8(RecordsRows::kChoices + r, kDefaults[r]);
  }
  for (uint32_t a = 0x06042A46; a <= 0x06042A48; ++a) m.write8(a, 0);
}

namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kQueueSound = 0x06016FBC;
constexpr uint8_t kColumnsFlag = 0x10;  // ProgressFlags bit 4: the setup and transmission columns
constexpr uint32_t kSlideEnd = 8;       // a column slide takes eight steps

uint32_t state_of(uint32_t row) { return machine().read8(RecordsRows::kStates + row); }
uint32_t choice_of(uint32_t row) { return machine().read8(RecordsRows::kChoices + row); }
void set_state(uint32_t row, uint32_t s) { machine().write8(RecordsRows::kStates + row, s); }
void set_choice(uint32_t row, uint32_t k) { machine().write8(RecordsRows::kChoices + row, k); }
void request_redraw() { machine().write8(RecordsWork::kRedraw, 1); }
bool progress(uint8_t flag) { return (machine().read8(kProgressFlags) & flag) != 0; }

enum class Direction { none, up, down, right, left };

Direction direction_of(uint32_t pad) {
  if (pad & kPadUp) return Direction::up;
  if (pad & kPadDown) return Direction::down;
  if (pad & kPadRight) return Direction::right;
  if (pad & kPadLeft) return Direction::left;
  return Direction::none;
}

// The choice after v in a row of the choices 4 to last, down or up, wrapping at both ends.
uint32_t cycled(uint32_t v, uint32_t last, Direction d) {
  if (d == Direction::down) return v >= last ? 4 : v + 1;
  return v <= 4 ? last : v - 1;
}

void to_row(uint32_t from, uint32_t to) {
  set_state(to, 1);
  set_state(from, 2);
  request_redraw();
}

// A column slide begins: the row it leaves for waits (3), this row slides (8 right, 9 left).
void start_column_slide(uint32_t row, uint32_t waiting, uint32_t slide_state) {
  set_state(waiting, 3);
  set_state(row, slide_state);
  machine().write8(RecordsWork::kSlideSteps, 0);
}

// The two label blocks of a two-choice row: the new choice with palette 7, the other with 5.
void draw_toggle_labels(uint32_t first_cells, uint32_t first, uint32_t second, uint32_t new_choice) {
  const bool fifth = new_choice == 5;
  f_0602ef2e((fifth ? 0x5000 : 0x7000) + first, first_cells, 12, 2);
  f_0602ef2e((fifth ? 0x7000 : 0x5000) + second, first_cells + 0x200, 12, 2);
}

// Rows 0 and 1 swap their choice behind the row panel: it slides out, then in.
void toggle_with_panel(uint32_t row) {
  orv::Machine& m = machine();
  const uint32_t other = choice_of(row) == 4 ? 5 : 4;
  if (row == 0) {
    draw_toggle_labels(0x25E3C280, 0x002, 0x032, other);
  } else {
    draw_toggle_labels(0x25E3C29C, 0x062, 0x092, other);
    f_0601d9a6(0, 0x25E32500, 0x000C0008);
  }
  set_choice(row, other);
  m.write32(RecordsWork::kRowPanel, 144);
  m.write8(RecordsWork::kNewView, 1);
  set_state(row, 11);
}

void panel_slide_out(uint32_t row, int32_t end) {
  orv::Machine& m = machine();
  const int32_t offset = int32_t(m.read32(RecordsWork::kRowPanel)) - 32;
  m.write32(RecordsWork::kRowPanel, uint32_t(offset));
  f_0602d6fa(uint32_t(-48), uint32_t(offset), 0xFF84);
  if (offset > -288) return;
  m.write32(RecordsWork::kRowPanel, uint32_t(end));
  request_redraw();
  set_state(row, 12);
}

// True once the panel is back: the row is active again with its new choice.
bool panel_slide_in(uint32_t row) {
  orv::Machine& m = machine();
  const int32_t offset = int32_t(m.read32(RecordsWork::kRowPanel)) + 32;
  m.write32(RecordsWork::kRowPanel, uint32_t(offset));
  f_0602d6fa(uint32_t(-48), uint32_t(offset), 0xFF84);
  if (offset < 0) return false;
  set_state(row, choice_of(row));
  return true;
}

// The up and down steps of a row of choices 4 to last.
void cycle_choice(uint32_t row, uint32_t last, Direction d) {
  if (d == Direction::up || d == Direction::down) set_records_choice(row, cycled(choice_of(row), last, d));
}

// A slide of eight steps; true after the eighth.
bool slide_done(uint32_t steps) { return steps >= kSlideEnd; }

void step_row_3(uint32_t pad, bool second_form) {
  if (step_records_category(3)) return;
  const uint32_t s = state_of(3);
  if (s >= 4 && s <= 7) {
    f_0602d7b0(pad);
    const Direction d = direction_of(pad);
    cycle_choice(3, progress(kExtraCourseFlag) ? 7 : 6, d);
    if (d == Direction::right && !second_form) {
      request_redraw();
      start_column_slide(3, 4, 8);
    }
    if (d == Direction::left) to_row(3, second_form ? 1 : 0);
    return;
  }
  if (s == 8 && !second_form) {
    if (slide_done(f_0602d750())) to_row(3, 4);
    return;
  }
  raise_unported_entry(second_form ? 0x0602DC10 : 0x0602DD30, s);
}

}  // namespace

int32_t records_row_state(uint32_t n) { return orv::sext8(machine().read8(RecordsRows::kStates + n)); }

bool step_records_category(uint32_t row) {
  const uint32_t s = state_of(row);
  if (s == 0 || s == 10) {
    set_state(row, 2);
    return true;
  }
  if (s == 1) {
    set_state(row, choice_of(row));
    return true;
  }
  return s == 2 || s == 3;
}

void set_records_choice(uint32_t row, uint32_t value) {
  set_state(row, value);
  set_choice(row, value);
  request_redraw();
  machine().write8(RecordsWork::kNewView, 1);
}

// Row 0: the championship tables (4) or time attack (5).
void f_0602d5a0(uint32_t pad) {
  if (!step_records_category(0)) {
    const uint32_t s = state_of(0);
    if (s == 4 || s == 5) {
      f_0602d7b0(pad);
      const Direction d = direction_of(pad);
      if (d == Direction::up || d == Direction::down) toggle_with_panel(0);
      else if (d == Direction::right) to_row(0, choice_of(0) == 4 ? 1 : 3);
    } else if (s == 11) {
      panel_slide_out(0, -496);
    } else if (s == 12) {
      panel_slide_in(0);
    } else {
      raise_unported_entry(0x0602D5D0, s);
    }
  }
  switch (choice_of(0)) {
    case 4: f_0602d7d0(pad); return;
    case 5: f_0602dd10(pad); return;
    default: raise_unported_entry(0x0602D5F4, choice_of(0));
  }
}

void f_0602d6fa(uint32_t step, uint32_t offset, uint32_t base) {
  orv::Machine& m = machine();
  int32_t o = int32_t(offset);
  for (uint32_t i = 0; i < 4; ++i, o = int32_t(uint32_t(o) + step)) {
    const uint32_t clamped = o > 0 ? 0 : o < -255 ? 0xFF00 : uint32_t(o);
    const uint32_t value = ((base + clamped) & 0xFFFF) << 16;
    m.write32(0x25E7FE30 - 8 * i, value);
    m.write32(0x25E7FE2C - 8 * i, value);
  }
}

uint32_t shift_menu_line_scroll(int32_t step) {
  orv::Machine& m = machine();
  const uint32_t value = m.read32(0x25E7FE30) + uint32_t(step) * 0x10000;
  for (uint32_t i = 0; i < 9; ++i) m.write32(0x25E7FE30 - 4 * i, value);
  const uint32_t steps = (m.read8(RecordsWork::kSlideSteps) + 1) & 0xFF;
  m.write8(RecordsWork::kSlideSteps, steps);
  return steps;
}

uint32_t f_0602d750() {
  orv::Machine& m = machine();
  m.write16(kRecordsRowPanelWord, m.read16(kRecordsRowPanelWord) + 14);
  return shift_menu_line_scroll(14);
}

uint32_t f_0602d75a() {
  orv::Machine& m = machine();
  m.write16(kRecordsRowPanelWord, m.read16(kRecordsRowPanelWord) - 14);
  return shift_menu_line_scroll(-14);
}

void f_0602d7b0(uint32_t pad) {
  if (pad > 0xFFF) call_guest(kQueueSound, kSoundCursor);
}

// Row 1 under the championship: the course tables (4) or the lap tables (5).
void f_0602d7d0(uint32_t pad) {
  if (!step_records_category(1)) {
    const uint32_t s = state_of(1);
    if (s == 4 || s == 5) {
      f_0602d7b0(pad);
      const Direction d = direction_of(pad);
      if (d == Direction::up || d == Direction::down) {
        toggle_with_panel(1);
      } else if (d == Direction::right) {
        if (choice_of(1) == 4) start_column_slide(1, 2, 8);
        else to_row(1, 3);
      } else if (d == Direction::left) {
        to_row(1, 0);
      }
    } else if (s == 8) {
      // Without the extra columns there is nothing to slide past.
      if (!progress(kColumnsFlag) || slide_done(f_0602d750())) to_row(1, 2);
    } else if (s == 11) {
      panel_slide_out(1, -448);
    } else if (s == 12) {
      if (panel_slide_in(1)) {
        request_redraw();
        f_0601d986(0, 0x25E3C29C, 0x000C0008);
      }
    } else {
      raise_unported_entry(0x0602D804, s);
    }
  }
  switch (choice_of(1)) {
    case 4: step_records_rows_2_5(pad); return;
    case 5: step_records_row_3b(pad); return;
    default: raise_unported_entry(0x0602D828, choice_of(1));
  }
}

// Row 2: the list length (4 or 5), then row 5.
void step_records_rows_2_5(uint32_t pad) {
  if (!step_records_category(2)) {
    const uint32_t s = state_of(2);
    if (s == 4 || s == 5) {
      f_0602d7b0(pad);
      const Direction d = direction_of(pad);
      if (d == Direction::up || d == Direction::down) set_records_choice(2, choice_of(2) == 4 ? 5 : 4);
      else if (d == Direction::right && progress(kColumnsFlag)) to_row(2, 5);
      else if (d == Direction::left) start_column_slide(2, 1, 9);
    } else if (s == 9) {
      if (!progress(kColumnsFlag) || slide_done(f_0602d75a())) to_row(2, 1);
    } else {
      raise_unported_entry(0x0602DA2C, s);
    }
  }
  f_0602db1c(pad);
}

void step_records_last_row(uint32_t row, uint32_t left_row, uint32_t table, uint32_t pad) {
  if (step_records_category(row)) return;
  const uint32_t s = state_of(row);
  if (s < 4 || s > 6) raise_unported_entry(table, s);
  f_0602d7b0(pad);
  const Direction d = direction_of(pad);
  cycle_choice(row, 6, d);
  if (d == Direction::left) to_row(row, left_row);
}

// Row 5: all lists (4) or the normal (5) or long (6) list.
void f_0602db1c(uint32_t pad) { step_records_last_row(5, 2, 0x0602DB34, pad); }

void step_records_row_3b(uint32_t pad) { step_row_3(pad, true); }

// Row 3 under time attack: the course, then row 4.
void f_0602dd10(uint32_t pad) {
  step_row_3(pad, false);
  f_0602de6c(pad);
}

// Row 4: all cars (4) or one car (5-7, 7 the extra car), then rows 6 and 7.
void f_0602de6c(uint32_t pad) {
  if (!step_records_category(4)) {
    const uint32_t s = state_of(4);
    if (s >= 4 && s <= 7) {
      f_0602d7b0(pad);
      const Direction d = direction_of(pad);
      if (d == Direction::up || d == Direction::down) {
        const uint32_t v = cycled(choice_of(4), progress(kExtraCarFlag) ? 7 : 6, d);
        set_records_choice(4, v);
        if (v == 7) set_choice(6, 5);  // the extra car has one setup
      } else if (d == Direction::right) {
        request_redraw();
        start_column_slide(4, 6, 8);
      } else if (d == Direction::left) {
        request_redraw();
        start_column_slide(4, 3, 9);
      }
    } else if (s == 8) {
      if (slide_done(shift_menu_line_scroll(14))) {
        set_state(6, 1);
        set_state(4, 2);
      }
    } else if (s == 9) {
      if (slide_done(shift_menu_line_scroll(-14))) {
        set_state(3, 1);
        set_state(4, 2);
      }
    } else {
      raise_unported_entry(0x0602DE8C, s);
    }
  }
  f_0602dff0(pad);
}

// Row 6: both setups (4) or one (5, 6), then row 7.
void f_0602dff0(uint32_t pad) {
  if (!step_records_category(6)) {
    const uint32_t s = state_of(6);
    if (s >= 4 && s <= 6) {
      f_0602d7b0(pad);
      const Direction d = direction_of(pad);
      if (choice_of(4) != 7) cycle_choice(6, 6, d);
      if (d == Direction::right) to_row(6, 7);
      else if (d == Direction::left) start_column_slide(6, 4, 9);
    } else if (s == 9) {
      if (slide_done(shift_menu_line_scroll(-14))) to_row(6, 4);
    } else {
      raise_unported_entry(0x0602E010, s);
    }
  }
  f_0602e11c(pad);
}

}  // namespace kelvarn::game
