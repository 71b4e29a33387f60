// page_06027000.cpp: routines at 0x06027000-0x06027fff.
#include "game/port/page_06027000.h"

#include "game/call_guest.h"
#include "game/car_setting.h"
#include "game/frame_words.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/one_player_menu.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_06028000.h"
#include "game/port/page_0602f000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

void exit_after_fade(uint16_t request) {
  orv::Machine& m = orv::Machine::instance();
  f_060225dc();
  if (m.read8(kSceneFlags) & kSceneFade) return;
  m.write16(MenuWork::kExit, request);
}

}  // namespace

// ----- the car-setting screen -----
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kRowBytes = 0x06027594;  // u32 by row: the edit buffer byte the row edits
constexpr uint32_t kViewCar = CarModelView::kMenuPlayer1 + CarModelView::kCar;
constexpr uint32_t kSetup2Car = 0x060AA813;

int32_t step_word() { return orv::sext16(machine().read16(MenuWork::kPanelStep)); }
int32_t row() { return orv::sext16(machine().read16(MenuWork::kCursor)); }
void set_state(uint32_t state) { machine().write32(MenuWork::kState, state); }
uint32_t rows() { return machine().read16(MenuWork::kActiveRows); }

// A row's byte: an entry whose top three bits are 010 names none.
bool row_byte(uint32_t& address) {
  address = machine().read32(kRowBytes + 4 * uint32_t(row()));
  return (address >> 29) != 2;
}

// The cell blocks of the empty-slot marks, 8-byte entries (source, destination) of a table.
void empty_slot_marks(uint32_t table, uint32_t count, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t displacement = m.read8(kSceneFlags) & kSceneDiscFiles ? uint32_t(-0x025D6000) : 0;
  for (uint32_t i = 0; i < count; ++i) f_0601d938(m.read32(table + 8 * i) + displacement, m.read32(table + 8 * i + 4), base);
}

// The end of a slide frame: one more row up to the cap, and the step one slower while no row
// has arrived.
void grow_rows_to(uint32_t result, uint32_t cap) {
  orv::Machine& m = machine();
  if (rows() < cap) m.write16(MenuWork::kActiveRows, rows() + 1);
  if (!(result >> 8)) m.write16(MenuWork::kPanelStep, uint32_t(step_word() - 1));
}

}  // namespace

// From the slot list to the editor, in: the car comes to the left and the editor's rows slide in.
void f_0602714c() {
  orv::Machine& m = machine();
  const int32_t step = step_word();
  f_0602686e(uint32_t(2 * step), MenuWork::kModelSprite, 64);
  const uint32_t result = step_setting_panel_rows(false, 9, step, -1, 0);
  if (!(result & 0xFF)) return grow_rows_to(result, 9);
  f_06027c74();
  f_060280e6();
  f_06027432();
  set_state(0x06026D6E);
  m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) + 1);
  m.write32(MenuWork::kAnimation, 0x06026FD2);
}

// The value column out (NBG1 entries 13 to 8 toward 0); then back to the slot list on a cancel,
// else in again with the new row.
void f_060271ce() {
  orv::Machine& m = machine();
  if (!f_06026808(13, 6, uint32_t(step_word()), 0)) return;
  if (orv::sext16(m.read16(MenuWork::kConfirm)) == -1) {
    set_state(0x06026FA4);
    return;
  }
  m.write16(MenuWork::kActiveRows, 1);
  m.write16(MenuWork::kPanelStep, 25);
  m.write32(MenuWork::kAnimation, 0x06027270);
}

void f_06027270() {
  orv::Machine& m = machine();
  f_06027d34();
  f_06027554();
  m.write16(CarSetting::kPrevValue, 0);
  f_060284ca();
  if (!f_060267c6(13, 6, uint32_t(step_word()), 184)) return;
  m.write32(MenuWork::kAnimation, 0x06026FD2);
  m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) - 1);
}

// From the editor back to the slot list, out: the rows grow by one a frame below 9, else start
// again from 1 with the step slowing while none has arrived.
void f_060272e4() {
  orv::Machine& m = machine();
  const int32_t step = step_word();
  const uint32_t result = step_setting_panel_rows(true, 9, step, 2, 160);
  if (!(result & 0xFF)) {
    if (rows() + 1 < 9) {
      m.write16(MenuWork::kActiveRows, rows() + 1);
    } else {
      m.write16(MenuWork::kActiveRows, 1);
      if (!(result >> 8)) m.write16(MenuWork::kPanelStep, uint32_t(step - 2));
    }
    return;
  }
  f_0602672c(CarModelView::kMenuPlayer1);
  f_06027980();
  f_06027a44();
  f_060278ec();
  m.write16(CarSetting::kStage, 0);
  m.write16(MenuWork::kPrevCursor, 0);
  m.write16(MenuWork::kCursor, m.read8(CarSetting::kEntry));
  set_state(0x060273B0);
  m.write16(MenuWork::kPanelStep, uint32_t(1 - step));
  m.write16(MenuWork::kActiveRows, 5);
}

void f_060273b0() {
  const int32_t step = step_word();
  f_06026808(10, 3, uint32_t(step), 0);
  f_060267c6(15, 5, uint32_t(-step), 0);
  f_0602686e(uint32_t(step), MenuWork::kModelSprite, 70);
  const uint32_t result = step_setting_panel_rows(false, 17, step, 2, 0);
  if (!(result & 0xFF)) return grow_rows_to(result, 6);
  f_060280e6();
  set_state(0x06026B54);
}

void f_06027432() {
  if (machine().read8(CarSetting::kEntry) != 0) f_060274e8();
  else f_06027484();
}

// A new setup's defaults; it goes to the first free slot, or the last one when all are used.
void f_06027484() {
  orv::Machine& m = machine();
  m.write8(CarSetting::kTransmission, 0);
  m.write8(CarSetting::kValues, 1);
  for (uint32_t i = 1; i < 5; ++i) m.write8(CarSetting::kValues + i, 2);
  const uint32_t count = setup_count();
  m.write8(CarSetting::kSlot, count == 4 ? 3 : count);
}

void f_060274e8() {
  orv::Machine& m = machine();
  const uint32_t slot = m.read8(CarSetting::kEntry) - 1;
  const uint32_t setup = CarSetup::slot(slot);
  m.write8(CarSetting::kTransmission, m.read8(setup + CarSetup::kTransmission));
  for (uint32_t i = 0; i < 4; ++i) m.write8(CarSetting::kValues + i, m.read8(setup + i));
  m.write8(CarSetting::kFifthValue, m.read8(setup + CarSetup::kFifthValue));
  m.write8(RaceChoices::kCar, m.read8(setup + CarSetup::kCar));
  m.write8(CarSetting::kSlot, slot);
}

void f_06027554() {
  uint32_t address = 0;
  machine().write16(CarSetting::kValue, row_byte(address) ? machine().read8(address) : 255);
}

void f_06027574() {
  uint32_t address = 0;
  if (row_byte(address)) machine().write8(address, machine().read16(CarSetting::kValue));
}

// The edit buffer into the slot row's slot; the first free slot is taken into the mask. Then the
// game data is saved.
void f_060275b0() {
  orv::Machine& m = machine();
  const uint32_t slot = uint32_t(orv::sext16(m.read16(CarSetting::kValue)));
  const uint32_t setup = CarSetup::slot(slot);
  m.write8(setup + CarSetup::kTransmission, m.read8(CarSetting::kTransmission));
  for (uint32_t i = 0; i < 4; ++i) m.write8(setup + i, m.read8(CarSetting::kValues + i));
  m.write8(setup + CarSetup::kFifthValue, m.read8(CarSetting::kFifthValue));
  m.write8(setup + CarSetup::kCar, m.read8(RaceChoices::kCar));
  const uint32_t count = setup_count();
  if (count == slot) {
    m.write8(0x0604002B, 1);
    m.write8(CarSetup::kCount, count + 1);
    m.write8(CarSetup::kMask, m.read8(0x06027655 + count));
  }
  f_0602fc40();
}

void f_0602765c() {
  orv::Machine& m = machine();
  m.write8(kSetup2Car, m.read8(CarSetup::slot(m.read16(CarSetting::kValue)) + CarSetup::kCar));
  m.write8(kViewCar, m.read8(kSetup2Car));
}


void f_0602767e() { exit_after_fade(1); }

void f_0602769c() { exit_after_fade(2); }

// The screen's graphics: its archive from disc files, else the preloaded copy unpacked; the
// displacement of its lists; the layouts and the slot list's empty-slot marks.
void f_060276e0() {
  orv::Machine& m = machine();
  const bool disc = m.read8(kSceneFlags) & kSceneDiscFiles;
  if (disc) call_guest(0x0600F354, 0x060278DC);
  else f_060227c8(f_060227c8(f_060227c8(0x06027764, 0), 0), 0);
  const uint32_t base = disc ? 0xFDA2A000 : 0;
  m.write32(CarSetting::kListBase, base);
  f_06022832(f_060227e4(0x060277AC, base), base);
  f_06022832(f_060227e4(0x060278B0, base), base);
  f_060278ec();
}

// Two marks a free slot in the slot list.
void f_060278ec() {
  const uint32_t count = setup_count();
  if (count != 4) empty_slot_marks(0x06027940, 8 - 2 * count, 0x4000);
}

void f_06027980() {
  write_setting_list(0x060279CC);
  if (orv::sext16(machine().read16(MenuWork::kConfirm)) == 1) write_setting_list(0x060279DC);
  else f_06022832(0x06027A10, machine().read32(CarSetting::kListBase));
}

// The slot list's panel layout.
void f_06027a44() {
  clear_menu_cells(0x25E38400, 63, 20);
  f_060267a8(10, 3, 160);
  f_060267a8(15, 5, uint32_t(-180));
  f_060267a8(29, 12, 144);
  clear_menu_cells(0x25E3C408, 38, 18);
  write_setting_list(0x06027AC8);
}

// The editor's panel on the way in, or the slot list's cleared on the way back.
void f_06027b68() {
  if (orv::sext16(machine().read16(MenuWork::kConfirm)) != 1) {
    f_060267a8(25, 18, 0);
    clear_menu_cells(0x25E38000, 64, 18);
    clear_menu_cells(0x25E3C408, 40, 18);
    return;
  }
  clear_menu_cells(0x25E38408, 40, 18);
  f_060267a8(25, 18, 180);
  write_setting_list(0x06027BF8);
}

void f_06027c74() {
  write_setting_list(0x06027CB8);
  clear_menu_cells(0x25E38400, 22, 18);
}

// The row's help and, on the slot row, the marks of the free slots.
void f_06027d34() {
  clear_menu_cells(0x25E383D0, 24, 9);
  if (row() == int32_t(CarSetting::kExitRow)) return;
  write_setting_list(machine().read32(0x06027D94 + 4 * uint32_t(row())));
  if (row() == int32_t(CarSetting::kSlotRow)) f_06027f78();
}

// One mark a free slot among the first three in the editor's slot row.
void f_06027f78() {
  const uint32_t count = setup_count();
  if (count <= 2) empty_slot_marks(0x06027FC8, 3 - count, 0x3262);
}

}  // namespace kelvarn::game
