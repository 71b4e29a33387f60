#pragma once
// The game's screen-clip arithmetic on packed screen points (x in the high 16 bits, y in the low
// 16 bits, both signed, from the screen centre): outcodes and the crossing points with the
// window's edges, with the game's 16-bit wrap-around and its divider's rule for a zero divisor.
#include <cstdint>

namespace kelvarn::gfx {

constexpr uint32_t pack_point(int32_t x, int32_t y) { return uint32_t(uint16_t(x)) << 16 | uint16_t(y); }
constexpr int32_t point_x(uint32_t point) { return int16_t(uint16_t(point >> 16)); }
constexpr int32_t point_y(uint32_t point) { return int16_t(uint16_t(point)); }

// Outcode bits of a point against a window of half extents (wx, wy).
inline constexpr uint8_t kOutRight = 0x08;  // x > wx
inline constexpr uint8_t kOutLeft = 0x04;   // x < -wx
inline constexpr uint8_t kOutBelow = 0x02;  // y > wy
inline constexpr uint8_t kOutAbove = 0x01;  // y < -wy

uint8_t outcode_x(uint32_t point, int32_t wx);
uint8_t outcode(uint32_t point, int32_t wx, int32_t wy);

// The point where the edge P-Q crosses the line y = edge, reckoned from the end with the smaller y.
uint32_t cut_at_y(uint32_t p, uint32_t q, int32_t edge);
// The point where the edge P-Q crosses the line x = edge, reckoned from the end with the smaller
// packed value.
uint32_t cut_at_x(uint32_t p, uint32_t q, int32_t edge);

}  // namespace kelvarn::gfx
