// page_0600d000.cpp: routines at 0x0600d000-0x0600dfff.
#include "game/port/page_0600d000.h"

#include "game/sh2_onchip.h"

namespace kelvarn::game {

// Purges the SH-2 cache (0x11 to the cache control register). Also at 0x06010fb0, 0x06010fd4.
void f_0600d38c() { purge_cache(); }

}  // namespace kelvarn::game
