/*
 * Replays, at sample points on each dust polygon, which polygon would end up on top under three
 * orders: the painter's, where the last one wins, a depth test with a 2-unit tolerance, and a
 * depth test that pushes dust back like a rounded body. compare_dust checks the switch and the
 * field range, then builds a Comparison for that one call. Its constructor sorts and projects the
 * polygons, run samples and tallies them, and print writes the totals. Only g_dust outlives a
 * call.
 */
#include "gfx/dust_compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

struct DustSwitch {
  bool on = false;
  unsigned long long first = 0, last = std::numeric_limits<unsigned long long>::max();
};

std::optional<DustSwitch> g_dust;

// KELVARN_DUST_DBG = "first,last", the fields to compare; what is left out keeps its default.
const DustSwitch& dust_switch() {
  if (!g_dust) {
    DustSwitch s;
    if (const char* value = std::getenv("KELVARN_DUST_DBG")) {
      // Set before parsing, so text that does not parse still turns the comparison on, with the
      // default range. "120,180" compares both end fields too; "120" leaves the end open.
      s.on = true;
      std::sscanf(value, "%llu,%llu", &s.first, &s.last);
    }
    g_dust = s;
  }
  return *g_dust;
}

constexpr double kEmpty = 3e38;  // the depth of a top that nothing covers yet
constexpr size_t kNone = std::numeric_limits<size_t>::max();

// A polygon in front of its near plane, as the comparison sees it on screen.
struct Usable {
  size_t index;  // in the list
  std::array<std::array<double, 2>, 4> quad;
  double x0, y0, x1, y1;  // its screen box
};

// Projects the four corners, so that (10, 5, 100) with focal 200 lands at (20, -10). There is no
// clipping: one corner at or behind the near plane drops the whole polygon.
std::optional<Usable> usable(const std::vector<ModernPolygon>& list, size_t i) {
  const ModernPolygon& p = list[i];
  const double f = p.focal;
  if (f == 0) return std::nullopt;
  Usable u{i, {}, 1e300, 1e300, -1e300, -1e300};
  for (size_t k = 0; k < 4; ++k) {
    const double x = p.corner[k][0], y = p.corner[k][1], z = p.corner[k][2];
    // Written as a negated "greater than" so that a NaN depth is dropped as well.
    if (!(z > p.near_plane && z > 0)) return std::nullopt;
    u.quad[k] = {x * f / z, -y * f / z};
    u.x0 = std::min(u.x0, u.quad[k][0]);
    u.x1 = std::max(u.x1, u.quad[k][0]);
    u.y0 = std::min(u.y0, u.quad[k][1]);
    u.y1 = std::max(u.y1, u.quad[k][1]);
  }
  return u;
}

// The point lies in the box and inside the quad (crossings of a ray to the right).
bool covers(const Usable& u, double x, double y) {
  if (x < u.x0 || x > u.x1 || y < u.y0 || y > u.y1) return false;
  bool inside = false;
  for (size_t k = 0, j = 3; k < 4; j = k++) {
    const auto& a = u.quad[k];
    const auto& b = u.quad[j];
    // An edge counts only when its ends lie on different sides of y, so a level edge is skipped
    // and the divisor is never 0.
    if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
  }
  return inside;
}

// Camera-space z where the ray through the point meets the plane of the polygon's first three
// corners (the fourth standing in for the second when the first two coincide).
std::optional<double> plane_depth(const ModernPolygon& p, double x, double y) {
  using V = std::array<double, 3>;
  const auto c = [&](size_t k) { return V{p.corner[k][0], p.corner[k][1], p.corner[k][2]}; };
  const V a = c(0);
  V b = c(1);
  if (std::fabs(a[0] - b[0]) < 1e-9 && std::fabs(a[1] - b[1]) < 1e-9 && std::fabs(a[2] - b[2]) < 1e-9) b = c(3);
  const V e = c(2);
  const V u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{e[0] - a[0], e[1] - a[1], e[2] - a[2]};
  const V n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const double f = p.focal;
  // The projection undone, scaled to z = 1, so the distance along the ray is itself the
  // camera-space z.
  const V d{x / f, -y / f, 1};
  const double nd = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
  // The plane is seen edge-on, or the corners span no area and the normal is zero.
  if (std::fabs(nd) < 1e-12) return std::nullopt;
  return (n[0] * a[0] + n[1] * a[1] + n[2] * a[2]) / nd;
}

// Bit 15 of colr is ignored, so 0x8000 counts as black just like 0.
bool black(const ModernPolygon& p) { return p.kind == 1 && (p.colr & 0x7FFFu) == 0; }

// Totals of one run. The surface counts can rise several times at one point, once for each time
// dust takes over from a car; the others rise at most once a point.
struct Counts {
  unsigned long long points = 0, dust_over_painter_car = 0, mesh = 0, car_over_painter_dust = 0;
  std::array<unsigned long long, 3> surface{}, surface_black{};  // in front, behind < half, behind > half
  unsigned long long two_unit = 0, two_unit_black = 0, particle = 0, particle_black = 0;
  int printed = 0;
};

struct Top {
  size_t index = kNone;
  double depth = kEmpty;
};

class Comparison {
 public:
  // Holds references to both vectors, so they must outlive the object. Classes are read by list
  // index and must match the list entry for entry.
  Comparison(const std::vector<ModernPolygon>& list, const std::vector<DustClass>& classes, const Kex1Walk& walk)
      : list_(list), classes_(classes) {
    std::vector<std::pair<int32_t, size_t>> painter;
    for (size_t i = 0; i < list.size(); ++i) {
      const int32_t at = walk.position(list[i].anchor);
      if (at != Kex1Walk::kNotVisited) painter.emplace_back(at, i);
    }
    // Stable, so polygons at the same position keep their list order: positions 5, 3, 5 give
    // indices 1, 0, 2.
    std::stable_sort(painter.begin(), painter.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, i] : painter) {
      if (auto u = usable(list, i)) painter_.push_back(*u);
    }
  }

  // Samples the centres of an 8 by 8 grid over each dust box, whatever its size: a box from 0 to
  // 16 is sampled at 1, 3 and so on to 15. Where dust polygons overlap, each brings its own
  // samples.
  void run() {
    for (const Usable& dust : painter_) {
      if (classes_[dust.index] != DustClass::dust) continue;
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          const double x = dust.x0 + (column + 0.5) * (dust.x1 - dust.x0) / 8;
          const double y = dust.y0 + (row + 0.5) * (dust.y1 - dust.y0) / 8;
          if (!covers(dust, x, y)) continue;
          ++counts_.points;
          point(x, y);
        }
      }
    }
    print();
  }

 private:
  bool is(size_t i, DustClass c) const { return i != kNone && classes_[i] == c; }
  bool solid(size_t i) const { return i != kNone && list_[i].solid() != 0; }

  // Walks the polygons in painter order and keeps the three tops side by side. The order matters
  // to the depth rules too, because their tolerance lets a later polygon win from slightly behind.
  void point(double x, double y) {
    Top painter, two_unit, particle;
    size_t last_car = kNone;
    for (const Usable& u : painter_) {
      if (!covers(u, x, y)) continue;
      const ModernPolygon& p = list_[u.index];
      const std::optional<double> plane = plane_depth(p, x, y);
      if (!plane || !(*plane > 0)) continue;
      const bool dust = is(u.index, DustClass::dust);
      double depth = *plane;
      if (dust) {
        // hu and hv run from -1 to 1 across the box. The added depth is the full bias at the
        // centre and 0 on the inscribed ellipse and beyond: bias 10 at hu 0.6, hv 0 adds 8. covers
        // has already refused boxes without width or height.
        const double hu = (x - (u.x0 + u.x1) / 2) / ((u.x1 - u.x0) / 2);
        const double hv = (y - (u.y0 + u.y1) / 2) / ((u.y1 - u.y0) / 2);
        depth += p.bias * std::sqrt(std::max(0.0, 1 - hu * hu - hv * hv));
      }
      if (is(u.index, DustClass::car)) last_car = u.index;
      painter = {u.index, *plane};

      // With the top at 100 and a bias of 6, a plane at 108 still takes it and one at 109 does
      // not. The depth stored is the plain plane, without the bias.
      const bool two_unit_test = *plane - p.bias <= two_unit.depth + 2;
      if (two_unit_test) {
        // Must run before the top is replaced, as it measures against the car's depth.
        if (dust && is(two_unit.index, DustClass::car)) surface(p, *plane, two_unit);
        two_unit = {u.index, *plane};
      }
      bool take;
      // Dust against a solid polygon, in either order, compares the pushed-back depth with no
      // tolerance; other pairs use the 2-unit rule. Dust at 100 pushed back to 108 therefore loses
      // to a solid top at 105, though its plane is in front.
      if (dust && solid(particle.index)) {
        take = depth <= particle.depth;
      } else if (p.solid() != 0 && is(particle.index, DustClass::dust)) {
        take = *plane <= particle.depth;
      } else {
        take = *plane - p.bias <= particle.depth + 2;
      }
      if (take) particle = {u.index, dust ? depth : *plane};
    }
    if (last_car != kNone) {
      // The last car in painter order, which need not be the one that either depth rule had on
      // top.
      const bool car_black = black(list_[last_car]);
      if (is(two_unit.index, DustClass::dust)) {
        ++counts_.two_unit;
        if (car_black) ++counts_.two_unit_black;
      }
      if (is(particle.index, DustClass::dust)) {
        ++counts_.particle;
        if (car_black) ++counts_.particle_black;
      }
    }
    // Both orders agree, or nothing took either top.
    if (two_unit.index == painter.index) return;
    if (is(two_unit.index, DustClass::dust) && is(painter.index, DustClass::car)) {
      const ModernPolygon& car = list_[painter.index];
      ++counts_.dust_over_painter_car;
      if (car.pmod & 0x100) ++counts_.mesh;
      // Only the first six such points of a call are written out; the rest are just counted.
      if (counts_.printed++ < 6) {
        std::fprintf(stderr,
                     "dust_dbg   point (%.1f, %.1f): modern shows dust #%zu z %.2f half %.2f; painter shows car #%zu z "
                     "%.2f pmod %04x colr %04x kind %u\n",
                     x, y, two_unit.index, two_unit.depth, double(list_[two_unit.index].bias), painter.index,
                     painter.depth, car.pmod, car.colr, uint32_t(car.kind));
      }
    } else if (is(two_unit.index, DustClass::car) && is(painter.index, DustClass::dust)) {
      ++counts_.car_over_painter_dust;
    }
  }

  // Dust taking the 2-unit top over a car's surface, by how far behind the car's plane it lies.
  void surface(const ModernPolygon& dust, double depth, const Top& car) {
    const double d = depth - car.depth;
    // With a bias of 6 and the car at 100, dust at 98 is in front, 104 falls in the middle slot
    // and 106 in the last. The 2-unit test has already limited the distance to the bias plus 2.
    const size_t side = d < 0 ? 0 : d < dust.bias ? 1 : 2;
    ++counts_.surface[side];
    if (black(list_[car.index])) ++counts_.surface_black[side];
  }

  void print() const {
    const Counts& c = counts_;
    const unsigned long long field = orv::Machine::instance().field;
    if (c.dust_over_painter_car || c.car_over_painter_dust || c.surface[0] || c.surface[1] || c.surface[2]) {
      std::fprintf(stderr,
                   "dust_dbg field %llu: dust points %llu; modern dust where painter has the car %llu (mesh car "
                   "%llu), modern car where painter has the dust %llu; dust over a car surface: in front %llu, "
                   "behind < half %llu, behind > half %llu (black: %llu %llu %llu)\n",
                   field, c.points, c.dust_over_painter_car, c.mesh, c.car_over_painter_dust, c.surface[0],
                   c.surface[1], c.surface[2], c.surface_black[0], c.surface_black[1], c.surface_black[2]);
    }
    if (c.two_unit || c.particle) {
      std::fprintf(stderr,
                   "dust_dbg field %llu: dust shown over a car: 2-unit rule %llu (black %llu), particle rule %llu "
                   "(black %llu)\n",
                   field, c.two_unit, c.two_unit_black, c.particle, c.particle_black);
    }
  }

  const std::vector<ModernPolygon>& list_;
  const std::vector<DustClass>& classes_;
  std::vector<Usable> painter_;  // the usable polygons in painter order
  Counts counts_;
};

}  // namespace

bool dust_compare_set() { return dust_switch().on; }

void compare_dust(const std::vector<ModernPolygon>& polygons, const std::vector<DustClass>& classes,
                  const Kex1Walk& walk) {
  const DustSwitch& s = dust_switch();
  const unsigned long long field = orv::Machine::instance().field;
  // Both ends of the range are included.
  if (!s.on || field < s.first || field > s.last) return;
  Comparison(polygons, classes, walk).run();
}

void reset_dust_compare_for_tests() { g_dust.reset(); }

}  // namespace kelvarn::gfx
