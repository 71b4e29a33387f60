#pragma once
// The game's sine table and the one rotation step that every matrix rotation shares.
#include <cstdint>

#include "game/guest_span.h"
#include "machine/guest_math.h"

namespace kelvarn::game {

// Game data: 4096 entries of s16 sine, s16 cosine in 2.14; then 513 s16 atan entries in turn
// units for the ratios i / 512.
inline constexpr uint32_t kSineTable = 0x060A15A0;
inline constexpr uint32_t kAtanTable = 0x060A55A0;

struct SineCosine {
  int32_t sine;    // 16.16
  int32_t cosine;  // 16.16
};

// The sine-table entry at a byte offset, widened from 2.14 to 16.16; read from guest memory.
inline SineCosine table_sine_cosine(uint32_t byte_offset) {
  const uint32_t entry = near_record(kSineTable + byte_offset, 4).read32(0);
  return {int32_t(uint32_t(orv::sext16(entry >> 16)) << 2), int32_t(uint32_t(orv::sext16(entry)) << 2)};
}

// The byte offset of a turn-unit angle's entry: only bits 4-15 of the angle count.
constexpr uint32_t turn_offset(uint32_t turns) { return (turns >> 2) & 0x3FFC; }

// The table rotations' radians to turns: the high half of the signed product with 0x28BE60DC,
// 2^32 / (2 pi) rounded.
constexpr uint32_t table_turns(uint32_t radians) {
  return uint32_t(uint64_t(int64_t(int32_t(radians)) * 0x28BE60DC) >> 32);
}

enum class Axis { x, y, z };

// Post-multiplies the Matrix34 at m by the rotation about an axis: for each row, with the axis's
// two columns (j, k) = (1, 2), (2, 0) or (0, 1) holding u and w, u' = (c u - s w) >> 16 and
// w' = (c w + s u) >> 16. Translations are unchanged.
void rotate_matrix_columns(uint32_t m, int32_t sine, int32_t cosine, Axis axis);

}  // namespace kelvarn::game
