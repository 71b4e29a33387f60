// The engine and gearbox of a player car: set-up, gear choice, torque look-up, engine speed,
// drive and brake forces, the clutch term and the engine sound machine.
#include <gmock/gmock.h>

#include <vector>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_06008000.h"

namespace kelvarn::game {
namespace {

using test::GameData;

constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kSlip = kCar + CarRecord::kDriveSlip;
constexpr int32_t kRpm1 = 0x10000;  // 1 rpm
constexpr int32_t kForceScale = 0x10000000;  // 5 x force scale stays within 32 bits
constexpr uint32_t kSoundCases = 0x06008BDC;

class EngineTest : public CarBenchTest {
 protected:
  // The set-up routine runs before the puts because it writes the car's engine fields itself; the
  // first test reads back its 800 rpm target and the 60 of its gear hold straight after this.
  void SetUp() override {
    CarBenchTest::SetUp();
    f_0600879c(kCar);
    put(CarRecord::kForceScale, kForceScale);
    put(CarRecord::kRpm, 800 * kRpm1);
    m.write32(0x060AA174, 0x03BAEDFE);
    // States 0, 1 and 2 pick the entries 8, 50 and 112, and state 3 picks 30. The offsets count
    // from 0x06008BDA, two bytes below the table, so 30 gives 0x06008BF8, the address named when
    // the run stops.
    const int16_t cases[] = {8, 50, 112, 30};  // the last one no case of the machine
    for (uint32_t i = 0; i < 4; ++i) m.write16(kSoundCases + 2 * i, uint16_t(cases[i]));
  }
  void put(uint32_t at, int32_t v) { m.write32(kCar + at, uint32_t(v)); }
  int32_t get(uint32_t at) { return int32_t(m.read32(kCar + at)); }
  // Turns on half steps for the calls that follow. Work that belongs to a whole step runs with sub
  // false and is skipped with sub true, and the mode stays on until one_field is cleared.
  void half(bool second) {
    m.one_field = true;
    m.sub = second;
  }
};

TEST_F(EngineTest, SetUpPicksCurveRatiosAndFinalDriveByTransmissionAndModel) {
  EXPECT_EQ(get(CarRecord::kGearHold), 60);
  EXPECT_EQ(get(CarRecord::kTargetRpm), 800 * kRpm1);
  EXPECT_EQ(m.read32(kCar + CarRecord::kTorqueCurve), GameData::kAutoTorque);
  EXPECT_EQ(m.read32(kCar + CarRecord::kGearRatios), GameData::kGearRatios);
  EXPECT_EQ(get(CarRecord::kFinalDrive), 0x10000);
  EXPECT_EQ(get(CarRecord::kRatioScale), 0x30000);
  m.write8(kCar + CarRecord::kTransmission, 1);
  m.write8(kCar + CarRecord::kCarModel, 13);
  put(CarRecord::kEngineCounter, 7);
  f_0600879c(kCar);
  EXPECT_EQ(m.read32(kCar + CarRecord::kTorqueCurve), GameData::kManualTorque);
  EXPECT_EQ(m.read32(kCar + CarRecord::kGearRatios), GameData::kVariantGearRatios);
  EXPECT_EQ(get(CarRecord::kFinalDrive), 0x11000);
  EXPECT_EQ(get(CarRecord::kEngineCounter), 0);
}

// 0x253C825 is 2^32 / 110 rounded down, so 5500 rpm falls just short of index 50.
TEST_F(EngineTest, TorqueIndexIsRpmBy110AndFractionTheRemainderBy100) {
  // Entry i holds i in 16.16, so the value looked up shows index and fraction at once. 5550 rpm
  // gives index 50, and 5550 mod 100 = 50 gives the fraction 0.5. At 110 rpm the index is still 0
  // and the remainder 10 gives 0.1, or 0x1999.
  for (uint32_t i = 0; i < GameData::kTorqueEntries; ++i) m.write32(GameData::kAutoTorque + 4 * i, i << 16);
  struct Case {
    int32_t rpm;
    int32_t curve;  // 16.16 value looked up
  };
  for (const Case c : {Case{5500, 49 << 16}, Case{5501, (50 << 16) + 0x28F}, Case{5550, (50 << 16) + 0x8000},
                      Case{110, 0x1999}, Case{0, 0}}) {
    const int32_t torque = int32_t(int64_t(c.curve) * 0x2C000 >> 16) / 16;  // x 2.75 x force scale 1/16
    EXPECT_NEAR(int32_t(f_06008b38(kCar, uint32_t(c.rpm * kRpm1), 0x10000)), torque, 1) << c.rpm;
  }
}

TEST_F(EngineTest, AStoppedCarHasNoThrottleAndBrakesAgainstItsMotion) {
  m.write16(kCar + CarRecord::kMoving, 2);
  put(CarRecord::kThrottle, 0x10000);
  // 0x10000000 x 5 >> 8 is 0x500000, the full brake force, and half of it is 0x280000. With
  // kMoving 2 the car gets this half whatever the throttle says, signed against kVz.
  const int32_t half_brake = int32_t(int64_t(kForceScale) * 5 >> 8) / 2;
  for (const int32_t vz : {0x10000, -0x10000}) {
    put(CarRecord::kVz, vz);
    const int32_t force = int32_t(f_06008810(kCar, kSlip));
    EXPECT_EQ(force, vz > 0 ? -half_brake : half_brake);
    EXPECT_EQ(m.read8(kCar + CarRecord::kBrakeLight), 0u);
  }
  EXPECT_EQ(int32_t(f_06008d64(kCar)), half_brake);
  // A brake of 0x4000 is a quarter of 0x10000, so the force is 0x500000 / 4 = 0x140000. kVz is
  // still -0x10000 from the loop's last pass, hence the positive sign.
  put(CarRecord::kBrake, 0x4000);
  m.write16(kCar + CarRecord::kMoving, 1);
  EXPECT_EQ(int32_t(f_06008d64(kCar)), half_brake / 2);
  EXPECT_EQ(m.read8(kCar + CarRecord::kBrakeLight), 1u);
}

TEST_F(EngineTest, UpshiftNeedsHighRpmAndLowSlip) {
  m.write16(kCar + CarRecord::kMoving, 1);
  struct Case {
    int32_t rpm, slip, gear;
  };
  // The hold of 14 becomes 15 within the call, which permits a shift. Both limits are exact: 7920
  // rpm is still too low and a slip of 0x1999 too high, while 3299 rpm drops a gear. A shift
  // clears the hold; without one it stays at 15.
  for (const Case c : {Case{8800, 0x1999, 2}, Case{7921, 0x1998, 3}, Case{7920, 0, 2}, Case{3299, 0x1998, 1}}) {
    m.write16(kCar + CarRecord::kGear, 2);
    put(CarRecord::kGearHold, 14);
    put(CarRecord::kRpm, c.rpm * kRpm1);
    put(CarRecord::kLastDriveSlip, c.slip);
    EXPECT_EQ(int32_t(f_06008ce8(kCar, 0)), c.gear) << c.rpm;
    EXPECT_EQ(get(CarRecord::kGearHold), c.gear == 2 ? 15 : 0);
  }
  m.write16(kCar + CarRecord::kMoving, 0);
  EXPECT_EQ(f_06008ce8(kCar, 0), 1u);
}

TEST_F(EngineTest, AutomaticShiftsAre15WholeStepsApartAt30And60Hz) {
  for (const bool sixty : {false, true}) {
    m.write16(kCar + CarRecord::kMoving, 1);
    m.write16(kCar + CarRecord::kGear, 1);
    put(CarRecord::kGearHold, 0);
    put(CarRecord::kRpm, 8000 * kRpm1);
    std::vector<int> shifts;
    for (int field = 0; field < 120; ++field) {
      if (sixty) half(field % 2 == 1);
      const uint32_t gear = f_06008ce8(kCar, 0);
      if (gear != m.read16(kCar + CarRecord::kGear)) shifts.push_back(field);
      // The routine returns the gear without storing it, so the loop writes it back. The 120
      // fields would show a fourth shift at field 59 or 118; none comes after the third.
      m.write16(kCar + CarRecord::kGear, gear);
    }
    const std::vector<int> expected = sixty ? std::vector<int>{28, 58, 88} : std::vector<int>{14, 29, 44};
    EXPECT_EQ(shifts, expected);
    m.one_field = false;
  }
}

TEST_F(EngineTest, OutOfGearTheRpmFollowsTheFreeRevvingTargetOneStepLate) {
  put(CarRecord::kThrottle, 0x10000);
  put(CarRecord::kTargetRpm, 900 * kRpm1);
  // put adds kCar, so the slip's address is turned back into an offset. The stale value shows that
  // the routine clears the slip out of gear.
  put(kSlip - kCar, 0x1234);
  f_06008810(kCar, kSlip);
  EXPECT_EQ(get(CarRecord::kRpm), 900 * kRpm1);
  EXPECT_EQ(m.read32(kSlip), 0u);
  const int32_t target = get(CarRecord::kTargetRpm);
  EXPECT_NE(target, 900 * kRpm1);
  f_06008810(kCar, kSlip);
  EXPECT_EQ(get(CarRecord::kRpm), target);
  EXPECT_EQ(m.read16(kCar + CarRecord::kGear), 1u);
}

TEST_F(EngineTest, InGearTheRpmMovesAtMost400AStepAnd200AHalfField) {
  m.write16(kCar + CarRecord::kMoving, 1);
  m.write16(kCar + CarRecord::kGear, 2);
  put(CarRecord::kThrottle, 0x10000);
  put(CarRecord::kSpeed, 0x4000);  // the wheels turn the engine at about 1500 rpm
  put(CarRecord::kVz, 0x4000);
  f_06008810(kCar, kSlip);
  EXPECT_EQ(get(CarRecord::kRpm), 1200 * kRpm1);
  EXPECT_GT(get(CarRecord::kTargetRpm), 1200 * kRpm1);
  half(false);
  f_06008810(kCar, kSlip);
  EXPECT_EQ(get(CarRecord::kRpm), 1400 * kRpm1);
  EXPECT_EQ(int32_t(m.read32(kSlip)), get(CarRecord::kLastDriveSlip));
  EXPECT_GT(int32_t(m.read32(kSlip)), 0);  // the wheels turn the engine faster than it runs
}

TEST_F(EngineTest, ClutchTermRunsOnWholeStepsOnly) {
  put(CarRecord::kGearRatio, 0x10000);
  put(CarRecord::kEngineInertia, 0x20000);
  put(CarRecord::kTorqueFactor, 0x10000);
  f_06008af8(kCar, 0x10000, 0x30000);
  // The gap of 0x20000 is scaled by 0x5851 / 0x10000 to 0xB0A2; shifted up by 32 and divided by
  // 0x20000 it gives a clutch term of 0x58510000.
  const int32_t gap = int32_t(int64_t(0x20000) * 0x5851 >> 16);
  EXPECT_EQ(get(CarRecord::kClutch), int32_t((int64_t(gap) << 32) / 0x20000));
  half(true);
  f_06008af8(kCar, 0, 0);
  EXPECT_NE(get(CarRecord::kClutch), 0);
  half(false);
  put(CarRecord::kGearRatio, 0);
  f_06008af8(kCar, 0x30000, 0x10000);
  EXPECT_EQ(m.read32(kCar + CarRecord::kClutch), 0x80000000u);
}

TEST_F(EngineTest, SoundMachineCountsPullsAndStopsOnAnUnknownCase) {
  // After 31 calls at 0x2667 the count stands at 30 and the state is 1. One less, 0x2666, adds
  // nothing to the count, which is cleared when state 1 gives way to state 2.
  for (int step = 0; step < 31; ++step) f_06008bcc(kCar, 0x2667);
  EXPECT_EQ(get(CarRecord::kEngineState), 1);
  put(CarRecord::kEngineState, 0);
  f_06008bcc(kCar, 0x2666);
  EXPECT_EQ(get(CarRecord::kEngineCounter), 30);
  put(CarRecord::kEngineState, 1);
  f_06008bcc(kCar, 0x28F);
  EXPECT_EQ(get(CarRecord::kEngineState), 1);
  f_06008bcc(kCar, 0x28E);  // not moving: no sound
  EXPECT_EQ(get(CarRecord::kEngineState), 2);
  EXPECT_EQ(get(CarRecord::kEngineCounter), 0);
  f_06008bcc(kCar, 0);
  EXPECT_EQ(get(CarRecord::kEngineState), 0);
  put(CarRecord::kEngineState, 3);
  EXPECT_THAT(fatal_text([&] { f_06008bcc(kCar, 0); }), ::testing::HasSubstr("f_06008bf8"));
  f_06008bc0(kCar);
  EXPECT_EQ(get(CarRecord::kEngineState), 0);
}

}  // namespace
}  // namespace kelvarn::game
