#pragma once
// page_06029000: routines at 0x06029000-0x06029fff.
#include <cstdint>

namespace kelvarn::game {

// The entry counts of the car and course choices.
void f_06029a00();  // setups exist, the extra car, the last car entry
void f_06029a28();  // the last setup entry
void f_06029a50();  // the extra course, the last course entry

}  // namespace kelvarn::game
