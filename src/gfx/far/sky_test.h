#pragma once
// The sky test of the backdrop rule: in how many of the grid's columns a piece stands, and in how
// many of them the screen just below its lowest cell shows the sky (nothing drawn there, and the
// direction through it more than 12 dots above the horizon).
#include <array>
#include <cstdint>

#include "gfx/far/backdrop_state.h"

namespace kelvarn::gfx {

struct CoverageGrid;

struct PieceColumns {
  std::array<int32_t, kCourseBlocks> columns{};  // by piece root
  std::array<int32_t, kCourseBlocks> sky{};      // of those, the columns over the sky
};

// roots: each block's piece root. The elevation is the view's (0 or 1); a piece whose lowest cell
// lies in the grid's last row counts the column without sky.
PieceColumns sky_test(const CoverageGrid& grid, const std::array<uint8_t, kCourseBlocks>& roots, int view);

}  // namespace kelvarn::gfx
