// The edge test the ground, section and track searches share: a point against a course polygon's
// (x, z) vertices in guest memory.
#include <gtest/gtest.h>

#include <array>

#include "game/course_polygon.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

using Vertices = std::array<std::array<int32_t, 2>, 4>;

constexpr uint32_t kVertices = 0x06080000;
// A triangle's three vertices ending exactly at the end of work RAM: its fourth is unmapped.
constexpr uint32_t kLastTriangle = orv::kWramHBase + orv::kWramHSize - 24;

void put(uint32_t at, const Vertices& v, int count) {
  orv::Machine& m = orv::Machine::instance();
  for (int i = 0; i < count; ++i) {
    m.write32(at + 8 * uint32_t(i), uint32_t(v[i][0]));
    m.write32(at + 8 * uint32_t(i) + 4, uint32_t(v[i][1]));
  }
}

TEST(CoursePolygon, PointSides) {
  constexpr Vertices square = {{{100, -100}, {100, 100}, {-100, 100}, {-100, -100}}};
  constexpr Vertices reversed = {{{-100, -100}, {-100, 100}, {100, 100}, {100, -100}}};
  constexpr int32_t kMax = 0x7FFFFFFF;
  constexpr Vertices wide = {{{kMax, -kMax}, {kMax, kMax}, {-kMax, kMax}, {-kMax, -kMax}}};
  struct Case {
    const char* name;
    Vertices v;
    bool triangle;
    int32_t x, z;
    PolygonSide side;
  };
  const Case cases[] = {
      {"centre", square, false, 0, 0, PolygonSide::inside},
      {"on an edge", square, false, 100, 0, PolygonSide::inside},
      {"on a vertex", square, false, -100, -100, PolygonSide::inside},
      {"past one edge", square, false, 101, 0, PolygonSide::outside},
      {"past a corner", square, false, 150, 150, PolygonSide::outside},
      {"reversed quad", reversed, false, 0, 0, PolygonSide::reversed},
      {"reversed quad, point outside", reversed, false, 300, 0, PolygonSide::outside},
      {"triangle inside", square, true, 50, 0, PolygonSide::inside},
      {"triangle, in the quad's other half", square, true, -50, -60, PolygonSide::outside},
      {"reversed triangle is never reversed", reversed, true, -50, 0, PolygonSide::outside},
      // Products of full-range differences need all 64 bits; the differences wrap in 32, so a
      // point near a corner of a huge quad lies "outside" and one past its edge "reversed".
      {"centre of a huge quad", wide, false, 0, 0, PolygonSide::inside},
      {"near a corner of a huge quad", wide, false, kMax - 15, kMax - 15, PolygonSide::outside},
      {"past the edge of a huge quad", wide, false, int32_t(0x80000000), 0, PolygonSide::reversed},
  };
  for (const Case& c : cases) {
    orv::Machine::reset_for_tests();
    put(kVertices, c.v, 4);
    EXPECT_EQ(point_side(kVertices, uint32_t(c.x), uint32_t(c.z), c.triangle), c.side) << c.name;
  }
}

TEST(CoursePolygon, ATriangleNeverReadsAFourthVertex) {
  orv::Machine::reset_for_tests();
  orv::Machine& m = orv::Machine::instance();
  m.strict = false;  // log unmapped accesses instead of ending the run
  constexpr Vertices triangle = {{{100, -100}, {100, 100}, {-100, 100}, {0, 0}}};
  put(kLastTriangle, triangle, 3);
  EXPECT_EQ(point_side(kLastTriangle, 50, 0, true), PolygonSide::inside);
  EXPECT_TRUE(m.unmapped.empty());
  // The same vertices as a quad do reach past the end of work RAM.
  point_side(kLastTriangle, 50, 0, false);
  EXPECT_EQ(m.unmapped.size(), 2u);
}

}  // namespace
}  // namespace kelvarn::game
