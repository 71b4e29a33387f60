#pragma once
// The builders the race cameras and the attract demo's director share: radians to the view's turn
// units, a car's angles as view angles, and the driving view matrix with a given view scale.

#include <cstdint>

namespace kelvarn::game {

// Signed 16.16 radians to turn units: the high word of r x 0x28BE60DB (rounding toward minus
// infinity), cut to 16 bits. The camera code's constant is one below the matrix rotations'.
constexpr uint16_t view_turns(int32_t radians) {
  return uint16_t(uint64_t(int64_t(radians) * 0x28BE60DB >> 32));
}

// car_angles_to_view: CameraState pitch, yaw, roll = minus the car's pitch, yaw, roll in turn units.
void car_angles_to_view(uint32_t state, uint32_t car);

// Scales the matrix's three columns by the three 16.16 words at scale_words.
void scale_view(uint32_t matrix, uint32_t scale_words);

// The driving view matrix: scaled, translated by minus the arm, rotated about Z, X and Y by the
// view angles plus their offsets, then translated to the car and pivot.
void build_driving_view(uint32_t matrix, uint32_t state, uint32_t car, uint32_t scale_words);

// The ground probe at (x, z): the course section under it, its facing sector and the visible
// course sections, found by the car routines run on the probe record.
void probe_ground(uint32_t x, uint32_t z);

// Copies three s32 words.
void copy_vector(uint32_t source, uint32_t destination);
// Writes three s32 words.
void write_vector(uint32_t destination, uint32_t x, uint32_t y, uint32_t z);

}  // namespace kelvarn::game
