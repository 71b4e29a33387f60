#pragma once
// The game data the 3D drawing reads beside the tables of guest_image: both geometry areas set
// up from templates of known values, the game's dispatch tables, patch words and colour table
// holding the entry values the drawing knows (the near-plane cuts' and the 2D clipper's
// included), for the drawing's tests and the field benchmark.
#include <array>
#include <cstdint>

#include "support/clip_reference.h"

namespace kelvarn::test {

inline constexpr uint32_t kMasterArea = 0x060D1400, kSlaveArea = 0x060D1C00;
inline constexpr uint32_t kMasterBuffer = 0x060A0000, kSlaveBuffer = 0x060A4000;
inline constexpr int32_t kNearTemplate = 0x10000, kFarTemplate = 0x400000, kSideTemplate = 0x100000;
inline constexpr int16_t kHalfWidth = 176, kHalfHeight = 112, kFocalTemplate = 192;
inline constexpr uint16_t kMasterLimit = 2048, kSlaveLimit = 5120, kFlatControl = 0x1004;

// The dispatch tables of the game's code.
inline constexpr uint32_t kPointPatternTable = 0x06018D78, kQuadDepthTable = 0x06018EAC;
inline constexpr uint32_t kTriangleDepthTable = 0x06018EB4, kKindTable = 0x06018F50;
inline constexpr uint32_t kColourPatternTable = 0x060190A8, kColourTable = 0x0601974C;
inline constexpr uint32_t kQuadCutTable = 0x06018C68, kTriangleCutTable = 0x06018C94, kCutDropped = 0x06018CA4;

// The light colour of level v (-16 to 15) in the planted colour table.
constexpr uint16_t light_colour(int32_t v) { return uint16_t(0x7C00 + 0x21 * (v + 16)); }

// The 2D clipper's tables as the game holds them.
const ClipTables& clip_tables();

// The templates, tables and words above, then both areas reset from their templates and the
// per-frame resets, as the race set-up leaves them. The bench's data (plant_3d_data) first.
void plant_drawing_data();
// The near-plane cut tables and the 2D clipper's tables with the game's entries.
void plant_cut_and_clip_tables();

// A matrix at an address: rows of (m0, m1, m2, t).
void write_matrix(uint32_t at, const std::array<std::array<int32_t, 4>, 3>& rows);

}  // namespace kelvarn::test
