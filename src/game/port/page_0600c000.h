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
// f_0600c118's unit vector of a vector held by the caller.
Vec3 unit_vector(Vec3 v);
// The unit vector of a guest vector, as the game makes it on its stack by f_0600c118.
Vec3 normalise_on_stack(uint32_t vector);

}  // namespace kelvarn::game

namespace kelvarn::game {

// ----- car collisions -----
// Transposes the 3x3 rotation of a Matrix34 in place.
void car_box_axes(uint32_t matrix);
void f_0600c198(uint32_t a, uint32_t b);
void f_0600c368(uint32_t a, uint32_t b);
void f_0600c510(uint32_t player);
void f_0600c550(uint32_t player);
void f_0600c628();

// ----- start grid -----
// Player 1's held buttons that call up the special opponent outside the championship: L and R.
inline constexpr uint16_t kSpecialOpponentButtons = 0x0088;
void f_0600c664();
uint32_t f_0600c78a(uint32_t record, uint32_t place, uint32_t entry, uint32_t index);
void f_0600c824();
void f_0600c93a();
void f_0600c958(uint32_t r4, uint32_t car);

// ----- race places and section order -----
inline constexpr uint32_t kSectionOrder = 0x060B07A0;  // u32 x (count + 3): car records
inline constexpr uint32_t kPlacesSteps = 0x060B07E0;   // u32: whole steps since the grid
void f_0600cad0();
uint32_t f_0600cccc(uint32_t car);
uint32_t f_0600ccf8(uint32_t a, uint32_t b);
void f_0600cd20(uint32_t player);
// First position of a section among the count bytes of a list, or -1 (also for a count of 0).
int32_t find_section(uint32_t list, uint32_t count_word, int8_t section);
// section + 128 x lap.
int32_t car_progress(uint32_t car);
void choose_cpu_draw(uint32_t car);

}  // namespace kelvarn::game
