#pragma once
// page_06010000: routines at 0x06010000-0x06010fff.
#include <cstdint>

namespace kelvarn::game {

// The car drawing's three distance limits (s32 view depths, 16.16): near, middle, far.
inline constexpr uint32_t kCarDistanceLimits = 0x060D01E0;
inline constexpr uint32_t kCarDistanceDefaults = 0x060101DC;  // their values in the game's code

void f_060101b8();

}  // namespace kelvarn::game
