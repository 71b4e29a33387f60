#pragma once
// page_06013000: routines at 0x06013000-0x06013fff.
#include <cstdint>

namespace kelvarn::game {

// The replay window set: eight window registers from the guest words at 0x06013B6C.
void f_06013aec();

}  // namespace kelvarn::game
