// page_06029000.cpp: routines at 0x06029000-0x06029fff.
#include "game/port/page_06029000.h"

#include "game/menu_work.h"
#include "game/port/page_06024000.h"
#include "machine/machine.h"

namespace kelvarn::game {

void f_06029a00() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t setups = f_06024ba0();
  const uint32_t extra_car = f_06024b7c();
  m.write8(MenuWork::kSetupsExist, setups);
  m.write8(MenuWork::kExtraCar, extra_car);
  m.write8(MenuWork::kLastCarEntry, setups + extra_car + 1);
}

void f_06029a28() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(MenuWork::kLastSetup, m.read8(0x0604002A) - 1);
}

void f_06029a50() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t extra_course = f_06024b8e();
  m.write8(MenuWork::kExtraCourse, extra_course);
  m.write8(MenuWork::kLastCourseEntry, 2 + extra_course);
}

}  // namespace kelvarn::game
