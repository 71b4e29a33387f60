// Trajectories of the whole car step on the straight course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/save_odd_pads.h"
#include "game/menu_work.h"
#include "machine/snapshot.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::GameData;
using test::MiniCourse;

constexpr uint32_t kCar = kPlayerCar1;
// With this scale a step's gravity, value * scale >> 36, comes down to the gravity value >> 12.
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
    // These values are written after f_060090fc(kCar), so nothing that call stores in the record
    // can replace them.
    put(CarRecord::kForceScale, kForceScale);
    put(CarRecord::kMass, 1000 << 16);
    put(CarRecord::kPitchInertia, 1000 << 16);
    put(CarRecord::kRpm, 800 << 16);
    // The tests use 0 for a car waiting for the start, 1 for one under way and 2 for one stopped
    // after the finish.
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
  // The change of vy in each step: gravity >> 32 and then >> 4, less a constant 124 of air drag.
  const int32_t fall = int32_t((int64_t(GameData::kGravityValue) * kForceScale) >> 36) - 124;
  int32_t vy = 0, y = y0;
  for (int n = 1; n <= 100; ++n) {
    f_06006c4c(kCar);
    vy += fall;
    // The height takes the speed already updated in this step, so after n steps it has changed by
    // fall * n(n + 1) / 2. Adding the old speed would miss from the first step on.
    y += vy;
    ASSERT_EQ(m.read8(kCar + CarRecord::kContact), 0u) << n;
    ASSERT_EQ(get(CarRecord::kVy), vy) << n;
    ASSERT_EQ(get(CarRecord::kY), y) << n;
    // At this speed vz loses nothing: 100 steps of 0x1000 carry the car 6.25 units, from -100 to
    // -93.75.
    ASSERT_EQ(get(CarRecord::kZ), z0 + n * vz) << n;
    ASSERT_EQ(get(CarRecord::kX), 0) << n;
  }
}

TEST_F(CarStepTest, At60HzTwoFieldsLandWhereOne30HzStepDoes) {
  put(CarRecord::kY, fx(40));
  put(CarRecord::kVz, 0x1000);
  for (int n = 0; n < 20; ++n) f_06006c4c(kCar);
  const int32_t vy30 = get(CarRecord::kVy), z30 = get(CarRecord::kZ);
  // A fresh image, so that the 60 Hz run starts from the same record as the first run and not from
  // where that one ended.
  SetUp();
  put(CarRecord::kY, fx(40));
  put(CarRecord::kVz, 0x1000);
  m.one_field = true;
  for (int n = 0; n < 40; ++n) {
    // Even fields are the first half and odd ones the second, so 40 calls make 20 whole steps. vy
    // and z must then match exactly; the height is not compared.
    m.sub = n % 2 == 1;
    f_06006c4c(kCar);
  }
  EXPECT_EQ(get(CarRecord::kVy), vy30);
  EXPECT_EQ(get(CarRecord::kZ), z30);
}

TEST_F(CarStepTest, BeforeTheStartTheCarOnlyMovesVertically) {
  m.write16(kCar + CarRecord::kMoving, 0);
  put(CarRecord::kY, fx(0.5));
  // A sideways speed is planted so that a step that moved the car along x before the start would
  // show.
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
  // Both the held pad and this lag ask for a wheel angle, so a zero after the step can only come
  // from race state 8.
  put(CarRecord::kSteeringLag, 0x4000);
  put(CarRecord::kY, fx(40));
  f_06006c4c(kCar);
  EXPECT_EQ(get(CarRecord::kWheelAngle), 0);
  // The counter-check: in race state 6 the same inputs must turn the wheels, otherwise the zero
  // above would prove nothing.
  m.write8(kCar + CarRecord::kRaceState, 6);
  f_06006c4c(kCar);
  EXPECT_NE(get(CarRecord::kWheelAngle), 0);
}

TEST_F(CarStepTest, DroppedBeforeTheStartTheCarSettlesOnItsFourWheels) {
  m.write16(kCar + CarRecord::kMoving, 0);
  put(CarRecord::kY, fx(0.5));
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (int n = 0; n < 300; ++n) {
    f_06006c4c(kCar);
    ASSERT_EQ(get(CarRecord::kX), 0) << n;
    ASSERT_EQ(get(CarRecord::kZ), 0) << n;
    // The first 200 steps let the bounce die out. Over the last 100 the height may vary by less
    // than 0x400, a 64th of a unit.
    if (n >= 200) {
      low = std::min(low, get(CarRecord::kY));
      high = std::max(high, get(CarRecord::kY));
    }
  }
  // Each of the four low bits stands for a wheel on the ground.
  EXPECT_EQ(m.read8(kCar + CarRecord::kContact), 0x0Fu);
  EXPECT_LT(high - low, 0x10000 / 64);
}

// A driven car on the straight: settled before the start, then racing with the pad word the
// recording reads each field; no engine sounds.
class CarDriveTest : public CarStepTest {
 protected:
  void SetUp() override {
    CarStepTest::SetUp();
    m.write8(GameData::kStateRandomBytes, 0);
    put(CarRecord::kRaceTimes + RaceTimes::kReplayStart, 0x06090000);
    put(CarRecord::kRaceTimes + RaceTimes::kReplayEnd, 0x06090000 + 0x2000);
    // Rolling freely on the ground: no ground drag in any of the four records.
    for (uint32_t r = 0; r < 4; ++r)
      m.write32(kPlayer1Handling + HandlingRecord::kSize * r + HandlingRecord::kGroundDrag, 0x10000);
  }
  // Drops the car from a height of 0.3 and runs 60 steps in the waiting state, which holds x and
  // z, so that a drive starts from rest on the wheels. Set yaw and speed after this call, since
  // its steps run on the same record.
  void settle_at(double x, double z) {
    put(CarRecord::kX, fx(x));
    put(CarRecord::kZ, fx(z));
    put(CarRecord::kY, fx(0.3));
    m.write16(kCar + CarRecord::kMoving, 0);
    for (int n = 0; n < 60; ++n) f_06006c4c(kCar);
    m.write16(kCar + CarRecord::kMoving, 1);
  }
  // One field of input and motion. The held word must be in place before f_06008568 reads it, and
  // that call comes before the step so that the step acts on this field's pad.
  void drive(uint16_t held) {
    m.write16(kPadHeld1, held);
    f_06008568(kCar);
    f_06006c4c(kCar);
  }
};

TEST_F(CarDriveTest, FullThrottleShiftsUpThroughTheGears) {
  settle_at(0, -240);
  const int32_t x0 = get(CarRecord::kX);
  std::vector<int16_t> gears{int16_t(m.read16(kCar + CarRecord::kGear))};
  // Starting at -100 lets a first shift on any field pass the check for 15 fields between shifts.
  int last_shift = -100, speed = 0;
  for (int n = 0; n < 600 && get(CarRecord::kZ) < fx(240); ++n) {
    drive(0x0400);
    const int16_t gear = int16_t(m.read16(kCar + CarRecord::kGear));
    if (gear != gears.back()) {
      gears.push_back(gear);
      ASSERT_GE(n - last_shift, 15) << n;
      last_shift = n;
    }
    // The speed may never drop, not even across a gear change, and may not pass the cap of 151703,
    // about 2.31 units a step.
    ASSERT_GE(get(CarRecord::kSpeed), speed) << n;
    ASSERT_LE(get(CarRecord::kSpeed), 151703) << n;
    ASSERT_LT(std::abs(get(CarRecord::kX) - x0), fx(0.01)) << n;
    speed = get(CarRecord::kSpeed);
  }
  // Exact equality also rules out a skipped gear and a shift back down.
  EXPECT_EQ(gears, (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_GT(speed, 150000);  // up to the speed cap before the straight ends
}

TEST_F(CarDriveTest, AShallowHitOfTheRightWallTurnsTheCarAway) {
  settle_at(6, -200);
  // Heading 0.06 to the right (+x) at 2.0 a step.
  const double angle = 0.06;
  // A turn towards +x is a negative yaw: -0.06 * 65536 rounds to -3932. The velocity below points
  // the same way, so the car starts without a sideways slip.
  put(CarRecord::kYaw, int32_t(std::lround(-angle * 65536)));
  put(CarRecord::kVx, fx(2 * std::sin(angle)));
  put(CarRecord::kVz, fx(2 * std::cos(angle)));
  int contact = -1;
  int32_t speed_at_contact = 0;
  // The drive runs inside fatal_text so that a stop in the step comes back as text to compare.
  const std::string stop = fatal_text([&] {
    for (int n = 0; n < 200; ++n) {
      drive(0);
      if (contact < 0 && get(CarRecord::kWallDepth) > 0) {
        contact = n;
        speed_at_contact = get(CarRecord::kSpeed);
      }
      // Ten more steps give the wall time to act before the direction and speed are judged.
      if (contact >= 0 && n == contact + 10) break;
    }
  });
  EXPECT_EQ(stop, "<no fatal error>");
  // Without a hit, speed_at_contact would still be 0 and the comparison below would mean nothing.
  ASSERT_GE(contact, 0);
  EXPECT_LT(get(CarRecord::kVx), 0);
  EXPECT_LT(get(CarRecord::kSpeed), speed_at_contact);
}

TEST_F(CarDriveTest, StoppedTheCarLosesAtLeastTheStopShareEveryWholeStep) {
  // Stopped after the finish, on the ground: on top of the brake a stopped car gets, vx and vz keep
  // at most 0xF700 of themselves every whole step, at 30 Hz and over the two half-fields at 60 Hz.
  for (const bool sixty : {false, true}) {
    SetUp();
    settle_at(0, -200);
    put(CarRecord::kVx, 0x2000);
    put(CarRecord::kVz, 0x20000);
    m.write8(kCar + CarRecord::kRaceState, 8);
    m.write16(kCar + CarRecord::kMoving, 2);
    m.one_field = sixty;
    for (int n = 0; n < 30; ++n) {
      // The speeds are taken before the whole step, so at 60 Hz the bound covers both half-fields
      // together.
      const int32_t vx = get(CarRecord::kVx), vz = get(CarRecord::kVz);
      for (int half = 0; half < (sixty ? 2 : 1); ++half) {
        m.sub = half == 1;
        drive(0);
      }
      ASSERT_EQ(m.read8(kCar + CarRecord::kContact), 0x0Fu) << n;
      ASSERT_EQ(get(CarRecord::kWheelAngle), 0) << n;
      // The +1 allows for rounding. In the first step vz may keep at most 0x20000 * 0xF700 >> 16 =
      // 0x1EE00.
      ASSERT_LE(std::abs(get(CarRecord::kVx)), std::abs(int32_t((int64_t(vx) * 0xF700) >> 16)) + 1) << n;
      ASSERT_LE(get(CarRecord::kVz), int32_t((int64_t(vz) * 0xF700) >> 16) + 1) << n;
      // The brake may bring the car to rest but must not push it backwards.
      ASSERT_GE(get(CarRecord::kVz), 0) << n;
    }
    // Thirty steps at 0xF700 leave about 0.34 of the speed, well under the half asked for here.
    EXPECT_LT(get(CarRecord::kVz), 0x20000 / 2) << sixty;
  }
}

// 300 recorded fields of a driven car from a fresh image; the work RAM, the odd pads and any stop.
struct RunResult {
  std::vector<uint8_t> ram;
  OddPadMap pads;
  std::string stop;
  bool operator==(const RunResult&) const = default;
};

class CarStepDeterminismTest : public CarStepTest {
 protected:
  RunResult run(bool sixty) {
    SetUp();
    // The map is shared between runs, so entries left by an earlier one would spoil the
    // comparison. It is cleared again after the copy is taken.
    odd_pads().clear();
    m.write8(GameData::kStateRandomBytes, 0);  // the recording car makes no engine sounds
    put(CarRecord::kZ, fx(-200));
    put(CarRecord::kY, fx(0.5));
    put(CarRecord::kRaceTimes + RaceTimes::kReplayStart, 0x06090000);
    // The recording area has two bytes for each of the 300 fields.
    put(CarRecord::kRaceTimes + RaceTimes::kReplayEnd, 0x06090000 + 600);
    m.one_field = sixty;
    RunResult r;
    r.stop = fatal_text([&] {
      for (uint32_t n = 0; n < 300; ++n) {
        m.sub = sixty && n % 2 == 1;
        // 0x0400 and 0x0100 alternate every 40 fields, and 0x8000 is added for the first 25 of
        // every 75. Field 30 gives 0x0400, field 80 gives 0x8400.
        const uint16_t held = (n / 40 % 2 == 0 ? 0x0400 : 0x0100) | (n / 25 % 3 == 0 ? 0x8000 : 0);
        m.write16(kPadHeld1, held);
        f_06008568(kCar);
        f_06006c4c(kCar);
      }
    });
    for (const auto& [base, size] : {std::pair{orv::kWramHBase, orv::kWramHSize}, std::pair{orv::kWramLBase, orv::kWramLSize}})
      for (uint32_t a = 0; a < size; a += 4) {
        // Both work RAMs are read in whole longs and stored high byte first, so the copy follows
        // the machine's byte order.
        const uint32_t w = m.read32(base + a);
        for (int b = 24; b >= 0; b -= 8) r.ram.push_back(uint8_t(w >> b));
      }
    r.pads = odd_pads();
    odd_pads().clear();
    return r;
  }
};

TEST_F(CarStepDeterminismTest, TheSameImageAndPadWordsGiveTheSameMemory) {
  for (const bool sixty : {false, true}) {
    const RunResult first = run(sixty);
    const RunResult second = run(sixty);
    // Two runs that stopped at the same place would also match, so the first must be shown to have
    // run through.
    EXPECT_EQ(first.stop, "<no fatal error>") << sixty;
    EXPECT_EQ(second.stop, first.stop) << sixty;
    EXPECT_EQ(first.pads, second.pads) << sixty;
    EXPECT_TRUE(first.ram == second.ram) << sixty;
    // Odd pads are filled at 60 Hz and must stay empty at 30 Hz.
    EXPECT_EQ(first.pads.empty(), !sixty);
  }
}

}  // namespace
}  // namespace kelvarn::game
