// Handling records of the players and the tyre forces of a player car.
#include <gtest/gtest.h>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"

namespace kelvarn::game {
namespace {

using test::GameData;

// Checks how f_06009124 turns a car's record into a force and a torque, along with the choice of
// handling records by f_06009938 and the vector rotation of f_06009718. The fixture fills the
// handling records first and then readies both cars, so a test changes just the fields it is about
// and calls run(). Results are read from the scratch vectors and from the car record, which the
// routine also writes, so state carries over from one run to the next within a test.
constexpr uint32_t kForce = 0x06090000, kTorque = 0x06090010;
constexpr uint32_t kSoundCases = 0x06008BDC;

class TyreForcesTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    const int16_t cases[] = {8, 50, 112};
    for (uint32_t i = 0; i < 3; ++i) m.write16(kSoundCases + 2 * i, uint16_t(cases[i]));
    m.write8(kGameMode + 1, 10);  // both players' records
    f_06009938();
    for (const uint32_t car : {kPlayerCar1, kSecondCar}) {
      f_060090fc(car);
      // Written after the set-up calls so that these values hold when a test starts. The equal
      // compressions load the four wheels alike, which the braking test needs for its zero yaw.
      put(car, CarRecord::kForceScale, 0x10000000);
      put(car, CarRecord::kRpm, 800 << 16);
      for (uint32_t i = 0; i < 4; ++i) put(car, CarRecord::kCompression + 4 * i, 0x10000);
      put(car, CarRecord::kGroundSpeed, 0x10000);
      put(car, CarRecord::kGroundSpeed + 4, 0x10000);
    }
  }
  void put(uint32_t car, uint32_t at, int32_t v) { m.write32(car + at, uint32_t(v)); }
  int32_t get(uint32_t at) { return int32_t(m.read32(at)); }
  // Zeroes x, y and z of both vectors (offsets 0, 4 and 8), so a test sees this call's result and
  // not the previous one's.
  void run(uint32_t car = kPlayerCar1) {
    for (uint32_t i = 0; i < 12; i += 4) m.write32(kForce + i, 0), m.write32(kTorque + i, 0);
    f_06009124(car, kForce, kTorque);
  }
};

TEST_F(TyreForcesTest, NoLoadGivesNoForceAndNoLoadShift) {
  for (uint32_t i = 0; i < 4; ++i) put(kPlayerCar1, CarRecord::kCompression + 4 * i, 0);
  // A stale load shift and slip at both axles show that the zeroes come from the missing load: the
  // shift is overwritten, not left alone.
  put(kPlayerCar1, CarRecord::kLoadShift, 0x1234);
  put(kPlayerCar1, CarRecord::kSideSlip, 0x8000);
  put(kPlayerCar1, CarRecord::kSideSlip + 4, 0x8000);
  run();
  EXPECT_EQ(get(kPlayerCar1 + CarRecord::kLoadShift), 0);
  for (uint32_t i = 0; i < 12; i += 4) {
    EXPECT_EQ(get(kForce + i), 0) << i;
    EXPECT_EQ(get(kTorque + i), 0) << i;
  }
}

TEST_F(TyreForcesTest, FrontSideSlipHasADeadZoneAndTheRearNone) {
  put(kPlayerCar1, CarRecord::kSideSlip, 654);
  run();
  EXPECT_EQ(get(kPlayerCar1 + CarRecord::kSideSlip), 0);
  EXPECT_EQ(get(kForce), 0);
  // The slip is set anew because the run stored the reduced value back. Outside the dead zone 655
  // is taken off the magnitude: -4096 becomes -3441.
  put(kPlayerCar1, CarRecord::kSideSlip, -0x1000);
  run();
  EXPECT_EQ(get(kPlayerCar1 + CarRecord::kSideSlip), -0x1000 + 655);
  EXPECT_GT(get(kForce), 0);  // a slip to -x pushes to +x
  put(kPlayerCar1, CarRecord::kSideSlip, 0);
  put(kPlayerCar1, CarRecord::kSideSlip + 4, 654);
  run();
  EXPECT_EQ(get(kPlayerCar1 + CarRecord::kSideSlip + 4), 654);
  EXPECT_LT(get(kForce), 0);
  EXPECT_LT(get(kTorque + 4), 0);  // the rear force turns the car
  EXPECT_GT(get(kTorque + 8), 0);
}

TEST_F(TyreForcesTest, BrakingPutsTheWholeLongitudinalForceAtTheRear) {
  put(kPlayerCar1, CarRecord::kWheelAngle, 0x8000);  // 0.5 rad of steering
  // With the wheels turned, a longitudinal force at the front would have an x part, so a zero x
  // shows that the rear carries all of it.
  put(kPlayerCar1, CarRecord::kVz, 0x8000);
  m.write16(kPlayerCar1 + CarRecord::kMoving, 2);
  run();
  EXPECT_EQ(get(kForce), 0);
  EXPECT_LT(get(kForce + 8), 0);
  // Kept now because the next run clears the torque.
  const int32_t braking_yaw = get(kTorque + 4);
  m.write16(kPlayerCar1 + CarRecord::kMoving, 1);
  put(kPlayerCar1, CarRecord::kBrake, 0);
  put(kPlayerCar1, CarRecord::kThrottle, 0x10000);
  run();
  EXPECT_NE(get(kForce), 0);  // the front drive turns with the wheels
  EXPECT_GT(get(kForce + 8), 0);
  EXPECT_EQ(braking_yaw, 0);  // equal loads: no bias term
}

TEST_F(TyreForcesTest, SurfaceClassPicksTheRecordsAndOtherCarsUseTheHigherSet) {
  struct Case {
    uint16_t bits;
    uint32_t surface;
  };
  // The class is the number of the highest set bit: 0x406 has bits 1, 2 and 10 and gives 10, while
  // 0x800 (bit 11) falls back to 0. The record is the class modulo 4, so class 10 uses record 2.
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 1}, Case{0x406, 10}, Case{0x800, 0}, Case{0x0C, 3}}) {
    for (const uint32_t car : {kPlayerCar1, kSecondCar}) {
      m.write16(car + CarRecord::kSurfaceBits, c.bits);
      run(car);
      EXPECT_EQ(m.read16(car + CarRecord::kSurfaceClass), c.surface) << c.bits;
      const uint32_t record = kPlayer1Handling + HandlingRecord::kSize * (c.surface % 4);
      EXPECT_EQ(m.read32(car + CarRecord::kHandling), record + (car == kPlayerCar1 ? 0 : 208)) << c.bits;
    }
  }
}

TEST_F(TyreForcesTest, SetUpWithASavedSetupTakesTheChoiceTables) {
  // Player 2: steering 3, grip 2, front 1, rear 4, saved setup; player 1 the hidden variant.
  const uint8_t choices[] = {3, 2, 1, 4};
  for (uint32_t i = 0; i < 4; ++i) m.write8(0x060AA817 + 5 + i, choices[i]);
  m.write8(0x060AA811 + 5, 1);
  m.write8(0x060AA80A, 2);
  EXPECT_EQ(f_06009938(), 208u);
  EXPECT_EQ(get(kSecondCar + CarRecord::kAnalogueSteering), GameData::choice_word(0, 3, 4));
  EXPECT_EQ(get(kSecondCar + CarRecord::kSteeringRates + 12), GameData::choice_word(0, 3, 3));
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t r = kPlayer2Handling + HandlingRecord::kSize * k;
    EXPECT_EQ(get(r + HandlingRecord::kFrontGrip), GameData::choice_word(1, 2, k));
    EXPECT_EQ(get(r + HandlingRecord::kRearGrip), GameData::choice_word(1, 2, k));
    EXPECT_EQ(get(r + HandlingRecord::kFrontSpring), GameData::choice_word(2, 1, k));
    EXPECT_EQ(get(r + HandlingRecord::kRearSpring), GameData::choice_word(2, 4, k));
    EXPECT_EQ(get(r + HandlingRecord::kFrontDamper), GameData::choice_word(3, 1, k));
    EXPECT_EQ(get(r + HandlingRecord::kRearDamper), GameData::choice_word(3, 4, k));
    EXPECT_EQ(get(r + HandlingRecord::kYawDampingBySlip), GameData::choice_word(4, 9, 0));
    // The first three records share column 1; the fourth takes column 2.
    EXPECT_EQ(get(r + HandlingRecord::kYawDampingByRate), GameData::choice_word(4, 9, k < 3 ? 1 : 2));
    EXPECT_EQ(get(r + HandlingRecord::kFrontDriveShare), GameData::choice_word(4, 9, 3));
    // Ground drag comes from the handling table even with a saved setup: variant 0 for player 2,
    // variant 1 for player 1.
    EXPECT_EQ(get(r + HandlingRecord::kGroundDrag), GameData::handling_word(0, k, 11));
    EXPECT_EQ(get(kPlayer1Handling + HandlingRecord::kSize * k + HandlingRecord::kGroundDrag),
              GameData::handling_word(1, k, 11));
  }
  // One player: player 2's records are left alone.
  m.write8(kGameMode + 1, 0);
  // With the saved setup switched off as well, the old choice's spring can remain only if the
  // records were not rewritten from other values.
  m.write8(0x060AA811 + 5, 0);
  f_06009938();
  EXPECT_EQ(get(kPlayer2Handling + HandlingRecord::kFrontSpring), GameData::choice_word(2, 1, 0));
}

TEST_F(TyreForcesTest, VectorRotationKeepsFourTimesTheTableEntries) {
  m.write32(kForce, 0x10000);
  m.write32(kForce + 4, 0x1234);
  m.write32(kForce + 8, 0);
  f_06009718(kForce, 0x1921F);  // a quarter turn
  // One step is 2π/4096 rad, about 101 in 16.16, so being a step off stays within 128 near zero.
  // Near one the same step changes almost nothing, hence the tolerance of 8.
  EXPECT_NEAR(get(kForce), 0, 128);  // the table holds 4096 steps a turn
  EXPECT_NEAR(get(kForce + 8), 0x10000, 8);
  EXPECT_EQ(get(kForce + 4), 0x1234);
  // The routine leaves the sine here and the cosine in the long before it.
  EXPECT_NEAR(get(0x06009758), 0x10000, 8);
  EXPECT_NEAR(get(0x06009754), 0, 128);
}

}  // namespace
}  // namespace kelvarn::game
