#pragma once
// Host drawing's hooks in the game's car drawing: cars at the host's best detail in place of the
// game's middle and far models, cars, wheels and shadows the game culled at 4:3 drawn in the wide
// picture's strips, computer cars out of the game's sight, and the car check's second drawing.
// Each acts only with host drawing and the capture on and no side run drawing.
#include <cstdint>

namespace kelvarn::gfx {

// A car (part -1), wheel (0-3) or shadow (4) that failed the game's screen test, at its matrix.
void host_draw_car_edge(uint32_t matrix, uint32_t car, int32_t part, uint32_t model_set);
// The car check's drawing of a car at its turned matrix (KELVARN_CAR_CHECK).
void check_car_part(uint32_t matrix, uint32_t car);
// A car at or past the game's near level drawn with its near set; the game's own polygons that
// follow are then superseded (except for a car past its last level, which the game does not draw).
void host_draw_car_part(uint32_t matrix, uint32_t car);
void clear_car_part_flag();
// A computer car outside the view's blocks, which the game leaves out, at the view's matrix.
void host_draw_car_out_of_sight(uint32_t matrix, uint32_t car);

}  // namespace kelvarn::gfx
