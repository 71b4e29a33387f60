// page_06028000.cpp: routines at 0x06028000-0x06028fff.
#include "game/port/page_06028000.h"

#include "game/call_guest.h"
#include "game/car_setting.h"
#include "game/one_player_menu.h"
#include "game/port/page_0601d000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

// ----- the car-setting screen -----
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

int32_t setting_word(uint32_t address) { return orv::sext16(machine().read16(address)); }

}  // namespace

void f_0602806c() { set_menu_colour_cycle(0x060B8400, 0x002BF000, 0x002BF200); }

// Nothing while the store blinks; on the slot list the colour cycle, else a blend of the stage's
// two palettes by the next weight of the table (a weight of 0 starts it again).
void f_0602808e() {
  orv::Machine& m = machine();
  if (m.read8(CarSetting::kStoreBlink) == 1) return;
  const uint32_t stage = m.read16(CarSetting::kStage);
  if (stage == 0) {
    call_guest(0x0602EF68, 0x060E5980);
    return;
  }
  const uint32_t step = m.read16(MenuWork::kBlinks);
  const uint32_t weight = m.read16(0x0602F000 + 2 * step);
  m.write16(MenuWork::kBlinks, weight == 0 ? 0 : step + 1);
  if (stage == 1) f_0601db80(0x060B8400, 0x060B8600, 0x060B8E00, 256, weight);
  else f_0601db80(0x060B8800, 0x002BF400, 0x060B8E00, 256, weight);
}

// Each stage's list of the previous entry, then the current one's: a pointer by stage plus the
// entry's offset.
void f_060280e6() {
  orv::Machine& m = machine();
  const uint32_t stage = m.read16(CarSetting::kStage);
  auto list = [&](uint32_t pointers, uint32_t cursor) {
    return m.read32(pointers + 4 * stage) + m.read16(0x060281AC + 2 * uint32_t(setting_word(cursor)));
  };
  write_setting_list(list(0x060281A0, MenuWork::kPrevCursor));
  write_setting_list(list(0x06028194, MenuWork::kCursor));
}

void f_06028460() { write_setting_list(0x0602848C); }

void f_060284a8() { write_setting_list(write_setting_list(0x060283A8)); }

// The row's previous and current value, each a list of the row plus the value's offset.
void f_060284ca() {
  orv::Machine& m = machine();
  const uint32_t row = uint32_t(setting_word(MenuWork::kCursor));
  if (row == CarSetting::kExitRow) return;
  auto list = [&](uint32_t rows, uint32_t value) {
    return m.read32(rows + 4 * row) + m.read16(0x06028544 + 2 * uint32_t(setting_word(value)));
  };
  write_setting_list(list(0x0602856C, CarSetting::kPrevValue));
  write_setting_list(list(0x06028550, CarSetting::kValue));
}

}  // namespace kelvarn::game
