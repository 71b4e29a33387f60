// The ground searches on MiniCourse cells: the ground cell walk, plane heights and wall depths, the
// CPU-car and object ground.
#include <gtest/gtest.h>

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/port/page_06008000.h"
#include "game/car_bench_fixture.h"
#include "game/port_registry.h"
#include "support/car_image.h"
#include "support/game_data.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::CarImage;
using test::fx;
using test::ground;
using test::MiniCourse;

constexpr uint32_t kOut = 0x06080000, kPoint = 0x06080040, kObject = 0x060C8000;

uint32_t polygon_at(uint32_t k) { return kGroundPolygons + GroundPolygon::kSize * k; }

using GroundSearchTest = CarBenchTest;

// The cell from (0, 0) to (32, 32) car units lists, in this order: a triangle (16, 0) (32, 0)
// (16, 16) whose unused fourth vertex is (0, 0), a road quad 0..16 x 0..16; the cell beside it a
// reversed quad 40..48 x 0..8 before a road quad 36..52 x 0..12; the next a reversed (clockwise)
// triangle before a road quad over it.
MiniCourse cell_course() {
  MiniCourse c;
  c.add_triangle({{{16, 0}, {32, 0}, {16, 16}}}, 0, 2);  // 0
  c.add_road({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}});    // 1
  const auto as_given = [&](uint16_t flags, std::array<test::CoursePoint, 4> v) {
    test::GroundPolygonWords w{3, flags, {}, {0, 1 << 24, 0}, 0};
    for (int i = 0; i < 4; ++i) w.vertices[i] = {ground(v[i].x), ground(v[i].z)};
    return c.add_ground_words(w);
  };
  as_given(0, {{{40, 0}, {40, 8}, {48, 8}, {48, 0}}});              // 2, clockwise
  c.add_road({{{36, 0}, {52, 0}, {52, 12}, {36, 12}}}, 0, 4);       // 3
  as_given(GroundPolygon::kTriangle, {{{70, 0}, {70, 8}, {78, 0}, {0, 0}}});  // 4, clockwise
  c.add_road({{{68, 0}, {84, 0}, {84, 12}, {68, 12}}}, 0, 5);       // 5
  return c;
}

TEST_F(GroundSearchTest, GroundWalkFindsThePolygonUnderThePoint) {
  cell_course().write();
  struct Case {
    const char* name;
    double x, z;
    uint32_t car;
    uint32_t expected;  // polygon number + 1, 0 for none
    bool fatal = false;
  };
  const Case cases[] = {
      {"inside the road", 5, 7, kPlayerCar1, 2},
      {"on the road's far edge", 8, 16, kPlayerCar1, 2},
      {"on a vertex", 0, 0, kPlayerCar1, 2},
      {"inside the triangle", 20, 4, kPlayerCar1, 1},
      {"on the triangle's third edge", 16, 8, kPlayerCar1, 1},
      {"inside the triangle's unused quad, outside the triangle", 12, 4, kPlayerCar1, 2},
      {"a reversed polygon before a valid one", 44, 4, kPlayerCar1, 0},
      {"past the reversed polygon", 50, 4, kPlayerCar1, 4},
      {"a clockwise triangle is outside, never reversed", 72, 2, kPlayerCar1, 6},
      {"outside, player car 2", 8, 24, kSecondCar, 0},
      {"outside, a CPU slot", 8, 24, cpu_car(5), 0},
      {"outside, an object", 8, 24, kObject, 0},
      {"an empty cell", 8, 100, kSecondCar, 0},
      {"off the grid at +x", 1030, 4, kSecondCar, 0},
      {"off the grid at -x", -1030, 4, kSecondCar, 0},
      {"off the grid at +z", 4, 1030, kSecondCar, 0},
      {"off the grid at -z", 4, -1030, kSecondCar, 0},
      {"outside, player car 1", 8, 24, kPlayerCar1, 0, true},
      {"an empty cell, player car 1", 8, 100, kPlayerCar1, 0, true},
      {"off the grid, player car 1", -1030, 4, kPlayerCar1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.write32(c.car + CarRecord::kSpeedCopy, 0x1234);
    const uint32_t x = uint32_t(ground(c.x)), z = uint32_t(ground(c.z));
    if (c.fatal) {
      EXPECT_EQ(fatal_text([&] { f_06008008(c.car, x, z); }),
                "0x060080a8: point outside every listed ground polygon (trapa #9)");
      EXPECT_EQ(m.read32(c.car + CarRecord::kSpeedCopy), 0x06008190u);
      continue;
    }
    EXPECT_EQ(f_06008008(c.car, x, z), c.expected == 0 ? 0 : polygon_at(c.expected - 1));
    EXPECT_EQ(m.read32(c.car + CarRecord::kSpeedCopy), 0x1234u);
  }
}

TEST_F(GroundSearchTest, CellWalkTakesTheCellWordItIsGiven) {
  cell_course().write();
  const uint32_t cell = ground_cell_word(uint32_t(ground(5)), uint32_t(ground(7)));
  ASSERT_NE(cell, 0u);
  EXPECT_EQ(f_060080a8(kSecondCar, uint32_t(ground(5)), uint32_t(ground(7)), cell), polygon_at(1));
  // The same point against the list of another cell, and against an empty cell word.
  const uint32_t far = ground_cell_word(uint32_t(ground(5)), uint32_t(ground(100)));
  EXPECT_EQ(f_060080a8(kSecondCar, uint32_t(ground(5)), uint32_t(ground(7)), far), 0u);
}

TEST_F(GroundSearchTest, PlaneHeightOfASlopedQuadAndItsClamps) {
  MiniCourse c;
  c.add_sloped({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}, 2.0, 0.25, -0.5);
  c.write();
  const uint32_t polygon = polygon_at(0);
  const int64_t nx = int32_t(m.read32(polygon + 36)), ny = int32_t(m.read32(polygon + 40));
  const int64_t nz = int32_t(m.read32(polygon + 44)), d = int32_t(m.read32(polygon + 48));
  struct Case {
    double x, z;
  };
  for (const Case& p : {Case{4, 4}, Case{-3, 11}, Case{15.5, 0.25}}) {
    SCOPED_TRACE(p.x);
    const int64_t x = ground(p.x), z = ground(p.z);
    const int64_t by_hand = (d * (int64_t(1) << 22) - nx * x - nz * z) / ny;
    EXPECT_EQ(int32_t(f_0600802c(uint32_t(x), uint32_t(z), polygon, kOut)), by_hand);
    EXPECT_EQ(m.read32(kOut), uint32_t(nx));
    EXPECT_EQ(m.read32(kOut + 4), uint32_t(ny));
    EXPECT_EQ(m.read32(kOut + 8), uint32_t(nz));
    // About 16 (2 + 0.25 x - 0.5 z) ground units.
    EXPECT_NEAR(int32_t(f_0600802c(uint32_t(x), uint32_t(z), polygon, kOut)) / 65536.0,
                16 * (2 + 0.25 * p.x - 0.5 * p.z), 0.01);
  }
  // ny = 0 saturates by the numerator's sign.
  m.write32(polygon + 40, 0);
  m.write32(polygon + 36, 0);
  m.write32(polygon + 44, 0);
  m.write32(polygon + 48, 5);
  EXPECT_EQ(f_0600802c(0, 0, polygon, kOut), 0x7FFFFFFFu);
  m.write32(polygon + 48, uint32_t(-5));
  EXPECT_EQ(f_0600802c(0, 0, polygon, kOut), 0x80000000u);
  // A quotient beyond 32 bits is clamped.
  m.write32(polygon + 40, 1);
  m.write32(polygon + 48, 0x40000000);
  EXPECT_EQ(f_0600802c(0, 0, polygon, kOut), 0x7FFFFFFFu);
}

TEST_F(GroundSearchTest, WallDepthOfAPointInsideAWall) {
  MiniCourse c;
  c.add_wall({{{8, 0}, {8, 32}, {10, 32}, {10, 0}}});
  c.write();
  const uint32_t wall = polygon_at(0);
  for (double depth : {0.0, 1.0, 1.75}) {
    SCOPED_TRACE(depth);
    const uint32_t got = f_06008060(uint32_t(ground(8 + depth)), uint32_t(ground(13)), wall, kOut);
    EXPECT_NEAR(int32_t(got) / 65536.0, 16 * depth, 0.01);  // ground units
  }
  EXPECT_EQ(int32_t(m.read32(kOut)), -0x1000000);  // out of the wall toward the road
  EXPECT_EQ(m.read32(kOut + 4), 0u);
  // A point on the other side of the face gives the same magnitude.
  EXPECT_NEAR(int32_t(f_06008060(uint32_t(ground(7)), uint32_t(ground(13)), wall, kOut)) / 65536.0, 16, 0.01);
}

TEST_F(GroundSearchTest, CpuCarGroundFillsTheContact) {
  MiniCourse c;
  c.add_road({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}, 1.5, 6);
  c.add_wall({{{16, 0}, {16, 16}, {18, 16}, {18, 0}}});
  c.write();
  m.write32(kPoint, uint32_t(fx(4)));
  m.write32(kPoint + 4, uint32_t(fx(0.5)));
  m.write32(kPoint + 8, uint32_t(fx(4)));
  f_060083b4(cpu_car(0), kPoint, kOut);
  EXPECT_EQ(m.read16(kOut + WheelContact::kKind), 6u);
  EXPECT_EQ(int32_t(m.read32(kOut + WheelContact::kDepth)), fx(16 * 1.0));  // ground 1.0 above
  EXPECT_EQ(m.read32(kOut + 4), 0x1000000u);

  m.write32(kPoint, uint32_t(fx(16.5)));
  f_060083b4(cpu_car(0), kPoint, kOut);
  EXPECT_EQ(m.read16(kOut + WheelContact::kKind), 0u);
  EXPECT_NEAR(int32_t(m.read32(kOut + WheelContact::kDepth)) / 65536.0, 8, 0.01);
  EXPECT_EQ(int32_t(m.read32(kOut)), -0x1000000);

  m.write32(kPoint, uint32_t(fx(40)));
  EXPECT_EQ(fatal_text([&] { f_060083b4(cpu_car(0), kPoint, kOut); }),
            "0x060083b4: no ground polygon under the point");
}

TEST_F(GroundSearchTest, ObjectGroundNativeAndRegistered) {
  MiniCourse c;
  c.add_road({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}, 1.5, 6);
  c.add_wall({{{16, 0}, {16, 16}, {18, 16}, {18, 0}}});
  c.write();
  const auto place = [&](double x, double y, double z) {
    m.write32(kObject + 24, uint32_t(fx(x)));
    m.write32(kObject + 28, uint32_t(fx(y)));
    m.write32(kObject + 32, uint32_t(fx(z)));
  };
  // The cell of (8, 100): column 32, row 28 (from high z).
  place(8, 0, 100);
  EXPECT_EQ(f_060083ec(kObject), (ObjectGround{0, 4 * (28 * 64 + 32), 0}));
  place(8, 0, 24);
  EXPECT_EQ(f_060083ec(kObject), ObjectGround{});
  place(17, 0, 4);
  EXPECT_EQ(f_060083ec(kObject), (ObjectGround{0, polygon_at(1), polygon_at(1)}));
  place(4, 4, 4);
  EXPECT_EQ(f_060083ec(kObject), (ObjectGround{6, uint32_t(fx(4 - 1.5)), polygon_at(0)}));
  place(-4, 0, -1500);  // off the grid: an empty cell, never a read past the grid
  EXPECT_EQ(f_060083ec(kObject).polygon, 0u);

  // Through the registry the result is 0 and nothing is written.
  register_port_handlers(m);
  place(4, 4, 4);
  const std::vector<uint8_t> before = CarImage::car_bytes();
  EXPECT_EQ(call_guest(0x060083ec, kObject), 0u);
  EXPECT_EQ(CarImage::car_bytes(), before);
}

}  // namespace
}  // namespace kelvarn::game
