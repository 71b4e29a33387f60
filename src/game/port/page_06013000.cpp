// page_06013000.cpp: routines at 0x06013000-0x06013fff.
#include "game/port/page_06013000.h"

#include "machine/machine.h"

namespace kelvarn::game {

void f_06013aec() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F800C0 + 2 * i, m.read16(0x06013B6C + 2 * i));
}

}  // namespace kelvarn::game
