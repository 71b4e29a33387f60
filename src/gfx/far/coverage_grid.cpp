#include "gfx/far/coverage_grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "gfx/host_draw_state.h"

namespace kelvarn::gfx {
namespace {

constexpr float kFarthest = 3.0e38f;
constexpr double kMarginDots = 4;
constexpr double kNearestUnits = 1.0 / 64;

struct Point {
  double x, y;
};

// Which side of the edge from a to b the point lies on.
double edge_side(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool inside_triangle(Point a, Point b, Point c, Point p) {
  const double e0 = edge_side(a, b, p), e1 = edge_side(b, c, p), e2 = edge_side(c, a, p);
  return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
}

// The cell index range [first, last] that covers lo..hi dots from the origin, cut to count cells;
// false when none. The bounds are cut in double, so huge projections give valid indices.
bool cell_span(double lo, double hi, double origin, int32_t count, int32_t& first, int32_t& last) {
  const double a = std::max(0.0, std::floor((lo - origin) / kCellDots));
  const double b = std::min(double(count) - 1, std::floor((hi - origin) / kCellDots));
  if (!(a <= b)) return false;
  first = int32_t(a);
  last = int32_t(b);
  return true;
}

}  // namespace

void CoverageGrid::clear(const HostView& view, double aspect) {
  const double widen = std::max(1.0, aspect / (4.0 / 3.0));
  origin_x = -(widen * view.half_width + kMarginDots);
  origin_y = -(view.half_height + kMarginDots);
  // A window of negative size (garbage in the geometry area) gives no cells.
  width = int32_t(std::max(0.0, std::ceil(-2 * origin_x / kCellDots)));
  height = int32_t(std::max(0.0, std::ceil(-2 * origin_y / kCellDots)));
  const size_t cells = size_t(width) * size_t(height);
  depth.assign(cells, kFarthest);
  owner.assign(cells, kNoOwner);
}

void raster_quad(CoverageGrid& grid, const HostView& view, const QuadCorners& corners, int16_t id) {
  const double focal = view.focal;
  const double nearest = std::max(kNearestUnits, view.near_distance / 65536.0);
  std::array<Point, 4> p{};
  double depth = 0;
  for (size_t k = 0; k < 4; ++k) {
    const double z = std::max(nearest, corners[k][2]);
    p[k] = {corners[k][0] * focal / z, -corners[k][1] * focal / z};
    if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y) || !std::isfinite(corners[k][2])) return;
    depth += corners[k][2];
  }
  depth /= 4;
  // Deeper than any float: never nearer than a cell's farthest depth.
  if (!(depth < double(FLT_MAX))) return;
  const float polygon_depth = float(std::max(depth, -double(FLT_MAX)));

  const auto [min_x, max_x] = std::minmax({p[0].x, p[1].x, p[2].x, p[3].x});
  const auto [min_y, max_y] = std::minmax({p[0].y, p[1].y, p[2].y, p[3].y});
  int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  if (!cell_span(min_x, max_x, grid.origin_x, grid.width, c0, c1) ||
      !cell_span(min_y, max_y, grid.origin_y, grid.height, r0, r1))
    return;
  for (int32_t row = r0; row <= r1; ++row) {
    const double y = (row + 0.5) * kCellDots + grid.origin_y;
    for (int32_t column = c0; column <= c1; ++column) {
      const Point centre{(column + 0.5) * kCellDots + grid.origin_x, y};
      if (!inside_triangle(p[0], p[1], p[2], centre) && !inside_triangle(p[0], p[2], p[3], centre)) continue;
      const size_t cell = size_t(row) * size_t(grid.width) + size_t(column);
      if (!(grid.depth[cell] > polygon_depth)) continue;
      grid.depth[cell] = polygon_depth;
      grid.owner[cell] = id;
    }
  }
}

}  // namespace kelvarn::gfx
