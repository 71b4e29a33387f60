#pragma once
// The backdrop rule's coverage of the screen: cells of 4 x 4 dots over the view's window widened to
// host drawing's aspect, each holding the nearest depth drawn into it and whose polygon that was.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvarn::gfx {

struct HostView;

inline constexpr int16_t kNoOwner = -1;     // nothing drawn into the cell
inline constexpr int16_t kOtherOwner = -2;  // drawn by something other than a candidate block
inline constexpr double kCellDots = 4;

struct CoverageGrid {
  int32_t width = 0, height = 0;  // in cells
  double origin_x = 0, origin_y = 0;  // the first cell's corner, in dots from the screen centre, y downward
  std::vector<float> depth;     // per cell, row by row: the nearest depth drawn, in units
  std::vector<int16_t> owner;   // per cell: a block number, kOtherOwner or kNoOwner

  // Sizes the grid to the view's window, its width widened by max(1, aspect / (4/3)), with a margin
  // of 4 dots around it; every cell empty and at the farthest depth.
  void clear(const HostView& view, double aspect);
  int16_t owner_at(int32_t column, int32_t row) const { return owner[size_t(row) * size_t(width) + size_t(column)]; }
};

// Camera-space corners A to D in units (x right, y up, z ahead).
using QuadCorners = std::array<std::array<double, 3>, 4>;

// Projects a quad by the view's focal length (z no nearer than the view's near distance, and never
// below 1/64 unit) and gives every cell whose centre lies in triangle A, B, C or A, C, D the quad's
// mean depth and the id, where it is nearer than what the cell holds. A quad with a corner that is
// not finite, or whose projection is not, is left out.
void raster_quad(CoverageGrid& grid, const HostView& view, const QuadCorners& corners, int16_t id);

}  // namespace kelvarn::gfx
