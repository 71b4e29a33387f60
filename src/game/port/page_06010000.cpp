// page_06010000.cpp: routines at 0x06010000-0x06010fff.
#include "game/port/page_06010000.h"

#include "machine/machine.h"

namespace kelvarn::game {

// Copies the car drawing's three distance limits from the game's code into work RAM.
void f_060101b8() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 12; i += 4) m.write32(kCarDistanceLimits + i, m.read32(kCarDistanceDefaults + i));
}

}  // namespace kelvarn::game
