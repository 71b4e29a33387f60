#pragma once
// page_0601f000: routines at 0x0601f000-0x0601ffff.
#include <cstdint>

namespace kelvarn::game {

// ----- stepped countdown, digits and power-on defaults -----
// Starts a countdown of steps, each period fields long; draws the frame picture and the digits.
void f_0601f6e0(uint16_t steps, uint16_t period);
// One field of the countdown: -1 when its timer expires with no steps left, else 0 (also on the
// second field of a halved step, which does nothing).
uint32_t f_0601f714();
// The steps left as two digits; the ones digit kept in 0x060A88C0.
void f_0601f770();
// One digit's tile block at a name-table address, its sources relocated by base.
void f_0601f7ec(uint32_t digit, uint32_t address, uint32_t base);
// The front-end choices' power-on defaults.
void f_0601f844();

// ----- mode select screen -----
void f_0601f978();  // screen start
void f_0601fac4();  // its loop; one call runs the screen
void f_0601fb44();  // state: the fade-in
void f_0601fb6e();  // state: countdown and choice
void f_0601fc4e();  // prepares the chosen entry's blink
void f_0601fd60();  // chooses entry 0
void f_0601fdd0();  // chooses entry 1
void f_0601fea4();  // state: the blink's start
void f_0601ff0c();  // state: the blink

}  // namespace kelvarn::game
