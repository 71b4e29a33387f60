#pragma once
// The game's facing test of a polygon's first three corners A, B, C, shared by the capture's tally
// and host drawing: the cross product of the screen points and the self-patched sign test that
// drops a polygon facing away. The sign of the cross is that of -det[A; B; C] for corners ahead of
// the eye.
#include <array>
#include <cstdint>

namespace kelvarn::gfx {

// The game's sign test word at 0x06018DAA: this one drops a cross above 0, any other at or above 0.
inline constexpr uint16_t kCullAboveZero = 0x4015;

// The game's cross of 16-bit screen points (x, y from the screen centre): each difference cut to
// 16 bits, the products and their sum wrapping in 32 bits.
int32_t screen_cross(const std::array<int16_t, 3>& x, const std::array<int16_t, 3>& y);

// The same cross in doubles, of camera-space corners projected by the focal length
// (x' = x f / z, y' = -y f / z); the corners' z must be above 0.
double float_facing_cross(const std::array<std::array<double, 3>, 3>& corners, double focal);

// Whether the sign test drops a polygon of this cross.
bool faces_away(double cross, uint16_t sign_test);

}  // namespace kelvarn::gfx
