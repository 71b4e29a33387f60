#pragma once
// page_06038000: routines at 0x06038000-0x06038fff (the game's CD-drive routines).
#include <cstdint>

namespace kelvarn::game {

uint32_t f_06038a20(uint32_t report);
uint32_t f_06038a6a(uint32_t report);
void f_06038dd8(uint32_t request);
uint32_t f_06038e96(uint32_t position);

}  // namespace kelvarn::game
