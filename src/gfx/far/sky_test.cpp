#include "gfx/far/sky_test.h"

#include "gfx/far/coverage_grid.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_maths.h"

namespace kelvarn::gfx {
namespace {

constexpr double kHorizonDots = 12.0;  // nearer the horizon than this, the game's backdrop shows ground

}  // namespace

PieceColumns sky_test(const CoverageGrid& grid, const std::array<uint8_t, kCourseBlocks>& roots, int view) {
  const double focal = host_draw_state().views[size_t(view & 1)].focal;
  PieceColumns result;
  std::array<int32_t, kCourseBlocks> lowest{};
  for (int32_t column = 0; column < grid.width; ++column) {
    lowest.fill(-1);
    for (int32_t row = 0; row < grid.height; ++row)
      if (const int16_t o = grid.owner_at(column, row); o >= 0) lowest[roots[size_t(o)]] = row;
    for (size_t r = 0; r < kCourseBlocks; ++r) {
      if (lowest[r] < 0) continue;
      ++result.columns[r];
      const int32_t below = lowest[r] + 1;
      if (below >= grid.height || grid.owner_at(column, below) != kNoOwner) continue;
      // The cell's centre as a direction in camera space: x right, y up, at the focal length.
      const double x = (column + 0.5) * kCellDots + grid.origin_x;
      const double y = -((below + 0.5) * kCellDots + grid.origin_y);
      if (elevation(view, x, y, focal) > kHorizonDots) ++result.sky[r];
    }
  }
  return result;
}

}  // namespace kelvarn::gfx
