#pragma once
// The game's tables of corner patterns, read from its code in guest memory on every call so that
// the mapping follows the game's own routines. Each table holds, per point pattern of the
// polygon's attribute (bits 9-11), the offset of the game's routine that writes the corners; the
// routine's offset tells which vertex each KEX1 corner A to D takes.
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// The pattern of the game's point routines (table 0x06018D78, routines from 0x06018D30) for the
// high byte of a polygon's attribute word.
CornerPattern capture_pattern(uint8_t pattern_byte);

// The corner colour pattern of the game's vertex gouraud (table 0x060190A8, the same offsets as the
// point routines') for the high byte of a polygon's attribute word.
CornerPattern colour_pattern(uint8_t pattern_byte);

// The pattern of the game's second-window corner routines (table 0x0601A5F8, routines from
// 0x0601A5D0) for the high byte of a polygon's attribute word.
CornerPattern second_window_pattern(uint8_t pattern_byte);

}  // namespace kelvarn::gfx
