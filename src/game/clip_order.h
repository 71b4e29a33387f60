#pragma once
// Choosing a clipped polygon's first point: the packed screen point's halves, the distance from
// the screen centre, and the program's order table for moving a chosen point to the first place
// with the bits it toggles in the command's control word (0x10 horizontal flip, 0x20 vertical flip).
#include <array>
#include <cstdint>
#include <cstdlib>

#include "machine/guest_math.h"

namespace kelvarn::game {

struct FirstPointOrder {
  std::array<uint8_t, 4> order;  // new point k = old point order[k]
  uint8_t flip;                  // XORed into command +1
};

inline constexpr FirstPointOrder kFirstPointOrders[4] = {
    {{0, 1, 2, 3}, 0x00}, {{1, 0, 3, 2}, 0x10}, {{2, 3, 0, 1}, 0x30}, {{3, 2, 1, 0}, 0x20}};

// A packed point: screen x in the high 16 bits, screen y in the low 16 bits, both signed.
inline int32_t point_x(uint32_t packed) { return orv::sext16(packed >> 16); }
inline int32_t point_y(uint32_t packed) { return orv::sext16(packed & 0xFFFF); }
inline int32_t centre_distance(uint32_t packed) { return std::abs(point_x(packed)) + std::abs(point_y(packed)); }

// The index of the point nearest the screen centre by |x| + |y|, the later one on a tie.
inline uint32_t nearest_centre(const std::array<uint32_t, 4>& points) {
  uint32_t best = 0;
  for (uint32_t k = 1; k < 4; ++k)
    if (centre_distance(points[k]) <= centre_distance(points[best])) best = k;
  return best;
}

}  // namespace kelvarn::game
