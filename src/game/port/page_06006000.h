#pragma once
// page_06006000: routines at 0x06006000-0x06006fff.
#include <cstdint>

namespace kelvarn::game {

void f_0600602c();
// Backdrop handlers the race frame calls with (0, record).
void f_06006bbc(uint32_t unused, uint32_t record);  // from player 1's camera
void f_06006bc4(uint32_t unused, uint32_t record);  // the same, then kept as the second record
void f_06006bd4(uint32_t unused, uint32_t record);  // the second record's view of player 1
void f_06006bdc(uint32_t unused, uint32_t record);  // from player 2's camera
void f_06006c4c(uint32_t car);
void f_06006dac(uint32_t car);
void f_06006df4(uint32_t car);
void f_06006e24(uint32_t car);
void f_06006ee4(uint32_t car);
void f_06006f60(uint32_t car);
void f_06006fa4(uint32_t car);

}  // namespace kelvarn::game
