#pragma once
#include <cstdint>
#include <string_view>

namespace kelvarn::app {

// One pad port's buttons, one bit per button, active high (Right 0x8000 ... L 0x0008).
using PadWord = uint16_t;

// The bit number of a button name ("Right", "A", "L", ...), matched exactly; -1 for any other name.
int button_bit(std::string_view name);

// The two ports' pad words as the Machine holds them: port 1 in the low half, port 2 in the high half.
constexpr uint32_t pad_pair(PadWord p1, PadWord p2) { return uint32_t(p1) | uint32_t(p2) << 16; }

}  // namespace kelvarn::app
