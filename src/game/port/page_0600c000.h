#pragma once
// page_0600c000: routines at 0x0600c000-0x0600cfff, the second half of the car code's vector
// and matrix routines.
#include <cstdint>

#include "game/guest_vector.h"

namespace kelvarn::game {

// The across and along coordinates of a point in a frame: rows 0 and 2 of a transform.
struct FramePair {
  int32_t across = 0, along = 0;
  bool operator==(const FramePair&) const = default;
};

// (row . v) >> 16 plus the row's translation, for the matrix row at `row`.
int32_t plane_dot(uint32_t row, uint32_t vector);

Vec3 f_0600c038(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix);
Vec3 f_0600c04c(uint32_t matrix, uint32_t vector);
FramePair f_0600c08c(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix);
FramePair f_0600c0a0(uint32_t matrix, uint32_t vector);
void f_0600c0ce(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix, uint32_t output);
void f_0600c0e4(uint32_t matrix, uint32_t vector, uint32_t output);
void f_0600c118(uint32_t vector, uint32_t output);
// The unit vector of a guest vector, made on the port stack by f_0600c118 and copied out.
Vec3 normalise_on_stack(uint32_t vector);

}  // namespace kelvarn::game
