#pragma once
// CRC-16 that guards the hunk map and every stored hunk: polynomial 0x1021, initial value 0xFFFF,
// most significant bit first, no final XOR. "123456789" gives 0x29B1.
#include <cstdint>
#include <span>

namespace kelvarn::cd {

uint16_t crc16(std::span<const uint8_t> bytes);

}  // namespace kelvarn::cd
