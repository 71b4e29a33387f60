// The separately registered parts of a player car's step: speed cap, angle wrap, drag,
// integration, wall yaw correction, damping, angular rates, collision push, and the small vector
// routines they use.
#include <gtest/gtest.h>

#include <cmath>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06007000.h"

namespace kelvarn::game {
namespace {

using test::GameData;

constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kRecord = GameData::kCarHandling;  // handling block 0, record 0

// The tests call one routine at a time on a single car record. The handling pointer has to be set
// after the base set-up because the drag routine takes its factors from the record it points to.
class CarStepPartsTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    m.write32(kCar + CarRecord::kHandling, kRecord);
  }
  void put(uint32_t at, int32_t v) { m.write32(kCar + at, uint32_t(v)); }
  int32_t get(uint32_t at) { return int32_t(m.read32(kCar + at)); }
  void velocity(int32_t x, int32_t y, int32_t z) {
    put(CarRecord::kVx, x), put(CarRecord::kVy, y), put(CarRecord::kVz, z);
  }
  // Selects the first or second half-field at 60 Hz. It leaves one_field on, so a test that goes
  // back to 30 Hz must clear it itself.
  void half(bool second) {
    m.one_field = true;
    m.sub = second;
  }
};

TEST_F(CarStepPartsTest, SpeedCapKeepsTheDirection) {
  velocity(2 * 151703, 0, 0);
  f_06006dac(kCar);
  EXPECT_EQ(get(CarRecord::kVx), 151703);
  // A 3-4-5 velocity of twice the cap must come out halved on both axes, so vx goes from -182043
  // to about -91021. The tolerance of 2 allows for fixed-point rounding.
  velocity(-2 * 151703 * 3 / 5, 0, 2 * 151703 * 4 / 5);
  f_06006dac(kCar);
  EXPECT_NEAR(get(CarRecord::kVx), -151703 * 3 / 5, 2);
  EXPECT_NEAR(get(CarRecord::kVz), 151703 * 4 / 5, 2);
  velocity(151703, 0, 0);
  f_06006dac(kCar);
  EXPECT_EQ(get(CarRecord::kVx), 151703);
}

TEST_F(CarStepPartsTest, AnglesWrapPastAHalfTurn) {
  // Angles are 16.16 radians: half a turn is 205887 and a full turn 411775, so 205888 becomes
  // 205888 - 411775 = -205887. Both ends of the range stay as they are.
  const int32_t cases[][2] = {{205887, 205887}, {205888, -205887}, {-205888, 205887}, {-205887, -205887}};
  for (const auto& c : cases) {
    put(CarRecord::kYaw, c[0]);
    put(CarRecord::kRoll, c[0]);
    f_06006df4(kCar);
    EXPECT_EQ(get(CarRecord::kYaw), c[1]) << c[0];
    EXPECT_EQ(get(CarRecord::kRoll), c[1]) << c[0];
  }
}

TEST_F(CarStepPartsTest, WallDragIsStrongerAt60HzAndFixedOnCourse3) {
  const int32_t v = 0x40000, depth = 0x8000;
  // The drag grows with the wall depth: 0x8000 is one half, so half of handling word 12 comes off
  // the base factor 0xFEF9.
  const int32_t f = int32_t(int64_t(depth) * GameData::handling_word(0, 0, 12) >> 16);
  put(CarRecord::kWallDepth, depth);
  velocity(v, v, v);
  f_06006e24(kCar);
  const int32_t thirty = get(CarRecord::kVx);
  EXPECT_EQ(thirty, int32_t(int64_t(v) * (0xFEF9 - f) >> 16));
  EXPECT_EQ(get(CarRecord::kVy), thirty);
  velocity(v, v, v);
  half(false), f_06006e24(kCar);
  half(true), f_06006e24(kCar);
  EXPECT_LT(get(CarRecord::kVx), thirty);
  m.one_field = false;
  // Course 3 uses 0xF000 in place of the handling word and the base 0xFD71. Here 0xFD71 - 0x7800 =
  // 0x8571, which takes 0x40000 to 0x215C4.
  m.write16(kCourseNumber, 3);
  velocity(v, v, v);
  f_06006e24(kCar);
  EXPECT_EQ(get(CarRecord::kVz), int32_t(int64_t(v) * (0xFD71 - (depth * int64_t(0xF000) >> 16)) >> 16));
}

TEST_F(CarStepPartsTest, GroundDragOnVxVzAndTheStoppedCarsBrake) {
  // A speed of exactly one makes the result equal to the factor applied. One contact bit is enough
  // for ground drag, and vy must stay out of it.
  velocity(0x10000, 0x10000, -0x10000);
  m.write8(kCar + CarRecord::kContact, 1);
  f_06006e24(kCar);
  const int32_t drag = GameData::handling_word(0, 0, 11);
  EXPECT_EQ(get(CarRecord::kVx), drag);
  EXPECT_EQ(get(CarRecord::kVy), 0x10000);
  EXPECT_EQ(get(CarRecord::kVz), -drag);
  // With contact cleared the ground drag drops out, leaving the stopped car's factor 0xF700 alone.
  m.write8(kCar + CarRecord::kContact, 0);
  m.write16(kCar + CarRecord::kMoving, 2);
  velocity(0x10000, 0x10000, 0x10000);
  f_06006e24(kCar);
  EXPECT_EQ(get(CarRecord::kVx), 0xF700);
  EXPECT_EQ(get(CarRecord::kVy), 0x10000);
  // At 60 Hz two half-fields decay as one step does.
  velocity(0x10000, 0, 0x10000);
  half(false), f_06006e24(kCar);
  half(true), f_06006e24(kCar);
  EXPECT_NEAR(get(CarRecord::kVz), 0xF700, 2);
}

TEST_F(CarStepPartsTest, IntegrationAddsForcesGravityAndRates) {
  put(CarRecord::kForceScale, 0x10000);
  put(CarRecord::kForce, 1000 << 4);
  put(CarRecord::kForce + 8, -(1000 << 4));
  put(CarRecord::kYawRate, 0x100);
  f_06006ee4(kCar);
  // The tolerance accepts 0 to 2 here and -2 to 0 for vz, as the force adds less than one unit.
  EXPECT_NEAR(get(CarRecord::kVx), 1, 1);
  EXPECT_NEAR(get(CarRecord::kVz), -1, 1);
  EXPECT_EQ(get(CarRecord::kVy), int32_t((int64_t(GameData::kGravityValue) * 0x10000) >> 32) >> 4);
  // One step adds a sixteenth of the rate to the angle: 0x100 >> 4 = 0x10.
  EXPECT_EQ(get(CarRecord::kYaw), 0x10);
}

TEST_F(CarStepPartsTest, RatesFromTorquesAreHeldWithinLimits) {
  put(CarRecord::kTorque, 2292 << 16);
  put(CarRecord::kTorque + 8, -(1200 << 16));
  // The yaw rate starts 3 below its limit of 0x33333 (3.2), so the torque would carry it past and
  // the result must be the limit itself.
  put(CarRecord::kYawRate, 0x33330);
  put(CarRecord::kTorque + 4, 2292 << 16);
  f_06007020(kCar);
  EXPECT_NEAR(get(CarRecord::kPitchRate), 0x10000, 2);
  EXPECT_EQ(get(CarRecord::kYawRate), 0x33333);
  EXPECT_NEAR(get(CarRecord::kRollRate), -0x10000, 2);
}

TEST_F(CarStepPartsTest, DampingAndWallYawCorrection) {
  put(CarRecord::kPitch, 0x8000);
  put(CarRecord::kRoll, -0x8000);
  put(CarRecord::kRollRate, 0x100);  // rolling back: no roll damping
  f_06006fa4(kCar);
  // The damping goes with the square of the angle: 0x8000 * 0x6B85 >> 16 = 0x35C2, times 0x8000
  // again gives 0x1AE1, leaving 0x651F. With all four contact bits set, below, none is applied.
  EXPECT_EQ(get(CarRecord::kPitch), 0x8000 - ((0x8000 * ((0x8000 * 0x6B85) >> 16)) >> 16));
  EXPECT_EQ(get(CarRecord::kRoll), -0x8000);
  m.write8(kCar + CarRecord::kContact, 15);
  put(CarRecord::kPitch, 0x8000);
  f_06006fa4(kCar);
  EXPECT_EQ(get(CarRecord::kPitch), 0x8000);
  // Heading along +x on a course running along +z: the rate turns the car.
  put(CarRecord::kCourseDirZ, 0x10000);
  put(CarRecord::kBodyHeading, 0x10000);
  put(CarRecord::kYawRate, 0);
  put(CarRecord::kWallDepth, 1);
  f_06006f60(kCar);
  // The shift rounds the negative product down to -0x30414, so the expected rate is +0x30414.
  EXPECT_EQ(get(CarRecord::kYawRate), -int32_t((int64_t(-(0x10000 << 4)) * 0x30413EB6) >> 32));
  put(CarRecord::kSpeed, 0x17B5);
  // The rate is not cleared between the calls, so a second call that added to it would fail the
  // check.
  f_06006f60(kCar);
  EXPECT_EQ(get(CarRecord::kYawRate), -int32_t((int64_t(-(0x10000 << 4)) * 0x30413EB6) >> 32));
}

TEST_F(CarStepPartsTest, CollisionPushMovesTheCarAboveItsThreshold) {
  // A push at or below the threshold moves nothing and stays in the record, while an applied one
  // is cleared so that it cannot act twice.
  put(CarRecord::kPush, 0xB00);
  f_06007954(kCar);
  EXPECT_EQ(get(CarRecord::kX), 0);
  EXPECT_EQ(get(CarRecord::kPush), 0xB00);
  put(CarRecord::kPush, 0x10000);
  put(CarRecord::kPush + 4, 0x20000);
  f_06007954(kCar);
  // A push of 1.0 along x gives 0.6 to the velocity and 0.4 to the position; 2.0 along y lifts the
  // car by 0.1.
  EXPECT_EQ(get(CarRecord::kVx), 0x999A);
  EXPECT_EQ(get(CarRecord::kX), 0x6666);
  EXPECT_EQ(get(CarRecord::kY), 0x199A);
  EXPECT_EQ(get(CarRecord::kPush), 0);
  EXPECT_EQ(get(CarRecord::kPush + 4), 0);
}

TEST_F(CarStepPartsTest, VectorRoutines) {
  constexpr uint32_t a = 0x06090000, b = 0x06090010, out = 0x06090020;
  const int32_t av[] = {3 << 16, 0, 4 << 16}, bv[] = {0, 1 << 16, 0};
  for (uint32_t i = 0; i < 3; ++i) m.write32(a + 4 * i, uint32_t(av[i])), m.write32(b + 4 * i, uint32_t(bv[i]));
  EXPECT_EQ(f_06007bac(a), 5u << 16);
  f_06007b0c(a, b, out);
  // The cross product of (3, 0, 4) and (0, 1, 0) is (-4, 0, 3), stored with 8 fraction bits
  // instead of 16.
  EXPECT_EQ(int32_t(m.read32(out)), -(4 << 8));
  EXPECT_EQ(int32_t(m.read32(out + 8)), 3 << 8);
  // The second vector's length along the first: 25 / 5 = 5. A first vector without length has no
  // direction to divide by.
  EXPECT_EQ(f_06007b6c(a, a), 5u << 16);
  EXPECT_EQ(f_06007b6c(out + 12, a), 4u << 16);  // no length: b's z
  f_06007c3c(a, b, out);  // rows 16 bytes apart: a's row 0 against b
  // The cross product left -0x400 here, so a zero shows that the routine wrote its result.
  EXPECT_EQ(m.read32(out), 0u);
}

}  // namespace
}  // namespace kelvarn::game
