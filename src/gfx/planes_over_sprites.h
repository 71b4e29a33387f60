#pragma once
// The KEX2 background planes the console draws over every sprite: on a widened picture they carry
// HUD elements that the widescreen HUD keeps together with the sprites.
#include <cstdint>

namespace kelvarn::gfx {

// Bit n set when plane NBGn is switched on and its priority number is above all eight sprite
// priority numbers. `kex2_regs` is the register block as the guest stores it, big-endian.
int32_t planes_over_sprites(const uint8_t* kex2_regs);

}  // namespace kelvarn::gfx
