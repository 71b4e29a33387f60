#pragma once
// page_06019000: routines at 0x06019000-0x06019fff.
#include <cstdint>

namespace kelvarn::game {

void f_0601903a(uint32_t work);
int32_t f_060190b4(uint32_t area, uint32_t matrix);
void f_060194fc(uint32_t area, uint32_t model);
void f_06019590(uint32_t area, uint32_t model);
void f_06019634(uint32_t area, uint32_t model);
void f_06019718(uint32_t area, uint32_t model);
void f_0601978c(uint32_t matrix, uint32_t model, uint32_t colour);
void f_060197f8(uint32_t work);
void f_06019836(uint32_t work);
void f_06019870(uint32_t matrix, uint32_t model, uint32_t value);
void f_060198cc(uint32_t area, uint32_t model, uint32_t value);
void f_06019936(uint32_t matrix, uint32_t model, uint32_t scale);
void f_06019994(uint32_t area, uint32_t model, uint32_t scale);

}  // namespace kelvarn::game
