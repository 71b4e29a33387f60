// The CPU cars' route following and motion routines, checked by their effect on a car record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/car_bench_fixture.h"
#include "game/car_record.h"
#include "game/geometry_records.h"
#include "game/guest_vector.h"
#include "game/port/page_0600a000.h"
#include "game/port/page_0600b000.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_06017000.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = cpu_car(0);

class CpuCarMotionTest : public CarBenchTest {
 protected:
  void put(uint32_t field, int32_t value) { m.write32(kCar + field, uint32_t(value)); }
  int32_t get(uint32_t field) { return int32_t(m.read32(kCar + field)); }
  // Runs a car routine on the car; the port stack pointer is the same after it.
  void run_on_car(void (*routine)(uint32_t)) {
    const uint32_t stack = m.port_stack_pointer;
    routine(kCar);
    EXPECT_EQ(m.port_stack_pointer, stack);
  }
  // The same for a routine of the car and a matrix.
  void run_on_car(void (*routine)(uint32_t, uint32_t), uint32_t matrix) {
    const uint32_t stack = m.port_stack_pointer;
    routine(kCar, matrix);
    EXPECT_EQ(m.port_stack_pointer, stack);
  }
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
      {2285, 50000, 0},  // a drift of at most 2285 is none
      {-2285, 50000, 0},
      {3000, 48545, 0},                       // too slow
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
    for (uint32_t k = 0; k < 303; ++k)
      put_point(k, {int32_t(k) * dx << 16, int32_t(k) * 0x8000, int32_t(k) * dz << 16});
  }
  void put_point(uint32_t k, Vec3 p) { write_vec3(kRoute + 16 * k, p); }
  // Follows the route from point `index` with the car at (x, z) (16.16).
  void follow(uint16_t index, int32_t x, int32_t z) {
    m.write16(kCar + CpuCarRecord::kRoutePoint, index);
    put(CarRecord::kX, x);
    put(CarRecord::kZ, z);
    run_on_car(f_0600a3f0, kFrame);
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
    const FramePair target =
        f_0600c08c(m.read32(kCar + CpuCarRecord::kTargetX), 0, m.read32(kCar + CpuCarRecord::kTargetZ), kFrame);
    EXPECT_NEAR(target.across, 0x30000, 0x20) << step.x << ", " << step.z;
    EXPECT_NEAR(target.along, 0, 0x20) << step.x << ", " << step.z;
    const Vec3 d = read_vec3(kCar + CpuCarRecord::kRouteDirection);
    EXPECT_EQ(d, (Vec3{step.x << 16, 0, step.z << 16}));
  }
}

class HeadingAndTurnTest : public CpuCarMotionTest {
 protected:
  // A car on the ground at the origin, yaw 0, target ahead at z = 20, chosen speed 100.
  void SetUp() override {
    CpuCarMotionTest::SetUp();
    put(CpuCarRecord::kCompression, 0x8000);
    put(CpuCarRecord::kTargetZ, test::fx(20));
    put(CpuCarRecord::kChosenSpeed, test::fx(100));
    put(CpuCarRecord::kApproachBelow, 0x2000);
    put(CpuCarRecord::kApproachAbove, 0x6000);
  }
  static constexpr int32_t kChosen = int32_t((int64_t(100) * 65536 * 606) >> 16);
  void run() { run_on_car(f_0600aeb4); }
};

TEST_F(HeadingAndTurnTest, SpeedApproachesTheChosenOne) {
  struct Case {
    int32_t speed, vz, rate;
  };
  // The rate below the chosen speed while slower, above it otherwise.
  const Case cases[] = {{0, 0x10000, 0x2000}, {kChosen + 5, kChosen + 0x40000, 0x6000}, {kChosen, kChosen, 0x6000}};
  for (const Case& c : cases) {
    put(CpuCarRecord::kSpeed, c.speed);
    put(CarRecord::kVx, 0);
    put(CarRecord::kVz, c.vz);
    run();
    const int32_t expected = kChosen - int32_t((int64_t(c.rate) * (kChosen - c.vz)) >> 16);
    EXPECT_EQ(get(CpuCarRecord::kSpeed), expected) << c.vz;
    EXPECT_EQ(read_vec3(kCar + CpuCarRecord::kHeading), (Vec3{0, 0, 0x10000}));
    EXPECT_NEAR(get(CarRecord::kVz), expected, 1);
    EXPECT_EQ(get(CarRecord::kVx), 0);
  }
}

TEST_F(HeadingAndTurnTest, SpeedAt60HzLandsByTwoFieldsWhereOneStepWould) {
  // Slower than the chosen speed on both halves, so both take the same rate.
  put(CarRecord::kVz, 0x8000);
  run();
  const int32_t whole = get(CpuCarRecord::kSpeed);
  put(CarRecord::kVz, 0x8000);
  put(CpuCarRecord::kSpeed, 0);
  m.one_field = true;
  for (uint8_t half : {0, 1}) {
    m.sub = half;
    run();
  }
  EXPECT_NEAR(get(CpuCarRecord::kSpeed), whole, 2);
}

TEST_F(HeadingAndTurnTest, VelocityTurnsTowardTheHeadingAndSnapsFromAQuarterTurn) {
  // A velocity at 90 degrees or more to the heading takes the heading's direction at once.
  for (const Vec3 v : {Vec3{0x40000, 0, 0}, Vec3{-0x40000, 0, -0x10000}, Vec3{0, 0, -0x40000}}) {
    put(CarRecord::kVx, v.x);
    put(CarRecord::kVz, v.z);
    run();
    EXPECT_EQ(get(CarRecord::kVx), 0) << v.x << ", " << v.z;
    EXPECT_NEAR(get(CarRecord::kVz), get(CpuCarRecord::kSpeed), 1);
  }
  // A small angle turns part of the way.
  put(CarRecord::kVx, 0x40000);
  put(CarRecord::kVz, 0x40000);
  run();
  const int32_t vx = get(CarRecord::kVx), vz = get(CarRecord::kVz);
  EXPECT_GT(vx, 0);
  EXPECT_LT(vx, vz);
}

TEST_F(HeadingAndTurnTest, CarInTheAirIsLeftAlone) {
  put(CpuCarRecord::kCompression, 0);
  put(CarRecord::kVx, 0x40000);
  put(CpuCarRecord::kSpeed, 0x1234);
  run();
  EXPECT_EQ(get(CarRecord::kVx), 0x40000);
  EXPECT_EQ(get(CpuCarRecord::kSpeed), 0x1234);
  EXPECT_EQ(read_vec3(kCar + CpuCarRecord::kHeading), (Vec3{}));
}

// The kinematic mover on a flat road of height 1.5 beside a wall at x = 16.
class KinematicMoverTest : public CpuCarMotionTest {
 protected:
  void SetUp() override {
    CpuCarMotionTest::SetUp();
    test::MiniCourse c;
    c.add_road({{{0, 0}, {16, 0}, {16, 16}, {0, 16}}}, 1.5, 6);
    c.add_wall({{{16, 0}, {16, 16}, {18, 16}, {18, 0}}});
    c.write();
    put(CarRecord::kHandling, int32_t(kPlayer1Handling));
    m.write32(kPlayer1Handling + HandlingRecord::kGroundDrag, 0xF000);
    m.write32(kPlayer1Handling + HandlingRecord::kWallDrag, 0x1000);
    put(CpuCarRecord::kRouteHeight, test::fx(1));
    write_vec3(kCar + CpuCarRecord::kRouteDirection, {0, 0, 0x10000});
  }
  void run() { run_on_car(f_0600a5f4); }
};

TEST_F(KinematicMoverTest, StandsTheCarOnTheGroundItMovesOnto) {
  write_vec3(kCar + CarRecord::kX, {test::fx(4), test::fx(0.5), test::fx(4)});
  write_vec3(kCar + CarRecord::kVx, {0, 0x8000, 0x10000});
  m.write16(kCar + CpuCarRecord::kStateChanged, 1);
  run();
  // On the ground at 1.5, lifted 0.3 along the normal.
  EXPECT_EQ(read_vec3(kCar + CarRecord::kX), (Vec3{test::fx(4), test::fx(1.5) + 0x4CCC, test::fx(5)}));
  EXPECT_EQ(m.read16(kCar + CpuCarRecord::kWheelKinds), 0x6666);
  for (uint32_t wheel = 0; wheel < 4; ++wheel) {
    EXPECT_EQ(get(CpuCarRecord::kCompression + 4 * wheel), 0x19999);
    EXPECT_EQ(get(CpuCarRecord::kWheelHeight + 4 * wheel), test::fx(1.5));
  }
  // Flat ground facing +z: level, yaw 0, taken at once on the step of a state change.
  EXPECT_EQ(read_vec3(kCar + CarRecord::kPitch), (Vec3{}));
  // The velocity keeps the ground's share.
  EXPECT_EQ(read_vec3(kCar + CarRecord::kVx), (Vec3{0, 0x7800, 0xF000}));
}

TEST_F(KinematicMoverTest, OrientationEasesTowardTheGroundsWithoutAChange) {
  write_vec3(kCar + CarRecord::kX, {test::fx(4), test::fx(1.5), test::fx(4)});
  write_vec3(kCar + CarRecord::kVx, {0, 0, 0x10000});
  write_vec3(kCar + CarRecord::kPitch, {0x10000, 0x8000, 0x4000});
  run();
  const Vec3 angles = read_vec3(kCar + CarRecord::kPitch);
  EXPECT_EQ(angles.x, int32_t((int64_t(0x10000) * 0xF333) >> 16));
  EXPECT_EQ(angles.y, int32_t((int64_t(0x8000) * 0xE666) >> 16));
  EXPECT_EQ(angles.z, int32_t((int64_t(0x8000) * 0xE666) >> 32));
}

TEST_F(KinematicMoverTest, WallPushesTheCarOffAndSlowsIt) {
  // Half a unit into the wall: 8 ground units deep; its normal points to -x.
  write_vec3(kCar + CarRecord::kX, {test::fx(15.5), test::fx(1.5), test::fx(4)});
  write_vec3(kCar + CarRecord::kVx, {0x10000, 0, 0x10000});
  run();
  EXPECT_LT(get(CarRecord::kPush), 0);
  EXPECT_EQ(get(CarRecord::kPush + 8), 0);
  const int32_t share = 0xFF3B - int32_t((int64_t(test::fx(8)) * 0x1000) >> 16);
  const int32_t keep = int32_t((int64_t(0xF000) * share) >> 16);
  EXPECT_EQ(get(CarRecord::kVz), int32_t((int64_t(0x10000) * keep) >> 16));
  // Placed at the route's height, the wall's normal stood up by its cross product with the route.
  EXPECT_GT(get(CarRecord::kY), test::fx(1));
  EXPECT_EQ(get(CarRecord::kX), test::fx(16.5) + int32_t((int64_t(-0x1000000) * 0x4CCCC0) >> 32));
}

// The light step on the mover's road, with gravity losing 0x4000 a step.
class LightStepTest : public KinematicMoverTest {
 protected:
  void SetUp() override {
    KinematicMoverTest::SetUp();
    m.write32(0x060AA100, 0x40000000);
    m.write32(kPlayer1Handling + HandlingRecord::kFrontSpring, 0x10000);
    m.write32(kPlayer1Handling + HandlingRecord::kRearSpring, 0x10000);
    put(CarRecord::kMass, 0x10000);
  }
  void step() { run_on_car(f_0600a7f4); }
};

TEST_F(LightStepTest, AboveTheGroundOnlyGravityActs) {
  write_vec3(kCar + CarRecord::kX, {test::fx(4), test::fx(3), test::fx(4)});
  write_vec3(kCar + CarRecord::kVx, {0, 0x1000, 0});
  put(CpuCarRecord::kCompression, 0x1234);
  step();
  for (uint32_t wheel = 0; wheel < 4; ++wheel) EXPECT_EQ(get(CpuCarRecord::kCompression + 4 * wheel), 0);
  EXPECT_EQ(get(CarRecord::kY), test::fx(3) + 0x1000 - 0x4000);
  EXPECT_EQ(get(CarRecord::kVy), int32_t((int64_t(0x1000 - 0x4000) * 0xF000) >> 16));
  EXPECT_EQ(get(CarRecord::kX), test::fx(4));
  EXPECT_EQ(get(CarRecord::kVx), 0);
}

TEST_F(LightStepTest, GroundBelowBearsTheCarUp) {
  write_vec3(kCar + CarRecord::kX, {test::fx(4), test::fx(1.5), test::fx(4)});
  step();
  // The sample point 0.4 below the centre is 6.4 ground units under the road: fully compressed.
  for (uint32_t wheel = 0; wheel < 4; ++wheel) EXPECT_EQ(get(CpuCarRecord::kCompression + 4 * wheel), 0x33333);
  EXPECT_GT(get(CarRecord::kVy), 0);
}

TEST_F(LightStepTest, WallPushesTheCarAlongItsNormal) {
  write_vec3(kCar + CarRecord::kX, {test::fx(15.5), test::fx(1.5), test::fx(4)});
  write_vec3(kCar + CarRecord::kVx, {0x10000, 0, 0});
  step();
  EXPECT_LT(get(CarRecord::kPush), 0);
  EXPECT_EQ(get(CarRecord::kPush + 8), 0);
  EXPECT_EQ(get(CpuCarRecord::kCompression), 0x19999);
  // The pushed velocity is the velocity before the move.
  EXPECT_EQ(get(CpuCarRecord::kPushedVelocity), 0x10000);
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

// The speed choice on a route of 16.0 segments along +z that turns a quarter to +x after point 50,
// with the world as the route frame; the neighbours far ahead at x = 5.
class SpeedChoiceTest : public CpuCarMotionTest {
 protected:
  static constexpr uint32_t kRoute = 0x00220000, kFrame = 0x06080100, kNeighbour = cpu_car(1);
  static constexpr int32_t kTarget = 100 << 16, kRange = 2 << 16;
  void SetUp() override {
    CpuCarMotionTest::SetUp();
    for (int32_t k = 0; k < 303; ++k)
      write_vec3(kRoute + 16 * uint32_t(k), k <= 50 ? Vec3{0, 0, 16 * k << 16} : Vec3{16 * (k - 50) << 16, 0, 800 << 16});
    put(CpuCarRecord::kRouteBase, int32_t(kRoute));
    put(CpuCarRecord::kLapTargetSpeed, kTarget);
    put(CpuCarRecord::kLateralRange, kRange);
    put(CpuCarRecord::kCompression, 0x8000);
    put(CpuCarRecord::kCarAhead, int32_t(kNeighbour));
    put(CpuCarRecord::kCarBehind, int32_t(kNeighbour));
    write_vec3(kNeighbour + CarRecord::kX, {5 << 16, 0, 5000 << 16});
    m.write16(0x060AA02C, 1);
    f_06017d24(kFrame);
  }
  // The car on the route at point `index`, half a segment on, moving along it.
  void choose_at(uint16_t index) {
    m.write16(kCar + CpuCarRecord::kRoutePoint, index);
    write_vec3(kCar + CarRecord::kX, {0, 0, (16 * index + 8) << 16});
    write_vec3(kCar + CarRecord::kVx, {0, 0, 0x10000});
    run_on_car(f_0600ab60, kFrame);
  }
  uint16_t braking() { return m.read16(kCar + CpuCarRecord::kBraking); }
};

TEST_F(SpeedChoiceTest, BrakingForABendLowersTheSpeedUntilTheBendIsPassed) {
  struct Step {
    uint16_t index;
    uint16_t braking;
    int32_t corner, chosen;
  };
  // On the straight no braking; two segments before the turn the curvature is 0x8000: braking
  // starts at the lap target, then the corner speed (200 >> 2 = 50 at this curvature) holds; back
  // on the straight braking ends with the corner speed, and the lap target returns.
  const Step steps[] = {{10, 0, 0, kTarget},       {49, 1, kTarget, kTarget}, {49, 1, 50 << 16, 50 << 16},
                        {10, 0, 50 << 16, 50 << 16}, {10, 0, 50 << 16, kTarget}};
  for (const Step& s : steps) {
    choose_at(s.index);
    EXPECT_EQ(braking(), s.braking) << s.index;
    EXPECT_EQ(get(CpuCarRecord::kCornerSpeed), s.corner) << s.index;
    EXPECT_EQ(get(CpuCarRecord::kChosenSpeed), s.chosen) << s.index;
  }
}

TEST_F(SpeedChoiceTest, TheCornerSpeedOnlyFallsAndNeverBelowTheLowest) {
  m.write32(0x0600D200, 80 << 16);
  choose_at(49);
  choose_at(49);
  EXPECT_EQ(get(CpuCarRecord::kCornerSpeed), 80 << 16);
  EXPECT_EQ(get(CpuCarRecord::kChosenSpeed), 80 << 16);
  // A corner speed already below it is kept.
  put(CpuCarRecord::kCornerSpeed, 60 << 16);
  choose_at(49);
  EXPECT_EQ(get(CpuCarRecord::kCornerSpeed), 60 << 16);
  EXPECT_EQ(get(CpuCarRecord::kChosenSpeed), 60 << 16);
  // Without a lap target braking never starts.
  SetUp();
  put(CpuCarRecord::kLapTargetSpeed, 0);
  choose_at(49);
  EXPECT_EQ(braking(), 0);
}

TEST_F(SpeedChoiceTest, LateralOffsetOnTheGroundAndInTheAir) {
  // Farther from the car behind than 5.5, the offset moves to the side away from the car ahead
  // (at +x: toward -range) by the rate 0xFF7C.
  const int32_t o = 0x4000, n = -kRange;
  put(CpuCarRecord::kLateralOffset, o);
  choose_at(10);
  const int32_t step = (n - int32_t((int64_t(n - o) * 0xFF7C) >> 16)) >> 1;
  EXPECT_EQ(get(CpuCarRecord::kLateralOffset), step);
  // At 60 Hz two half-fields land about where the step does.
  put(CpuCarRecord::kLateralOffset, o);
  m.one_field = true;
  for (uint8_t half : {0, 1}) {
    m.sub = half;
    choose_at(10);
  }
  EXPECT_NEAR(get(CpuCarRecord::kLateralOffset), step, 8);
  m.one_field = false;
  // With the guest word 0x060AA02C at 0 it stays put; the chosen speed is still set.
  m.write16(0x060AA02C, 0);
  put(CpuCarRecord::kLateralOffset, o);
  put(CpuCarRecord::kChosenSpeed, 0);
  choose_at(10);
  EXPECT_EQ(get(CpuCarRecord::kLateralOffset), o);
  EXPECT_EQ(get(CpuCarRecord::kChosenSpeed), kTarget);
  // In the air the offset is the car's own place across the route, clamped; the chosen speed stays.
  put(CpuCarRecord::kCompression, 0);
  for (const int32_t x : {5 << 16, -1 << 16, -7 << 16}) {
    put(CpuCarRecord::kChosenSpeed, 0x1234);
    m.write16(kCar + CpuCarRecord::kRoutePoint, 10);
    write_vec3(kCar + CarRecord::kX, {x, 0, 168 << 16});
    f_0600ab60(kCar, kFrame);
    EXPECT_EQ(get(CpuCarRecord::kLateralOffset), std::clamp(x, -kRange, kRange)) << x;
    EXPECT_EQ(get(CpuCarRecord::kChosenSpeed), 0x1234);
  }
}

}  // namespace
}  // namespace kelvarn::game
