// Trajectories of the whole car step on the straight course.
#include <gtest/gtest.h>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::GameData;
using test::MiniCourse;

constexpr uint32_t kCar = kPlayerCar1;
constexpr int32_t kForceScale = 0x1000000;

class CarStepTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    MiniCourse::straight().write();
    const int16_t cases[] = {8, 50, 112};
    for (uint32_t i = 0; i < 3; ++i) m.write16(0x06008BDC + 2 * i, uint16_t(cases[i]));
    m.write32(0x060AA174, 0x03BAEDFE);
    m.write32(0x060AA16C, uint32_t(900 << 16));
    f_06009938();
    f_060090fc(kCar);
    put(CarRecord::kForceScale, kForceScale);
    put(CarRecord::kMass, 1000 << 16);
    put(CarRecord::kPitchInertia, 1000 << 16);
    put(CarRecord::kRpm, 800 << 16);
    m.write16(kCar + CarRecord::kMoving, 1);
  }
  void put(uint32_t at, int32_t v) { m.write32(kCar + at, uint32_t(v)); }
  int32_t get(uint32_t at) { return int32_t(m.read32(kCar + at)); }
};

TEST_F(CarStepTest, ABallisticCarFollowsGravityAndAirDragExactly) {
  const int32_t z0 = fx(-100), y0 = fx(40), vz = 0x1000;
  put(CarRecord::kY, y0);
  put(CarRecord::kZ, z0);
  put(CarRecord::kVz, vz);
  const int32_t fall = int32_t((int64_t(GameData::kGravityValue) * kForceScale) >> 36) - 124;
  int32_t vy = 0, y = y0;
  for (int n = 1; n <= 100; ++n) {
    f_06006c4c(kCar);
    vy += fall;
    y += vy;
    ASSERT_EQ(m.read8(kCar + CarRecord::kContact), 0u) << n;
    ASSERT_EQ(get(CarRecord::kVy), vy) << n;
    ASSERT_EQ(get(CarRecord::kY), y) << n;
    ASSERT_EQ(get(CarRecord::kZ), z0 + n * vz) << n;
    ASSERT_EQ(get(CarRecord::kX), 0) << n;
  }
}

TEST_F(CarStepTest, At60HzTwoFieldsLandWhereOne30HzStepDoes) {
  put(CarRecord::kY, fx(40));
  put(CarRecord::kVz, 0x1000);
  for (int n = 0; n < 20; ++n) f_06006c4c(kCar);
  const int32_t vy30 = get(CarRecord::kVy), z30 = get(CarRecord::kZ);
  SetUp();
  put(CarRecord::kY, fx(40));
  put(CarRecord::kVz, 0x1000);
  m.one_field = true;
  for (int n = 0; n < 40; ++n) {
    m.sub = n % 2 == 1;
    f_06006c4c(kCar);
  }
  EXPECT_EQ(get(CarRecord::kVy), vy30);
  EXPECT_EQ(get(CarRecord::kZ), z30);
}

TEST_F(CarStepTest, BeforeTheStartTheCarOnlyMovesVertically) {
  m.write16(kCar + CarRecord::kMoving, 0);
  put(CarRecord::kY, fx(0.5));
  put(CarRecord::kVx, 0x800);
  for (int n = 0; n < 60; ++n) {
    f_06006c4c(kCar);
    ASSERT_EQ(get(CarRecord::kX), 0) << n;
    ASSERT_EQ(get(CarRecord::kZ), 0) << n;
  }
  EXPECT_NE(get(CarRecord::kY), fx(0.5));
}

TEST_F(CarStepTest, AFinishedCarDrivesWithItsWheelsStraight) {
  m.write8(kCar + CarRecord::kRaceState, 8);
  m.write16(kCar + CarRecord::kPad, 0x0080);  // steering held
  put(CarRecord::kSteeringLag, 0x4000);
  put(CarRecord::kY, fx(40));
  f_06006c4c(kCar);
  EXPECT_EQ(get(CarRecord::kWheelAngle), 0);
  m.write8(kCar + CarRecord::kRaceState, 6);
  f_06006c4c(kCar);
  EXPECT_NE(get(CarRecord::kWheelAngle), 0);
}

}  // namespace
}  // namespace kelvarn::game
