// The CPU cars' route following and motion routines, checked by their effect on a car record.
#include <gtest/gtest.h>

#include <cmath>

#include "game/car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_0600a000.h"
#include "game/port/page_0600b000.h"
#include "game/guest_vector.h"
#include "game/port/page_0600c000.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = cpu_car(0);

class CpuCarMotionTest : public CarBenchTest {
 protected:
  void put(uint32_t field, int32_t value) { m.write32(kCar + field, uint32_t(value)); }
  int32_t get(uint32_t field) { return int32_t(m.read32(kCar + field)); }
};

TEST_F(CpuCarMotionTest, ForwardSpeedIsTheVelocityAlongTheHeading) {
  // Straight ahead along z: the forward speed is vz exactly, and it is added to the distance.
  put(CarRecord::kVz, 0x30000);
  put(CarRecord::kVx, 0x12345);
  put(CpuCarRecord::kDistanceRun, 0x100000);
  const uint32_t stack = m.port_stack_pointer;
  f_0600a374(kCar);
  EXPECT_EQ(m.port_stack_pointer, stack);
  EXPECT_EQ(get(CpuCarRecord::kForwardSpeed), 0x30000);
  EXPECT_EQ(get(CpuCarRecord::kDistanceRun), 0x130000);

  // A quarter turn heads along -x: a velocity of -2 along x is a forward speed of about 2, and a
  // sideways velocity adds nothing.
  put(CarRecord::kYaw, kCarQuarterTurn);
  put(CarRecord::kVx, -0x20000);
  put(CarRecord::kVz, 0x50000);
  f_0600a374(kCar);
  EXPECT_NEAR(get(CpuCarRecord::kForwardSpeed), 0x20000, 0x80);
}

TEST_F(CpuCarMotionTest, DistanceRunSplitsOverTwoFieldsAt60Hz) {
  put(CarRecord::kVz, 0x30001);
  m.one_field = true;
  m.sub = 0;
  f_0600a374(kCar);
  EXPECT_EQ(get(CpuCarRecord::kDistanceRun), 0x18000);
  m.sub = 1;
  f_0600a374(kCar);
  EXPECT_EQ(get(CpuCarRecord::kDistanceRun), 0x30001);
  EXPECT_EQ(get(CpuCarRecord::kForwardSpeed), 0x30001);
}

TEST_F(CpuCarMotionTest, YawDampingOnlyForAFastDriftingCar) {
  struct Case {
    int32_t drift, speed, damping;
  };
  const Case cases[] = {
      {3000, 50000, -2400},  // (-(0xCCCC x 3000)) >> 16 rounds toward minus infinity
      {-3000, 50000, 2399},
      {2286, 48546, -1829},
      {2285, 50000, 0},   // a drift of at most 2285 is none
      {-2285, 50000, 0},
      {3000, 48545, 0},   // too slow
      {0x7FFFFFFF, 0x7FFFFFFF, -1717960704},  // the 64-bit product does not wrap
  };
  for (const Case& c : cases) {
    put(CpuCarRecord::kYawDamping, 0x1234);
    put(CpuCarRecord::kDrift, c.drift);
    put(CpuCarRecord::kSpeed, c.speed);
    f_0600a374(kCar);
    EXPECT_EQ(get(CpuCarRecord::kYawDamping), c.damping) << c.drift << " at " << c.speed;
  }
}

// A route of 303 points along a line: point k at k (dx, 0, dz) from the origin, at height k / 2.
class RouteFollowingTest : public CpuCarMotionTest {
 protected:
  static constexpr uint32_t kRoute = 0x00220000, kFrame = 0x06080100;
  void SetUp() override {
    CpuCarMotionTest::SetUp();
    m.write32(kPlayerCar1 + CarRecord::kRoute, kRoute);
    lay_route(0, 4);
  }
  void lay_route(int32_t dx, int32_t dz) {
    for (uint32_t k = 0; k < 303; ++k) put_point(k, {int32_t(k) * dx << 16, int32_t(k) * 0x8000, int32_t(k) * dz << 16});
  }
  void put_point(uint32_t k, Vec3 p) { write_vec3(kRoute + 16 * k, p); }
  // Follows the route from point `index` with the car at (x, z) (16.16).
  void follow(uint16_t index, int32_t x, int32_t z) {
    m.write16(kCar + CpuCarRecord::kRoutePoint, index);
    put(CarRecord::kX, x);
    put(CarRecord::kZ, z);
    const uint32_t stack = m.port_stack_pointer;
    f_0600a3f0(kCar, kFrame);
    EXPECT_EQ(m.port_stack_pointer, stack);
  }
  uint16_t index() { return m.read16(kCar + CpuCarRecord::kRoutePoint); }
};

TEST_F(RouteFollowingTest, IndexMovesByWholeSegmentsPassedAndWrapsAt300) {
  struct Case {
    const char* name;
    uint16_t from;
    double z;  // car units; point k is at 4 k
    uint16_t index;
    int32_t height;
  };
  const Case cases[] = {
      {"within the segment", 10, 41, 10, 5 * 0x10000 + 0x2000},
      {"at its end", 10, 44, 10, 11 * 0x8000},
      {"behind its start", 10, 38, 10, 10 * 0x8000},
      {"three and a half on", 10, 54, 13, 13 * 0x8000 + 0x4000},
      {"400 segments past", 10, 40 + 1600 + 2, 110, 110 * 0x8000 + 0x4000},
      {"past point 299", 299, 4 * 299 + 6, 0, 0x4000},
  };
  for (const Case& c : cases) {
    follow(c.from, 0x8000, test::fx(c.z));
    EXPECT_EQ(index(), c.index) << c.name;
    EXPECT_EQ(get(CpuCarRecord::kRouteHeight), c.height) << c.name;
  }
}

TEST_F(RouteFollowingTest, SegmentOfNoLengthIsPassedAtOnce) {
  put_point(11, {0, 0x70000, 10 << 18});
  follow(10, 0, test::fx(100));
  EXPECT_EQ(index(), 11);
  // q is 0 on the next segment: the height is point 11's own.
  EXPECT_EQ(get(CpuCarRecord::kRouteHeight), 0x70000);
}

TEST_F(RouteFollowingTest, SplinePointDirectionAndTargetOnAStraightRoute) {
  // A quarter of the way along segment 10 the spline point is one segment ahead, at z = 45,
  // heading along the segment.
  follow(10, 0x8000, test::fx(41));
  EXPECT_EQ(get(CpuCarRecord::kTargetX), 0);
  EXPECT_EQ(get(CpuCarRecord::kTargetZ), test::fx(45));
  EXPECT_EQ(read_vec3(kCar + CpuCarRecord::kRouteDirection), (Vec3{0, 0, 0x40000}));
  // The route frame takes the spline point to its origin and the car to its side.
  const FramePair car = f_0600c08c(0x8000, 0, uint32_t(test::fx(41)), kFrame);
  EXPECT_NEAR(std::abs(car.across), 0x8000, 4);
  EXPECT_NEAR(car.along, -test::fx(4), 4);
}

TEST_F(RouteFollowingTest, TargetLiesBesideTheRouteByTheLateralOffset) {
  for (const Vec3 step : {Vec3{0, 0, 4}, Vec3{3, 0, 4}, Vec3{-4, 0, -3}}) {
    lay_route(step.x, step.z);
    put(CpuCarRecord::kLateralOffset, 0x30000);
    follow(20, 20 * step.x << 16, 20 * step.z << 16);
    // In the route frame the target is the lateral offset across, on the spline point.
    const FramePair target = f_0600c08c(m.read32(kCar + CpuCarRecord::kTargetX), 0,
                                        m.read32(kCar + CpuCarRecord::kTargetZ), kFrame);
    EXPECT_NEAR(target.across, 0x30000, 0x20) << step.x << ", " << step.z;
    EXPECT_NEAR(target.along, 0, 0x20) << step.x << ", " << step.z;
    const Vec3 d = read_vec3(kCar + CpuCarRecord::kRouteDirection);
    EXPECT_EQ(d, (Vec3{step.x << 16, 0, step.z << 16}));
  }
}

struct Orientation {
  int32_t pitch, yaw, roll;
};

class GroundOrientationTest : public CpuCarMotionTest {
 protected:
  static constexpr uint32_t kNormal = 0x06080000, kHeading = 0x06080010, kOut = 0x06080020;
  // The orientation on ground of the normal (nx, ny, nz) in floats, facing the heading.
  Orientation stand(double nx, double ny, double nz, Vec3 heading) {
    write_vec3(kNormal, {int32_t(nx * 0x1000000), int32_t(ny * 0x1000000), int32_t(nz * 0x1000000)});
    write_vec3(kHeading, heading);
    const uint32_t stack = m.port_stack_pointer;
    f_0600adcc(kNormal, kHeading, kOut);
    EXPECT_EQ(m.port_stack_pointer, stack);
    const Vec3 out = read_vec3(kOut);
    return {out.x, out.y, out.z};
  }
};

TEST_F(GroundOrientationTest, FlatGroundGivesTheHeadingsYawOnly) {
  struct Case {
    Vec3 heading;
    int32_t yaw;
  };
  // A car of yaw t heads along (-sin t, 0, cos t); the heading's length and its climb do not count.
  const Case cases[] = {
      {{0, 0, 0x10000}, 0},
      {{0, 0x8000, 0x50000}, 0},
      {{-0x30000, 0, 0}, kCarQuarterTurn},
      {{0x20000, 0, 0}, -kCarQuarterTurn},
      {{-0x10000, 0, -0x10000}, 3 * kCarQuarterTurn / 2},
  };
  for (const Case& c : cases) {
    const Orientation o = stand(0, 1, 0, c.heading);
    EXPECT_NEAR(o.yaw, c.yaw, 40) << c.heading.x << ", " << c.heading.z;
    EXPECT_NEAR(o.pitch, 0, 40);
    EXPECT_NEAR(o.roll, 0, 40);
  }
}

TEST_F(GroundOrientationTest, SlopesGivePitchAlongAndRollAcross) {
  const double a = 0.3;
  const int32_t angle = int32_t(a * 65536);
  // A slope along the heading is pitch, its opposite the opposite pitch.
  const Orientation up = stand(0, std::cos(a), -std::sin(a), {0, 0, 0x10000});
  const Orientation down = stand(0, std::cos(a), std::sin(a), {0, 0, 0x10000});
  EXPECT_NEAR(std::abs(up.pitch), angle, 80);
  EXPECT_NEAR(down.pitch, -up.pitch, 80);
  EXPECT_NEAR(up.yaw, 0, 80);
  EXPECT_NEAR(up.roll, 0, 80);
  // A slope across it is roll.
  const Orientation left = stand(std::sin(a), std::cos(a), 0, {0, 0, 0x10000});
  const Orientation right = stand(-std::sin(a), std::cos(a), 0, {0, 0, 0x10000});
  EXPECT_NEAR(std::abs(left.roll), angle, 80);
  EXPECT_NEAR(right.roll, -left.roll, 80);
  EXPECT_NEAR(left.pitch, 0, 80);
  EXPECT_NEAR(left.yaw, 0, 80);
}

}  // namespace
}  // namespace kelvarn::game
