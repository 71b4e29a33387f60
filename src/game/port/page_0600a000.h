#pragma once
// page_0600a000: routines at 0x0600a000-0x0600afff, the CPU cars' route following and motion.
#include <cstdint>

namespace kelvarn::game {

// The car's route point, an index word of 300 or more taken modulo the 300 points.
uint32_t route_index(uint32_t car);
// The four wheels' compressions set alike.
void set_compressions(uint32_t car, int32_t compression);
// The share of the velocity a car keeps this step at a wall depth: 0xFF3B less the depth by the
// handling record's wall slow-down, at least 0.
int32_t wall_slowdown(uint32_t handling, int32_t depth);

// The controller's own steps of the two cheapest states (its code at 0x0600a00e and 0x0600a194):
// kinematic, turning the velocity toward the route and following the ground; route, moving along
// the route line at the chosen speed.
void cpu_kinematic_step(uint32_t car);
void cpu_route_step(uint32_t car);

void f_0600a374(uint32_t car);
void f_0600a5f4(uint32_t car);
void f_0600a7f4(uint32_t car);
void f_0600ab60(uint32_t car, uint32_t matrix);
void f_0600a3f0(uint32_t car, uint32_t matrix);
void f_0600adcc(uint32_t normal, uint32_t heading, uint32_t output);
void f_0600aeb4(uint32_t car);

}  // namespace kelvarn::game
