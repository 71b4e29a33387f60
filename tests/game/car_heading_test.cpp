// The heading routines of the wheel code: matrix column, angle between vectors, course heading
// and quadrant, facing sector, the cameras' B-spline, the body slip angle and the wheel torques.
#include <gtest/gtest.h>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_06007000.h"
#include "game/port/page_0601b000.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kA = 0x06090000, kB = 0x06090010, kOut = 0x06090020, kPoints = 0x06090040;
// A right angle in 16.16 radians: pi / 2 x 65536 = 102943.7, rounded up.
constexpr int32_t kQuarter = 102944;

class CarHeadingTest : public CarBenchTest {
 protected:
  void vec(uint32_t at, int32_t x, int32_t y, int32_t z) {
    m.write32(at, uint32_t(x)), m.write32(at + 4, uint32_t(y)), m.write32(at + 8, uint32_t(z));
  }
  int32_t get(uint32_t at) { return int32_t(m.read32(at)); }
};

TEST_F(CarHeadingTest, ThirdColumnWithTranslation) {
  // Word i holds i in 16.16, three rows of four, so row r has 4r + 2 in its third column and 4r +
  // 3 as translation: 2 + 3 = 5, 6 + 7 = 13, 10 + 11 = 21.
  for (uint32_t i = 0; i < 12; ++i) m.write32(kPoints + 4 * i, i << 16);
  f_060075f0(kPoints, kOut);
  EXPECT_EQ(get(kOut), 5 << 16);
  EXPECT_EQ(get(kOut + 4), 13 << 16);
  EXPECT_EQ(get(kOut + 8), 21 << 16);
}

TEST_F(CarHeadingTest, AngleBetweenVectorsIsSignedByTheirTurn) {
  vec(kA, 0x10000, 0, 0);
  vec(kB, 0x10000, 0, 0);
  // Parallel unit vectors have sine 0 and cosine 1.0, passed in that order; the perpendicular pair
  // below swaps the two values.
  EXPECT_EQ(int32_t(f_06007c7c(kA, kB)), kQuarter - int32_t(f_0601b794(0, 0x10000)));
  vec(kB, 0, 0, 0x10000);
  const int32_t across = int32_t(f_06007c7c(kA, kB));
  vec(kB, 0, 0, -0x10000);
  EXPECT_EQ(int32_t(f_06007c7c(kA, kB)), -across);
  EXPECT_EQ(across, kQuarter - int32_t(f_0601b794(0x10000, 0)));
}

TEST_F(CarHeadingTest, CourseHeadingUsesTheBodyHeading) {
  m.write32(kCar + CarRecord::kCourseDirZ, 0x10000);
  vec(kCar + CarRecord::kBodyHeading, 0x10000, 0, 0);
  vec(kCar + CarRecord::kVx, 0, 0, 0x10000);  // the velocity plays no part
  f_06007cf8(kCar);
  // The course direction again as a full vector. It goes first because the angle's sign depends on
  // the turn from the first vector to the second.
  vec(kA, 0, 0, 0x10000);
  const int32_t angle = int32_t(f_06007c7c(kA, kCar + CarRecord::kBodyHeading));
  EXPECT_EQ(get(kCar + CarRecord::kCourseAngle), angle);
  // The factor is 2^32 / (2 pi), so the high word is the angle in 65536ths of a turn. Taking off
  // 0x6000 centres the quadrants on the axes: 0 gives -0x6000 >> 14 = -2, quadrant 2, and 0x4000
  // gives -1, quadrant 3.
  const int32_t turns = int32_t((int64_t(angle) * 0x28BE60DB) >> 32);
  EXPECT_EQ(m.read8(kCar + CarRecord::kCourseQuadrant), uint32_t((turns - 0x6000) >> 14) & 3);
}

TEST_F(CarHeadingTest, FacingSectorTurnsWithTheCameraAngles) {
  m.write32(kCar + CarRecord::kCourseDirX, 0x10000);
  const int32_t course = int32_t(f_0601b7c0(0x10000, 0));
  f_06007d2c(kCar);
  // Sectors of 0x1000 count down as the angle grows, and adding 4095 rounds up: angle 0 gives
  // sector 4, angle 1 already gives 3.
  EXPECT_EQ(m.read8(kCar + CarRecord::kFacingSector), uint32_t(4 - ((course + 4095) >> 12)) & 15);
  m.write16(kPoints + 22, 0x1000);
  // The sum 0x11000 keeps its low 16 bits, 0x1000; with the angle above that makes 0x2000, two
  // sectors.
  m.write16(kPoints + 28, 0xF000 + 0x2000);  // -0x1000 + 0x2000 as 16-bit angles
  f_06007d2e(kCar, kPoints);
  EXPECT_EQ(m.read8(kCar + CarRecord::kFacingSector), uint32_t(4 - ((course + 0x2000 + 4095) >> 12)) & 15);
}

TEST_F(CarHeadingTest, BSplineWeightsAddUpToOne) {
  for (uint32_t j = 0; j < 4; ++j) {
    m.write32(kPoints + 4 * j, 0x10000);              // row 0: constant 1.0
    m.write32(kPoints + 16 + 4 * j, (6 * j) << 16);   // row 1: a line
    m.write32(kPoints + 32 + 4 * j, j == 0 ? 6 << 16 : 0);
  }
  for (const uint32_t t : {0u, 0x8000u, 0x10000u}) {
    f_06007ddc(t, kPoints, kOut);
    EXPECT_NEAR(get(kOut), 0x10000, 4) << t;
    // Wider tolerance than for the constant row, because a rounding error in a weight is
    // multiplied by points as large as 18.
    EXPECT_NEAR(get(kOut + 4), int32_t(6 * (0x10000 + t)), 32) << t;  // the line's point at 1 + t
  }
  // Run again at 0, since the loop ended at t = 1.0, where the first point's weight has fallen to
  // 0.
  f_06007ddc(0, kPoints, kOut);
  EXPECT_NEAR(get(kOut + 8), 0x10000, 4);  // the first point's weight at 0 is 1/6
}


TEST_F(CarHeadingTest, SlipAngleOfASidewaysCarAndItsRate) {
  m.write32(kCar + CarRecord::kVx, 0x10000);
  f_0600755c(kCar);
  EXPECT_EQ(get(kCar + CarRecord::kBodyHeading + 8), 0x10000);
  const int32_t angle = get(kCar + CarRecord::kSlipAngle);
  EXPECT_GT(angle, 0x18000);
  EXPECT_LE(angle, 0x19220);
  EXPECT_EQ(get(kCar + CarRecord::kSlipAngleRate), angle);
  // With the old angle back at 0 the change is the whole angle again, so the doubling shows by
  // itself.
  m.write32(kCar + CarRecord::kSlipAngle, 0);
  m.one_field = true;  // at 60 Hz the rate is per 30 Hz step
  f_0600755c(kCar);
  EXPECT_EQ(get(kCar + CarRecord::kSlipAngleRate), 2 * angle);
  m.write32(kCar + CarRecord::kVx, 0x50);  // too slow to have a slip angle
  f_0600755c(kCar);
  EXPECT_EQ(get(kCar + CarRecord::kSlipAngle), 0);
  // The rate is cleared too, not taken as the drop from the previous angle to 0.
  EXPECT_EQ(get(kCar + CarRecord::kSlipAngleRate), 0);
}

TEST_F(CarHeadingTest, WheelForcesMakeTorquesAndTheirSum) {
  const int32_t f = 0x10000;
  for (uint32_t i = 0; i < 4; ++i) m.write32(kCar + CarRecord::kWheelForces + 12 * i + 4, uint32_t(f));
  f_0600716c(kCar);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(get(kCar + CarRecord::kTorque + 4 * k), 0) << k;  // balanced
  EXPECT_EQ(get(kCar + CarRecord::kForce + 4), 4 * f);
  m.write32(kCar + CarRecord::kWheelForces + 28, 0);  // rear left unloaded
  m.write32(kCar + CarRecord::kWheelForces + 40, 0);  // rear right unloaded
  f_0600716c(kCar);
  // Just the front pair still pushes, 2.0 in all; 0x159999A / 2^24 is 1.35, so the torque is 2.7,
  // or 176947 in 16.16. Both results are rebuilt on each call, not added to the previous ones.
  EXPECT_EQ(get(kCar + CarRecord::kTorque), int32_t((int64_t(2 * f) * 0x159999A) >> 24));
  EXPECT_EQ(get(kCar + CarRecord::kForce + 4), 2 * f);
}

}  // namespace
}  // namespace kelvarn::game
