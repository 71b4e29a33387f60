// page_06008000.cpp: routines at 0x06008000-0x06008fff.
#include "game/port/page_06008000.h"

namespace kelvarn::game {

// Returns its first argument unchanged (r0 = r4).
uint32_t f_06008ca4(uint32_t value) { return value; }

}  // namespace kelvarn::game
