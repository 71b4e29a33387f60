#pragma once
// What a filtered scaled KEX1 layer depends on besides its command table: the KEX2 colour RAM and the
// registers of the colour RAM mode (0x0E-0x0F), sprite control and priorities (0xE0-0xE7) and sprite colour
// calculation (0xF0-0xF7), hashed so that a change among them redraws the layer.
#include <cstdint>

namespace kelvarn::gfx {

// 64-bit FNV-1a over the 4096 colour RAM bytes, then register bytes 0x0E-0x0F, 0xE0-0xE7 and 0xF0-0xF7.
uint64_t kex1_layer_colour_hash(const uint8_t* cram, const uint8_t* regs);

}  // namespace kelvarn::gfx
