#pragma once
// The three hidden two-button codes: each is matched against player 1's whole held-button word,
// so the two buttons count only when nothing else is held.

#include <cstdint>

namespace kelvarn::game {

inline constexpr uint16_t kExtraCourseCode = 0x0088;  // main menu: L + R
inline constexpr uint16_t kMirrorCode = 0x0060;       // course choice, mirrored course: X + Y
inline constexpr uint16_t kExtraCarCode = 0x0030;     // car select, hidden variant: Y + Z

}  // namespace kelvarn::game
