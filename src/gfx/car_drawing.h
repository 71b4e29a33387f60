#pragma once
// The host's drawing of a race car from its record and the game's car tables, in the game's own
// placement of body, extra part, wheels and shadow: at the game's level of detail by distance, or
// always with the near model set (the host's best detail).
#include <cstdint>

#include "gfx/host_draw_context.h"
#include "gfx/host_maths.h"

namespace kelvarn::gfx {

// The context of a car drawn by a draw routine: the geometry area of the CPU the game draws it
// on; with whole-model float geometry, no depth limit and the car's float facing test.
HostDrawContext car_draw_context(uint32_t routine);

// Whether a sphere of a radius (16.16) at the matrix's origin lies on the widened screen; a centre
// at or behind the eye is tested against the four planes of the widened view. past tells whether
// it lies past the 250-unit depth limit.
bool car_on_screen(const HostMatrix& matrix, uint32_t radius, bool& past);

// Turns a car's matrix by the car's heading, pitch and roll.
void turn_by_car_angles(HostMatrix& matrix, uint32_t car);

// A car model (0 draws nothing) entered in the car models, drawn with the matrix.
void draw_car_model(const HostDrawContext& context, const HostMatrix& matrix, uint32_t model);
// Wheel i of a model set at its placed matrix: the front ones steered, every one spun.
void draw_car_wheel(const HostDrawContext& context, const HostMatrix& matrix, uint32_t car, uint32_t set,
                    uint32_t wheel);
// The game's shadow placement: on the mean ground height under the wheels, tilted by their
// differences.
HostMatrix shadow_matrix(const HostMatrix& parent, uint32_t car);

// A whole car at its matrix (the parent is the view before the car's translation). With the host's
// detail it takes its near model set; else its level by depth as the game does. skip_tests draws
// wheels and shadow whatever the screen test says.
void draw_whole_car(const HostDrawContext& context, const HostMatrix& parent, const HostMatrix& car_matrix,
                    uint32_t car, uint32_t draw_kind, bool skip_tests, bool host_detail);

}  // namespace kelvarn::gfx
