#pragma once
// page_0600a000: routines at 0x0600a000-0x0600afff, the CPU cars' route following and motion.
#include <cstdint>

namespace kelvarn::game {

void f_0600a374(uint32_t car);
void f_0600a5f4(uint32_t car);
void f_0600a7f4(uint32_t car);
void f_0600a3f0(uint32_t car, uint32_t matrix);
void f_0600adcc(uint32_t normal, uint32_t heading, uint32_t output);
void f_0600aeb4(uint32_t car);

}  // namespace kelvarn::game
