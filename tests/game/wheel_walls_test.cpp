// The wheels of the predicted pose over the ground and the walls of the straight course, the
// wall push, the wall re-test and the wheel positions of a pose.
#include <gmock/gmock.h>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_06007000.h"
#include "game/port/page_06008000.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::MiniCourse;

// Drives three ported routines on a car record in guest memory and reads back what they leave
// there. SetUp lays down the straight course and the car's constants; predict() then plants a yaw
// and runs f_06007718, which fills the wheel contacts, the wall mask and the push. The re-test
// f_06007080 can also start from a mask and wheel positions planted by hand, and f_0600760c works
// from a pose.
constexpr uint32_t kCar = kPlayerCar1;

uint32_t contact(uint32_t car, uint32_t i) { return car + CarRecord::kWheelContacts + WheelContact::kSize * i; }

class WheelWallsTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    MiniCourse::straight().write();
    put(CarRecord::kMass, 0x10000);
    put(CarRecord::kPitchInertia, 1000 << 16);  // keeps the push factor within 32 bits
  }
  void put(uint32_t at, int32_t v, uint32_t car = kCar) { m.write32(car + at, uint32_t(v)); }
  int32_t get(uint32_t at) { return int32_t(m.read32(kCar + at)); }
  int32_t depth(uint32_t i) { return int32_t(m.read32(contact(kCar, i) + WheelContact::kDepth)); }
  void predict(double x, double y, double z, double yaw = 0, uint32_t car = kCar) {
    put(CarRecord::kPredictedAngles + 4, fx(yaw), car);
    f_06007718(car, uint32_t(fx(x)), uint32_t(fx(y)), uint32_t(fx(z)));
  }
};

TEST_F(WheelWallsTest, WheelsOverTheRoadGetTheirHeightAboveIt) {
  predict(0, 0.5, 0);
  EXPECT_EQ(m.read8(kCar + CarRecord::kWallWheels), 0u);
  EXPECT_EQ(get(CarRecord::kWallDepth), 0);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.read16(contact(kCar, i) + WheelContact::kKind), 1u) << i;
    // Depths are held at 16 times scale and are negative above the road: a body at 0.5 leaves the
    // wheels at 0.2, so -3.2.
    EXPECT_NEAR(depth(i), fx(-0.2 * 16), 16) << i;  // wheels 0.3 below the body
    EXPECT_EQ(int32_t(m.read32(contact(kCar, i) + 4)), 0x1000000) << i;
  }
  // Wheels take 12 bytes each, so this is wheel 1's x, also 16 times up: 0.75 becomes 12.
  EXPECT_NEAR(get(CarRecord::kPredictedWheels + 12), fx(0.75 * 16), 16);
}

TEST_F(WheelWallsTest, WallWheelsArePushedAndKeepTheLargestDepthSoFar) {
  put(CarRecord::kX, fx(7.7));
  predict(7.7, 0.5, 0, -0.1);  // the front right wheel reaches deeper than the rear right
  EXPECT_EQ(m.read8(kCar + CarRecord::kWallWheels), 0b1010u);
  const uint32_t wheel3 = kCar + CarRecord::kPredictedWheels + 36;
  // Wheel 3's depth on its own, worked out again from its x and z; the run itself stores the
  // larger depth carried over from wheel 1.
  const int32_t own3 = int32_t(f_06008060(m.read32(wheel3), m.read32(wheel3 + 8), f_06008008(kCar, m.read32(wheel3), m.read32(wheel3 + 8)), 0x06090000));
  EXPECT_GT(depth(1), own3);
  EXPECT_EQ(depth(3), depth(1));
  EXPECT_EQ(get(CarRecord::kWallDepth), depth(1));
  EXPECT_LT(get(CarRecord::kWheelForces + 12), 0);  // pushed back across the road
  EXPECT_LT(get(CarRecord::kVx), 0);
  // The push moves the predicted position by the same amount as the velocity, which started at
  // zero.
  EXPECT_EQ(get(CarRecord::kPredictedPosition), fx(7.7) + get(CarRecord::kVx));
  EXPECT_NE(get(CarRecord::kYawRate), 0);
}

// At z 300 there is no ground, so the run already stops at wheel 0. The re-test stops when wheel
// 2, at x 9, is still over kind 0.
TEST_F(WheelWallsTest, NoGroundPolygonAndAStillWallWheelStopTheRun) {
  EXPECT_EQ(fatal_text([&] { predict(0, 0.5, 300, 0, kSecondCar); }), "0x06007718: wheel 0 over no ground polygon");
  m.write8(kCar + CarRecord::kWallWheels, 0b0100);
  put(CarRecord::kPredictedWheels + 24, fx(9));
  EXPECT_EQ(fatal_text([&] { f_06007080(kCar); }), "0x06007080: wheel over a ground polygon of kind 0 (trapa #9)");
  EXPECT_EQ(m.read32(kCar + CarRecord::kSpeedCopy), 0x060070ECu);
}

TEST_F(WheelWallsTest, RetestRenewsTheGroundAndTurnsPositionsIntoDisplacements) {
  m.write8(kCar + CarRecord::kWallWheels, 0b0001);
  m.write16(contact(kCar, 0) + WheelContact::kKind, 0);
  put(CarRecord::kPredictedWheels, fx(1));
  put(CarRecord::kPredictedWheels + 4, fx(0.25));
  put(CarRecord::kWheelPositions, fx(0.5));
  f_06007080(kCar);
  EXPECT_EQ(m.read16(contact(kCar, 0) + WheelContact::kKind), 1u);
  EXPECT_EQ(depth(0), -fx(0.25 * 16));
  // A displacement is the predicted position less the stored one: 1 - 0.5 for x here, and 0.25 - 0
  // for y on the next line.
  EXPECT_EQ(get(CarRecord::kWheelPositions), fx(0.5));
  EXPECT_EQ(get(CarRecord::kWheelPositions + 4), fx(0.25));
}

TEST_F(WheelWallsTest, WheelPositionsOfAPose) {
  const uint32_t angles = 0x06090000, position = 0x06090010, out = 0x06090020;
  for (uint32_t i = 0; i < 12; i += 4) m.write32(angles + i, 0);
  m.write32(position, uint32_t(fx(2))), m.write32(position + 4, uint32_t(fx(1))), m.write32(position + 8, uint32_t(fx(3)));
  f_0600760c(kCar, out, angles, position);
  EXPECT_NEAR(int32_t(m.read32(out)), fx(2 - 0.75), 4);
  EXPECT_NEAR(int32_t(m.read32(out + 4)), fx(1 - 0.3), 4);
  // Byte 44 is 3 * 12 + 8, the z of wheel 3, a rear wheel.
  EXPECT_NEAR(int32_t(m.read32(out + 44)), fx(3 - 1.25), 4);
}

}  // namespace
}  // namespace kelvarn::game
