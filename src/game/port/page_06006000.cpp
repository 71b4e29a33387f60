// page_06006000.cpp: routines at 0x06006000-0x06006fff.
#include "game/port/page_06006000.h"

namespace kelvarn::game {

// The game's empty routine: returns at once. Fifteen other guest addresses hold the same code.
void f_0600602c() {}

}  // namespace kelvarn::game
