// The CPU car controller: state changes, target speed, the step of each state, section and lap,
// on the oval.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/cpu_car_fixture.h"
#include "game/port/page_06009000.h"
#include "support/game_data.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::GameData;

constexpr uint32_t kCar = cpu_car(0);
// Route points on the oval's first straight (x = 100): 300 points over 128 sections of 8.0.
constexpr double kSegment = 8.0 * 128 / 300;

class CpuControllerTest : public CpuCarTest {
 protected:
  int32_t get(uint32_t field) { return int32_t(m.read32(kCar + field)); }
  int16_t get16(uint32_t field) { return int16_t(m.read16(kCar + field)); }
  // One field of the car; the port stack is given back.
  void field() {
    const uint32_t stack = m.port_stack_pointer;
    f_06009e8c(0x060D1000, kCar);
    ASSERT_EQ(m.port_stack_pointer, stack);
  }
  void half_fields() {
    m.one_field = true;
    m.sub = false;
  }
  void next_half() { m.sub = !m.sub; }
  void put_y(double y) { m.write32(kCar + CarRecord::kY, uint32_t(fx(y))); }
  // Every state's step the route step, every state's action one of the given entries.
  void cheap_tables(std::array<uint16_t, 4> actions) {
    for (uint32_t s = 0; s < 4; ++s) {
      m.write16(GameData::kCpuSteps + 2 * s, 474);
      m.write16(GameData::kCpuStateActions + 2 * s, actions[s]);
    }
  }
};

TEST_F(CpuControllerTest, StateChangesStepDownOneAtATimeAndUpAtOnceOnTheGround) {
  struct Case {
    const char* name;
    uint16_t current, requested;
    int32_t front;  // each front wheel's compression
    std::vector<uint16_t> states;  // after each whole step
  };
  const Case cases[] = {
      {"3 to 0 passes 2 and 1", 3, 0, 0x1000, {2, 1, 0, 0}},
      {"0 to 3 at once", 0, 3, 0x1000, {3, 3}},
      {"1 to 2 at once", 1, 2, 0x1000, {2, 2}},
      {"in the air it keeps its state", 3, 0, 0, {3, 3}},
      {"front wheels summing to below 0", 2, 0, -5, {2, 2}},
  };
  for (const Case& c : cases) {
    SetUp();
    cheap_tables({8, 136, 136, 136});
    place(0, {100, -100}, 0, 8, c.current, 0);
    m.write16(kCar + CpuCarRecord::kRequestedState, c.requested);
    m.write32(kCar + CpuCarRecord::kCompression, uint32_t(c.front));
    m.write32(kCar + CpuCarRecord::kCompression + 4, uint32_t(c.front));
    uint16_t before = c.current;
    for (uint16_t expected : c.states) {
      field();
      EXPECT_EQ(m.read16(kCar + CpuCarRecord::kCurrentState), expected) << c.name;
      EXPECT_EQ(get16(CpuCarRecord::kStateChanged), expected != before ? 1 : 0) << c.name;
      before = expected;
    }
  }
}

TEST_F(CpuControllerTest, ActionsOfEnteringAState) {
  // Entry 8 clears the braking flag, the angular velocity and the drift.
  cheap_tables({8, 132, 132, 36});
  place(0, {100, -100}, 0, 8, 1, 0);
  m.write16(kCar + CpuCarRecord::kRequestedState, 0);
  m.write32(kCar + CpuCarRecord::kCompression, 0x1000);
  m.write16(kCar + CpuCarRecord::kBraking, 1);
  write_vec3(kCar + CarRecord::kPitchRate, {1, 2, 3});
  m.write32(kCar + CpuCarRecord::kDrift, 0x100);
  m.write32(kCar + CpuCarRecord::kDriftChange, 0x10);
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 0);
  EXPECT_EQ(get16(CpuCarRecord::kBraking), 0);
  EXPECT_EQ(read_vec3(kCar + CarRecord::kPitchRate), (Vec3{}));
  EXPECT_EQ(get(CpuCarRecord::kDrift), 0);
  EXPECT_EQ(get(CpuCarRecord::kDriftChange), 0);

  // Entry 132 gives state 1 whatever was requested; entry 136 sets the compressions.
  m.write16(kCar + CpuCarRecord::kRequestedState, 2);
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 1);
  m.write16(GameData::kCpuStateActions + 4, 136);
  m.write32(kCar + CpuCarRecord::kCompression + 12, 7);
  m.write16(kCar + CpuCarRecord::kRequestedState, 2);
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 2);
  for (uint32_t wheel = 0; wheel < 4; ++wheel) EXPECT_EQ(get(CpuCarRecord::kCompression + 4 * wheel), 0x19999);
}

TEST_F(CpuControllerTest, LeavingTheRouteStepStandsTheCarOnTheGround) {
  // Entry 36 from state 3: 0.5 under the road (y 0), the car is lifted onto it and 0.4 above.
  cheap_tables({8, 36, 36, 136});
  place(0, {100, -100}, -0.5, 8, 3, 0);
  m.write16(kCar + CpuCarRecord::kRequestedState, 2);
  m.write32(kCar + CpuCarRecord::kCompression, 0x1000);
  write_vec3(kCar + CarRecord::kPitch, {0x1000, 0x2000, 0x3000});
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 2);
  EXPECT_EQ(get(CarRecord::kY), int32_t((int64_t(1) << 24) * 0x666660 >> 32));
  EXPECT_EQ(get(CarRecord::kX), fx(100));
  // Level ground, no velocity: the orientation is level.
  EXPECT_EQ(get(CarRecord::kPitch), 0);
  EXPECT_EQ(get(CarRecord::kRoll), 0);
  // From any other state the same entry does nothing but change the state.
  m.write16(kCar + CpuCarRecord::kRequestedState, 1);
  put_y(-0.5);
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 1);
  EXPECT_EQ(get(CarRecord::kY), fx(-0.5));
}

TEST_F(CpuControllerTest, NoStateChangeOnTheSecondHalfField) {
  cheap_tables({8, 136, 136, 136});
  place(0, {100, -100}, 0, 8, 3, 0);
  m.write32(kCar + CpuCarRecord::kCompression, 0x1000);
  half_fields();
  m.sub = true;
  m.write16(kCar + CpuCarRecord::kStateChanged, 1);
  m.write16(kCar + CpuCarRecord::kRequestedState, 0);
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 3);
  EXPECT_EQ(get16(CpuCarRecord::kStateChanged), 1);  // cleared only on a whole step
  m.sub = false;
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 2);
  EXPECT_EQ(get16(CpuCarRecord::kStateChanged), 1);
  m.sub = true;
  field();
  EXPECT_EQ(get16(CpuCarRecord::kCurrentState), 2);
  EXPECT_EQ(get16(CpuCarRecord::kStateChanged), 1);
}

TEST_F(CpuControllerTest, UnknownTableEntriesStopAtTheirAddress) {
  place(0, {100, -100}, 0, 8, 3, 0);
  m.write32(kCar + CpuCarRecord::kCompression, 0x1000);
  m.write16(kCar + CpuCarRecord::kRequestedState, 2);
  m.write16(GameData::kCpuStateActions + 4, 40);
  EXPECT_THAT(fatal_text([&] { f_06009e8c(0, kCar); }), ::testing::HasSubstr("reached unported function f_06009f18"));
  SetUp();
  place(0, {100, -100}, 0, 8, 3, 0);
  m.write16(GameData::kCpuSteps + 6, 0xFFF0);  // a negative offset
  EXPECT_THAT(fatal_text([&] { f_06009e8c(0, kCar); }), ::testing::HasSubstr("reached unported function f_06009faa"));
}

TEST_F(CpuControllerTest, FactorsLateralRangeAndTargetSpeed) {
  place(0, {100, -100}, 0, 8, 3, 0);
  for (uint32_t lap = 0; lap < 8; ++lap)
    m.write32(kCar + CpuCarRecord::kLapTargetSpeeds + 4 * lap, uint32_t(fx(10 + lap)));
  m.write8(test::MiniCourse::kRoute + 16 * 8 + 12, 0x85);
  struct Case {
    int16_t lap;
    uint16_t moving;
    int32_t target;
  };
  const Case cases[] = {{0, 1, fx(10)}, {3, 1, fx(13)}, {9, 1, fx(17)}, {-1, 1, fx(10)}, {2, 0, 0}};
  for (const Case& c : cases) {
    m.write16(kCar + CpuCarRecord::kRoutePoint, 8);
    write_vec3(kCar + CarRecord::kX, {fx(100), 0, fx(-100)});
    m.write16(kCar + CpuCarRecord::kLap, uint16_t(c.lap));
    m.write16(kPlayerCar1 + CarRecord::kMoving, c.moving);
    field();
    EXPECT_EQ(get(CpuCarRecord::kLapTargetSpeed), c.target) << c.lap;
    // The route step takes the target at once.
    EXPECT_EQ(get(CpuCarRecord::kSpeed), int32_t((int64_t(c.target) * 606) >> 16)) << c.lap;
    EXPECT_EQ(get(CpuCarRecord::kSpeedCopy), get(CpuCarRecord::kSpeed));
    // Flags 0x85 choose lateral range 5 (6.0), whatever the other bits say.
    EXPECT_EQ(get(CpuCarRecord::kLateralRange), fx(6));
  }
  // The factor pair by the speed of the last step: the first below 30340, the second from it.
  EXPECT_EQ(get(CpuCarRecord::kApproachBelow), 0x3000);
  EXPECT_EQ(get(CpuCarRecord::kApproachAbove), 0x5000);
  m.write32(kCar + CpuCarRecord::kSpeed, 30340);
  m.write16(kPlayerCar1 + CarRecord::kMoving, 1);
  field();
  EXPECT_EQ(get(CpuCarRecord::kApproachBelow), 0x2000);
  EXPECT_EQ(get(CpuCarRecord::kApproachAbove), 0x4000);
}

TEST_F(CpuControllerTest, LapCountsWhenTheSectionFallsFrom126Or127) {
  m.write16(kPlayerCar1 + CarRecord::kMoving, 0);  // standing still: section 0 at (100, -124)
  struct Case {
    uint8_t before;
    int16_t laps;
  };
  const Case cases[] = {{127, 1}, {126, 1}, {125, 0}, {3, 0}, {0, 0}};
  for (const Case& c : cases) {
    place(0, {100, -124}, 0, 2, 3, 0);
    m.write16(kCar + CpuCarRecord::kLap, uint16_t(-1));
    m.write8(kCar + CpuCarRecord::kSection, c.before);
    field();
    EXPECT_EQ(m.read8(kCar + CpuCarRecord::kSection), 0u);
    EXPECT_EQ(get16(CpuCarRecord::kLap), c.laps - 1) << int(c.before);
  }
}

TEST_F(CpuControllerTest, RouteStepRunsAlongTheStraightAtTheTargetSpeed) {
  const int32_t target = fx(64), speed = int32_t((int64_t(target) * 606) >> 16);
  place(0, {100, -110}, 0, 5, 3, target);
  for (int n = 0; n < 200; ++n) {
    const int32_t z = get(CarRecord::kZ);
    field();
    ASSERT_EQ(get(CarRecord::kX), fx(100)) << n;
    ASSERT_EQ(get(CarRecord::kY), 0) << n;
    ASSERT_NEAR(get(CarRecord::kZ) - z, speed, 1) << n;
    // The index is that of the segment the car was on before it moved.
    const double on = (z / 65536.0 + 128) / kSegment;
    ASSERT_EQ(get16(CpuCarRecord::kRoutePoint), int(std::floor(on))) << n;
    ASSERT_EQ(get(CarRecord::kYaw), 0) << n;
    ASSERT_EQ(m.read16(kCar + CpuCarRecord::kWheelKinds), 0x1111u);
    ASSERT_EQ(get(CpuCarRecord::kWheelHeight + 12), -0x4CCD);
  }
}

TEST_F(CpuControllerTest, RouteStepLapsTheOvalWrappingTheIndexOnceALap) {
  place(0, {100, -100}, 0, 8, 3, fx(216));
  int wraps = 0;
  for (int n = 0; n < 1200; ++n) {
    const uint16_t before = m.read16(kCar + CpuCarRecord::kRoutePoint);
    field();
    const uint16_t after = m.read16(kCar + CpuCarRecord::kRoutePoint);
    ASSERT_LT(after, 300);
    if (after < before) {
      ++wraps;
      ASSERT_GE(before, 295);
      ASSERT_LE(after, 3);
    }
  }
  EXPECT_EQ(wraps, 2);
  EXPECT_EQ(get16(CpuCarRecord::kLap), 2);
}

TEST_F(CpuControllerTest, RouteStepAt60HzKeepsWithThe30HzOne) {
  place(0, {100, -110}, 0, 5, 3, fx(216));
  std::vector<Vec3> whole;
  for (int n = 0; n < 100; ++n) {
    field();
    whole.push_back(read_vec3(kCar + CarRecord::kX));
  }
  SetUp();
  place(0, {100, -110}, 0, 5, 3, fx(216));
  half_fields();
  for (int n = 1; n <= 200; ++n) {
    field();
    next_half();
    if (n % 2 == 0) {
      const Vec3 p = read_vec3(kCar + CarRecord::kX), q = whole[n / 2 - 1];
      ASSERT_LE(std::abs(p.z - q.z), n / 2) << n;
      ASSERT_LE(std::abs(p.x - q.x), n / 2) << n;
    }
  }
}

TEST_F(CpuControllerTest, RouteStepMovesByTheWholePush) {
  place(0, {100, -110}, 0, 5, 3, 0);
  write_vec3(kCar + CarRecord::kPush, {0x8000, 0x4000, -0x2000});
  half_fields();
  field();
  EXPECT_EQ(get(CarRecord::kX), fx(100) + 0x8000);
  EXPECT_EQ(get(CarRecord::kZ), fx(-110) - 0x2000);
  EXPECT_EQ(read_vec3(kCar + CarRecord::kPush), (Vec3{}));
}

TEST_F(CpuControllerTest, KinematicStepApproachesTheSpeedAndSnapsOntoTheHeading) {
  // State 2 on the straight, the car on the road moving along +z below the chosen speed.
  const int32_t target = fx(216), chosen = int32_t((int64_t(target) * 606) >> 16);
  place(0, {100, -100}, 0.3, 8, 2, target);
  m.write32(kCar + CarRecord::kVz, 0x8000);
  field();
  const int32_t expected = chosen - int32_t((int64_t(0x3000) * (chosen - 0x8000)) >> 16);
  EXPECT_EQ(get(CpuCarRecord::kSpeed), expected);
  EXPECT_EQ(get(CpuCarRecord::kChosenSpeed), target);
  const int32_t one_step = get(CpuCarRecord::kSpeed);

  // At 60 Hz the mover's keep factor and the factor pair chosen by the new speed act between the
  // halves: with the whole velocity kept and one pair, the two halves land where the step does.
  SetUp();
  place(0, {100, -100}, 0.3, 8, 2, target);
  m.write32(kCar + CarRecord::kVz, 0x8000);
  m.write32(kPlayer1Handling + HandlingRecord::kGroundDrag, 0x10000);
  m.write32(kCpuData + 8, 0x3000);
  half_fields();
  field();
  next_half();
  field();
  EXPECT_NEAR(get(CpuCarRecord::kSpeed), one_step, 2);

  // Sideways or backwards, the velocity takes the heading's direction at once.
  for (const Vec3 v : {Vec3{0x40000, 0, 0}, Vec3{0, 0, -0x40000}}) {
    SetUp();
    place(0, {100, -100}, 0.3, 8, 2, target);
    write_vec3(kCar + CarRecord::kVx, v);
    field();
    const Vec3 h = read_vec3(kCar + CpuCarRecord::kHeading);
    const Vec3 moved = read_vec3(kCar + CpuCarRecord::kPushedVelocity);
    EXPECT_EQ(moved.x, v.x);
    // The velocity is along the heading (the mover then keeps a share of it).
    const Vec3 now = read_vec3(kCar + CarRecord::kVx);
    EXPECT_NEAR(double(now.x) * h.z - double(now.z) * h.x, 0, 4.0 * 65536);
    EXPECT_GT(int64_t(now.x) * h.x + int64_t(now.z) * h.z, 0);
  }
}

// Eight cars in mixed states around the oval, 300 fields from the same image.
class CpuDeterminismTest : public CpuControllerTest {
 protected:
  std::vector<uint8_t> run(bool sixty) {
    SetUp();
    const uint16_t states[8] = {0, 1, 2, 3, 0, 1, 2, 3};
    const uint16_t requested[8] = {3, 0, 0, 2, 1, 3, 2, 0};
    for (uint32_t n = 0; n < 8; ++n) {
      place(n, {100, -100 + 24.0 * n}, 0.3, uint16_t(8 + 7 * n), states[n], fx(150 + 10 * n));
      m.write16(cpu_car(n) + CpuCarRecord::kRequestedState, requested[n]);
      m.write32(cpu_car(n) + CarRecord::kVz, 0x10000);
      m.write32(cpu_car(n) + CpuCarRecord::kCarAhead, cpu_car((n + 1) % 8));
      m.write32(cpu_car(n) + CpuCarRecord::kCarBehind, cpu_car((n + 7) % 8));
    }
    if (sixty) half_fields();
    const std::string stop = fatal_text([&] {
      for (int f = 0; f < (sixty ? 600 : 300); ++f) {
        for (uint32_t n = 0; n < 8; ++n) f_06009e8c(0x060D1000, cpu_car(n));
        if (sixty) next_half();
      }
    });
    EXPECT_EQ(stop, "<no fatal error>");
    std::vector<uint8_t> ram;
    for (const uint32_t begin : {0x06000000u, 0x00200000u}) {
      for (uint32_t a = begin; a < begin + 0x100000; a += 4) {
        const uint32_t w = m.read32(a);
        for (int s = 24; s >= 0; s -= 8) ram.push_back(uint8_t(w >> s));
      }
    }
    return ram;
  }
};

TEST_F(CpuDeterminismTest, EightCarsRunTwiceGiveTheSameWorkRam) {
  for (bool sixty : {false, true}) {
    const std::vector<uint8_t> first = run(sixty), second = run(sixty);
    EXPECT_TRUE(first == second) << (sixty ? "60 Hz" : "30 Hz");
    // Every car moved on.
    for (uint32_t n = 0; n < 8; ++n) EXPECT_NE(m.read16(cpu_car(n) + CpuCarRecord::kRoutePoint), 8 + 7 * n) << n;
  }
}

TEST_F(CpuControllerTest, PortStackIsGivenBackWhenAFatalErrorUnwindsFromDeepInside) {
  // The full step samples the ground at the corners: off the course there is none.
  place(0, {300, 300}, 0.3, 8, 0, fx(100));
  const uint32_t stack = m.port_stack_pointer;
  EXPECT_EQ(fatal_text([&] { f_06009e8c(0x060D1000, kCar); }), "0x060083b4: no ground polygon under the point");
  EXPECT_EQ(m.port_stack_pointer, stack);
}

}  // namespace
}  // namespace kelvarn::game
