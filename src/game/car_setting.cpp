/*
 * Passes a placement list on with the displacement kept in work memory, and refreshes the setup
 * count before reading it.
 */
#include "game/car_setting.h"

#include "game/menu_memory.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "machine/machine.h"

namespace kelvarn::game {

uint32_t write_setting_list(uint32_t list) {
  return f_060227e4(list, orv::Machine::instance().read32(CarSetting::kListBase));
}

uint32_t setup_count() {
  f_06024ba0();
  return orv::Machine::instance().read8(CarSetup::kCount);
}

}  // namespace kelvarn::game
