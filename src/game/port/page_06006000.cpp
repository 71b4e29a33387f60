// page_06006000.cpp: routines at 0x06006000-0x06006fff.
#include "game/port/page_06006000.h"

#include "game/port/page_06015000.h"

namespace kelvarn::game {

// The game's empty routine: returns at once. Fifteen other guest addresses hold the same code.
void f_0600602c() {}

void f_06006bbc(uint32_t, uint32_t record) { f_06015f6c(record); }

void f_06006bc4(uint32_t, uint32_t record) {
  f_06015f6c(record);
  f_06015fc8();
}

void f_06006bd4(uint32_t, uint32_t record) { f_06015fd4(record); }

void f_06006bdc(uint32_t, uint32_t record) { f_06015f6e(kCamera2, record); }

}  // namespace kelvarn::game
