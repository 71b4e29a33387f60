#pragma once
// page_06027000: routines at 0x06027000-0x06027fff.
#include <cstdint>

namespace kelvarn::game {

// States that step the fade and, once it has arrived, ask the menu loop to leave: to the main
// menu (exit request 1) or to the race (2).
void f_0602767e();
void f_0602769c();

}  // namespace kelvarn::game
