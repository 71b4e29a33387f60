#pragma once
// page_06009000: routines at 0x06009000-0x06009fff.
#include <cstdint>

namespace kelvarn::game {

// Pedal curve records (u16 kind, a, b): accelerator held and released, brake held and released.
inline constexpr uint32_t kThrottleHeldCurve = 0x06009914, kThrottleReleasedCurve = 0x0600991C;
inline constexpr uint32_t kBrakeHeldCurve = 0x06009924, kBrakeReleasedCurve = 0x0600992C;

// *out = clamp(*out + this field's share of the curve's value at *out, 0, 0x10000).
void step_clamped_factor(uint32_t out, uint32_t curve);

void f_060090fc(uint32_t car);
void f_06009124(uint32_t car, uint32_t force, uint32_t torque);
void f_06009718(uint32_t vector, uint32_t angle);
void f_0600975c(uint32_t car);
uint32_t f_060098c8(uint32_t curve, uint32_t x);
uint32_t f_06009938();
void f_06009a7e(uint32_t area);
void f_06009e8c(uint32_t matrix_stack, uint32_t car);

}  // namespace kelvarn::game
