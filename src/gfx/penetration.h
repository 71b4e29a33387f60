#pragma once
// A diagnostic of how deep the host's car polygons reach behind the course (KELVARN_PEN): each car
// corner's sight line from the eye is met with the planes of the frame's other polygons, and a
// plane crossed in front of the corner, inside that polygon's picture, puts the corner behind it.
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/host_polygon.h"

namespace kelvarn::gfx {

// For the whole process.
struct PenetrationStats {
  uint64_t corners = 0;  // car corners tested
  uint64_t behind = 0;   // of them behind a course plane
  std::array<uint64_t, 6> buckets{};  // depth behind below 0.25, 0.5, 1, 2, 4 units, and 4 or more
  double worst = 0;
};
const PenetrationStats& penetration_stats();
void reset_penetration_for_tests();

// With KELVARN_PEN set: tests the list's car corners against its planes, then writes the process's
// counts so far to standard error.
void penetration_report(const std::vector<HostPolygon>& list);

}  // namespace kelvarn::gfx
