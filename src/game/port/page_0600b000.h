#pragma once
// page_0600b000: routines at 0x0600b000-0x0600bfff, the first half of the car code's vector,
// matrix and angle routines.
#include <cstdint>

#include "game/guest_vector.h"
#include "game/half_step.h"
#include "game/host_matrix.h"

namespace kelvarn::game {

// Angles of the car maths: pi, a turn and a quarter turn in 16.16 radians.
inline constexpr int32_t kCarPi = 205887;
inline constexpr int32_t kCarTurn = 411774;
inline constexpr int32_t kCarQuarterTurn = 102943;

// v scaled by a once a 30 Hz step. Half-stepping, by b (when b >= 0) and then by c, each in its
// per-half-step form; callers pass a = (c b) >> 16, or a = c with b = -1.
int32_t half_step_scale2(int32_t a, int32_t b, int32_t c, int32_t v);
// The SH-2 divider's quotient n 65536 / d, saturated.
inline int32_t fx_div(int32_t n, int32_t d) { return div_saturate(int64_t(n) * 65536, d); }
// The unshifted 64-bit dot product of two guest vectors, wrapping at 64 bits.
uint64_t dot3_wide(uint32_t a, uint32_t b);
// The length of a 64-bit sum of squares: the root of the sum >> 16 up to 0x7FFFFFFFFFFF, beyond
// it the root of the sum >> 32, times 256, plus 127.
uint32_t wide_sqrt(uint64_t sum);
// f_0600bcbc's length of a vector held by the caller.
uint32_t vector_length(Vec3 v);
// f_0600bc68's cross product of two vectors held by the caller.
int32_t flat_cross(Vec3 u, Vec3 v);

// The two sine-cosine pairs of f_0600bd24 and f_0600bde4: about y (s0, c0), then about x (s1, c1).
struct TurnPairs {
  int32_t s0, c0, s1, c1;
};
TurnPairs toward_pairs(Vec3 direction);
TurnPairs inverse_pairs(Vec3 direction);
// f_0600bea8 and f_0600bf00 of a matrix held by the caller.
void turn_columns_02(HostMatrix& matrix, TurnPairs p);
void turn_columns_12(HostMatrix& matrix, TurnPairs p);
// f_0600bcf0 and f_0600bd0c of a matrix and direction held by the caller.
void turn_out_of(HostMatrix& matrix, Vec3 direction);
void turn_into(HostMatrix& matrix, Vec3 direction);

void f_0600b028(uint32_t car, uint32_t route);
uint32_t f_0600b874(uint32_t car, uint32_t block, uint32_t i, uint32_t sample);
// The guest records one wheel's contact reads and writes (f_0600b874's block of slots).
struct WheelTargets {
  uint32_t point, compression, height, quarter_mass, force, gap, kinds;
};
// f_0600b874 of targets held by the caller.
uint32_t wheel_contact(uint32_t car, const WheelTargets& targets, uint32_t i, uint32_t sample);
uint32_t f_0600b9b8(uint32_t car, uint32_t position, uint32_t angles, uint32_t samples);
uint32_t f_0600bc68(uint32_t a, uint32_t b);
uint32_t f_0600bc7c(uint32_t a, uint32_t b);
uint32_t f_0600bcbc(uint32_t v);
void f_0600bcf0(uint32_t matrix, uint32_t direction);
void f_0600bd0c(uint32_t matrix, uint32_t direction);
void f_0600bd24(uint32_t direction, uint32_t output);
void f_0600bde4(uint32_t direction, uint32_t output);
void f_0600bea8(uint32_t matrix, uint32_t pair);
void f_0600bf00(uint32_t matrix, uint32_t pair);
uint32_t f_0600bf58(uint32_t angle);
uint32_t f_0600bf78(uint32_t sine);
void f_0600bfdc(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix, uint32_t output);
Vec3 f_0600bff0(uint32_t matrix, uint32_t vector, uint32_t output);

}  // namespace kelvarn::game
