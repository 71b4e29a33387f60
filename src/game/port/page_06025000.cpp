// page_06025000.cpp: routines at 0x06025000-0x06025fff.
#include "game/port/page_06025000.h"

#include "machine/machine.h"

namespace kelvarn::game {

// The menus' colour cycle: three palettes blended in turn into the colour buffer's last 256
// colours, from the first phase and weight.
void f_06025718() {
  orv::Machine& m = orv::Machine::instance();
  constexpr uint32_t kCycle = 0x060E5980;
  m.write32(kCycle + 0, 0);
  m.write32(kCycle + 4, 0x060B8400);
  m.write32(kCycle + 8, 0x060B8800);
  m.write32(kCycle + 24, 0x060B8A00);
  m.write32(kCycle + 12, 0x060B8E00);
  m.write32(kCycle + 16, 256);
  m.write32(kCycle + 20, 0);
  m.write32(kCycle + 28, 0);
}

}  // namespace kelvarn::game
