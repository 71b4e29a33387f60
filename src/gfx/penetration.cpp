/*
 * Finds car corners hidden behind course polygons and keeps running counts of how deep they lie. A
 * report first turns the list's usable non-car polygons into planes, then sends a sight line from
 * the eye through each car corner ahead of it and looks for the nearest plane crossed on the way.
 * Hits go into process-wide totals that outlast the call, so the printed line covers every report
 * since the last reset.
 */
#include "gfx/penetration.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"

namespace kelvarn::gfx {
namespace {

PenetrationStats g_stats;

constexpr double kFlat = 1e-12;
// Upper limits, exclusive, of the first five buckets; the sixth takes whatever reaches 4.
constexpr double kBucketLimits[] = {0.25, 0.5, 1, 2, 4};

using Vec = std::array<double, 3>;

Vec corner(const HostPolygon& p, size_t k) { return {p.vertices[k][0], p.vertices[k][1], p.vertices[k][2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The plane of a course polygon's corners A, B, C ahead of the eye, with that triangle on screen.
struct Plane {
  Vec n{};
  double d = 0;
  std::array<double, 3> sx{}, sy{};

  static std::optional<Plane> of(const HostPolygon& p) {
    const Vec a = corner(p, 0), b = corner(p, 1), c = corner(p, 2);
    // The projection below divides by depth, so a triangle with a corner at or behind the eye
    // gives no plane; the negated test rejects NaN too.
    if (!(a[2] > 0 && b[2] > 0 && c[2] > 0)) return std::nullopt;
    Plane plane;
    // The cross product of B - A and C - A, left unnormalised: d carries the same scale, so it
    // cancels in d / along.
    plane.n = {(c[2] - a[2]) * (b[1] - a[1]) - (c[1] - a[1]) * (b[2] - a[2]),
               (c[0] - a[0]) * (b[2] - a[2]) - (c[2] - a[2]) * (b[0] - a[0]),
               (c[1] - a[1]) * (b[0] - a[0]) - (c[0] - a[0]) * (b[1] - a[1])};
    if (std::fabs(plane.n[0]) + std::fabs(plane.n[1]) + std::fabs(plane.n[2]) < kFlat) return std::nullopt;
    plane.d = dot(plane.n, a);
    const Vec* corners[3] = {&a, &b, &c};
    for (size_t k = 0; k < 3; ++k) {
      plane.sx[k] = p.focal * (*corners[k])[0] / (*corners[k])[2];
      // The sign of y is flipped here and in test_corner alike; the two must agree or covers
      // compares mirrored points.
      plane.sy[k] = -p.focal * (*corners[k])[1] / (*corners[k])[2];
    }
    return plane;
  }

  // The screen point within the triangle: its three edge crosses never of both signs.
  bool covers(double x, double y) const {
    bool negative = false, positive = false;
    for (size_t k = 0; k < 3; ++k) {
      const size_t j = (k + 1) % 3;
      const double cross = (sx[j] - sx[k]) * (y - sy[k]) - (sy[j] - sy[k]) * (x - sx[k]);
      negative |= cross < 0;
      positive |= cross > 0;
    }
    // Accepting either sign makes the winding irrelevant, and a point on an edge, whose cross is
    // zero, counts as inside.
    return !(negative && positive);
  }
};

void test_corner(const Vec& v, double focal, const std::vector<Plane>& planes) {
  ++g_stats.corners;
  const double sx = focal * v[0] / v[2], sy = -focal * v[1] / v[2];
  // Scaled to z = 1, so the factor k at which it meets a plane is itself the depth of the
  // crossing.
  const Vec ray = {v[0] / v[2], v[1] / v[2], 1};
  std::optional<double> nearest;
  for (const Plane& plane : planes) {
    const double along = dot(plane.n, ray);
    if (std::fabs(along) < kFlat) continue;
    const double k = plane.d / along;
    // The crossing must lie strictly between eye and corner, so a corner resting on a plane is not
    // behind it.
    if (k > 0 && k < v[2] && (!nearest || k < *nearest) && plane.covers(sx, sy)) nearest = k;
  }
  if (!nearest) return;
  // Measured along z, not along the sight line: a corner at 10 with a crossing at 9.7 gives 0.3,
  // which lands in bucket 1.
  const double depth = v[2] - *nearest;
  ++g_stats.behind;
  size_t bucket = 0;
  while (bucket < 5 && !(depth < kBucketLimits[bucket])) ++bucket;
  ++g_stats.buckets[bucket];
  if (depth > g_stats.worst) g_stats.worst = depth;
}

}  // namespace

const PenetrationStats& penetration_stats() { return g_stats; }

void reset_penetration_for_tests() { g_stats = PenetrationStats{}; }

void penetration_report(const std::vector<HostPolygon>& list) {
  if (!penetration_enabled()) return;
  const auto& cars = host_draw_state().car_models.all;
  std::vector<Plane> planes;
  // The planes are complete before a corner is tested, so the order of the list does not matter.
  for (const HostPolygon& p : list)
    if (!cars.contains(p.model) && !p.point && p.focal != 0)
      if (const std::optional<Plane> plane = Plane::of(p)) planes.push_back(*plane);
  for (const HostPolygon& p : list) {
    if (!cars.contains(p.model)) continue;
    // A corner shared by several car polygons is counted once for each of them.
    for (size_t k = 0; k < 4; ++k)
      if (p.vertices[k][2] > 0 && p.focal != 0) test_corner(corner(p, k), p.focal, planes);
  }
  const auto ull = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  const auto& b = g_stats.buckets;
  std::fprintf(stderr,
               "penetration (units, cumulative): car corners %llu, behind the course %llu; <0.25 %llu, <0.5 %llu, "
               "<1 %llu, <2 %llu, <4 %llu, >=4 %llu; worst %.3f\n",
               ull(g_stats.corners), ull(g_stats.behind), ull(b[0]), ull(b[1]), ull(b[2]), ull(b[3]), ull(b[4]),
               ull(b[5]), g_stats.worst);
}

}  // namespace kelvarn::gfx
