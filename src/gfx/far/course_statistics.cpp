/*
 * Builds a one-line summary of how much the listed course models overlap seen from above. Each
 * model gets a bounding box, and every pair is compared first by the plan area of the boxes; only
 * pairs that pass go on to the costlier polygon test. Axis 1 is height, and axes 0 and 2 span the
 * plan.
 */
#include "gfx/far/course_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "gfx/cached_model.h"

namespace kelvarn::gfx {
namespace {

constexpr float kStackedHeight = 32;  // model units

using Point = std::array<float, 3>;

struct Box {
  Point low{}, high{};
};

Box bounding_box(const CachedModel& model) {
  Box box;
  for (size_t v = 0; v * 3 + 2 < model.vertices.size(); ++v)
    for (size_t axis = 0; axis < 3; ++axis) {
      const float value = model.vertices[3 * v + axis];
      // The first vertex replaces the zeros, or every box would stretch to the origin. A model
      // without vertices keeps a box of zero size.
      box.low[axis] = v == 0 ? value : std::min(box.low[axis], value);
      box.high[axis] = v == 0 ? value : std::max(box.high[axis], value);
    }
  return box;
}

Point corner(const CachedModel& model, uint16_t vertex) {
  const int16_t* p = &model.vertices[3 * size_t(vertex)];
  return {float(p[0]), float(p[1]), float(p[2])};
}

Point centre(const CachedModel& model, const CachedPolygon& polygon) {
  Point c{};
  for (uint16_t vertex : polygon.corners)
    for (size_t axis = 0; axis < 3; ++axis) c[axis] += corner(model, vertex)[axis] / 4;
  return c;
}

// The point lies inside the polygon seen from above: its edges' cross products, taken in corner
// order, are never of both signs (zero products do not count).
bool inside_plan(const CachedModel& model, const CachedPolygon& polygon, const Point& p) {
  bool positive = false, negative = false;
  // An edge between two equal corners gives a zero product, so a quad that repeats a neighbouring
  // corner is tested as a triangle.
  for (size_t k = 0; k < 4; ++k) {
    const Point a = corner(model, polygon.corners[k]), b = corner(model, polygon.corners[(k + 1) % 4]);
    const float cross = (b[0] - a[0]) * (p[2] - a[2]) - (b[2] - a[2]) * (p[0] - a[0]);
    positive |= cross > 0;
    negative |= cross < 0;
  }
  return !(positive && negative);
}

// How many of k's polygons have their centre on one of u's polygons, less than 32 units above or
// below that polygon's centre.
size_t polygons_on(const CachedModel& k, const CachedModel& u) {
  size_t count = 0;
  for (const CachedPolygon& p : k.polygons) {
    const Point c = centre(k, p);
    count += std::any_of(u.polygons.begin(), u.polygons.end(), [&](const CachedPolygon& q) {
      return inside_plan(u, q, c) && std::fabs(c[1] - centre(u, q)[1]) < kStackedHeight;
    });
  }
  return count;
}

float extent(const Box& box, size_t axis) { return std::max(1.0f, box.high[axis] - box.low[axis]); }

float overlap(const Box& a, const Box& b, size_t axis) {
  // Boxes that lie apart give a negative difference; cutting it to 0 keeps two negatives from
  // multiplying into a positive area.
  return std::max(0.0f, std::min(a.high[axis], b.high[axis]) - std::max(a.low[axis], b.low[axis]));
}

}  // namespace

std::string course_statistics_line(const std::vector<uint32_t>& models) {
  std::vector<const CachedModel*> listed;
  std::vector<Box> boxes;
  size_t polygons = 0;
  for (uint32_t address : models) {
    // The pointers are held across further cached_model calls, so cached entries must keep their
    // place meanwhile.
    listed.push_back(&cached_model(address, false));
    boxes.push_back(bounding_box(*listed.back()));
    polygons += listed.back()->polygons.size();
  }
  int overlapping = 0, stacked = 0;
  for (size_t k = 0; k < listed.size(); ++k)
    for (size_t u = k + 1; u < listed.size(); ++u) {
      const Box &a = boxes[k], &b = boxes[u];
      // Measured against the smaller plan, so a small model lying within a large one counts as
      // overlapping.
      const float plan = std::min(extent(a, 0) * extent(a, 2), extent(b, 0) * extent(b, 2));
      if (!(overlap(a, b, 0) * overlap(a, b, 2) > 0.5f * plan)) continue;
      ++overlapping;
      // Only the earlier model's polygons are tested on the later one, so list order matters. The
      // comparison is strict: of 20 polygons, 4 give 20 < 20 and fail, while 5 pass.
      if (listed[k]->polygons.size() < 5 * polygons_on(*listed[k], *listed[u])) ++stacked;
    }
  char line[200];
  std::snprintf(line, sizeof line,
                "host course copy: %zu models, %zu polygons, %d pairs overlapping over half their plan, %d with a fifth "
                "of one's polygons on the other's\n",
                listed.size(), polygons, overlapping, stacked);
  return line;
}

}  // namespace kelvarn::gfx
