// The CPU cars' full physics step, its corners against walls and its wheels, on the oval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "game/cpu_car_fixture.h"
#include "game/port/page_06009000.h"
#include "game/port/page_0600b000.h"
#include "game/port/page_0601b000.h"

namespace kelvarn::game {
namespace {

using test::fx;

constexpr uint32_t kCar = cpu_car(0);
constexpr uint32_t kRoute = test::MiniCourse::kRoute;
constexpr int32_t kDrag = 0xFF3B;

class CpuPhysicsTest : public CpuCarTest {
 protected:
  int32_t get(uint32_t field) { return int32_t(m.read32(kCar + field)); }
  void put(uint32_t field, int32_t value) { m.write32(kCar + field, uint32_t(value)); }
  void step() {
    const uint32_t stack = m.port_stack_pointer;
    f_0600b028(kCar, kRoute);
    ASSERT_EQ(m.port_stack_pointer, stack);
  }
};

TEST_F(CpuPhysicsTest, InTheAirOnlyGravityLevellingAndDragAct) {
  place(0, {100, -100}, 20, 8, 0, 0);
  write_vec3(kCar + CarRecord::kVx, {0x1000, 0x2000, 0x30000});
  write_vec3(kCar + CarRecord::kPitch, {0x1000, 0, 0x1000});
  write_vec3(kCar + CarRecord::kPitchRate, {0x100, 0, -0x100});
  step();
  EXPECT_EQ(m.read8(kCar + CpuCarRecord::kContactMask), 0u);
  for (uint32_t wheel = 0; wheel < 4; ++wheel) EXPECT_EQ(get(CpuCarRecord::kCompression + 4 * wheel), 0);
  // No force but gravity, then the drag factor of no wall.
  auto drag = [](int32_t v) { return int32_t((int64_t(v) * kDrag) >> 16); };
  EXPECT_EQ(get(CarRecord::kVx), drag(0x1000));
  EXPECT_EQ(get(CarRecord::kVy), drag(0x2000 - kGravityLoss));
  EXPECT_EQ(get(CarRecord::kVz), drag(0x30000));
  EXPECT_EQ(read_vec3(kCar + CarRecord::kX), (Vec3{fx(100) + 0x1000, fx(20) + 0x2000 - kGravityLoss, fx(-100) + 0x30000}));
  // Pitch and roll keep their rates; the pitch, growing, is pulled back by 0.8 of its square.
  EXPECT_EQ(get(CarRecord::kPitchRate), 0x100);
  EXPECT_EQ(get(CarRecord::kRollRate), -0x100);
  EXPECT_EQ(get(CarRecord::kPitch), 0x1000 - 0xCC + 0x100);
  EXPECT_EQ(get(CarRecord::kRoll), 0x1000 - 0x100);
  // Moving a little sideways of its heading: a small drift to the side of the velocity.
  EXPECT_GT(get(CpuCarRecord::kDrift), 0);
  EXPECT_EQ(get(CpuCarRecord::kDriftChange), get(CpuCarRecord::kDrift));
}

TEST_F(CpuPhysicsTest, StandingStillHasNoDrift) {
  place(0, {100, -100}, 0.3, 8, 0, 0);
  put(CpuCarRecord::kDrift, 0x1234);
  put(CpuCarRecord::kDriftChange, 0x12);
  write_vec3(kCar + CarRecord::kVx, {1, 1, 1});  // speed squared under 7
  step();
  EXPECT_EQ(get(CpuCarRecord::kDrift), 0);
  EXPECT_EQ(get(CpuCarRecord::kDriftChange), 0);
}

TEST_F(CpuPhysicsTest, TheRearWheelsSlidingAcrossTheHeadingTurnTheCarByTheirGrip) {
  // Level, heading +z and not turning, high in the air: the rear wheels move by the velocity (at
  // 60 Hz the half-field's move doubled), and the drift torque is all that turns the car. The
  // velocities run 9 across to 40 along, a length of exactly 41 of their unit.
  struct Case {
    const char* name;
    bool sixty, flagged;
    int32_t unit, sign;
  };
  const Case cases[] = {
      {"30 Hz", false, false, 0x2000, 1},          {"60 Hz", true, false, 0x2000, 1},
      {"flagged route point", false, true, 0x2000, -1}, {"60 Hz, flagged", true, true, 0x2000, -1},
      {"slow, 30 Hz", false, false, 16, 1},        {"slow, 60 Hz", true, false, 16, -1},
  };
  constexpr uint16_t kRoutePoint = 8;
  constexpr uint32_t kFlags = kRoute + 16 * kRoutePoint + 12;
  for (const Case& c : cases) {
    SetUp();
    place(0, {100, -100}, 20, kRoutePoint, 0, 0);
    m.write32(kPlayer1Handling + HandlingRecord::kYawDampingBySlip, 0);
    m.write32(kPlayer1Handling + HandlingRecord::kYawDampingByRate, 0);
    m.write8(kFlags, c.flagged ? 0x80 : 0);
    const int32_t vx = c.sign * 9 * c.unit, vz = 40 * c.unit, length = 41 * c.unit;
    write_vec3(kCar + CarRecord::kVx, {vx, 0, vz});
    m.one_field = c.sixty;
    m.sub = 0;
    step();
    m.one_field = false;

    // The torque: the grip of the route point's surface, by the sine of the rear's sideways share
    // (two wheels) times pi, against the slide; under 1310 of the movement by that share it fades
    // by 50 times it; 5/4 of it about Y.
    const int32_t grip = int32_t(m.read32(c.flagged ? test::GameData::kSecondDriftGrip : test::GameData::kDriftGrip));
    const int32_t across = 2 * int32_t((int64_t(vx) << 16) / length);
    const int32_t moved = 2 * length;
    int32_t x = orv::dmuls_hi(int32_t(m.read32(kGravity)), orv::fx_mul(0x8000, grip * 1000));
    const int32_t w = std::min(std::abs(orv::fx_mul(across, 0x3243F)), 0x1921F);
    x = orv::fx_mul(x, int32_t(f_0601b764(uint32_t(w))));
    if (across >= 0) x = -x;
    const int32_t y = orv::fx_mul(moved, std::abs(across));
    if (y < 1310) x = orv::fx_mul(x, 50 * y);
    const int32_t torque = (5 * x) >> 2;
    const int32_t turn = int32_t((int64_t(torque) << 16) / fx(2292));
    EXPECT_EQ(get(CarRecord::kYawRate), c.sixty ? turn >> 1 : turn) << c.name;
    EXPECT_EQ(get(CarRecord::kYawRate) > 0 ? 1 : -1, -c.sign) << c.name;
  }
}

TEST_F(CpuPhysicsTest, ACarDroppedOnTheRoadSettlesOnItsFourWheels) {
  place(0, {100, -100}, 0.6, 8, 0, 0);
  int32_t low = INT32_MAX, high = INT32_MIN;
  for (int n = 0; n < 300; ++n) {
    step();
    if (n >= 200) {
      low = std::min(low, get(CarRecord::kY));
      high = std::max(high, get(CarRecord::kY));
    }
  }
  EXPECT_EQ(m.read8(kCar + CpuCarRecord::kContactMask), 15u);
  EXPECT_LT(high - low, 0x400);
  EXPECT_LT(high, fx(0.6));
  EXPECT_LT(std::abs(get(CarRecord::kPitch)), 0x200);
  EXPECT_LT(std::abs(get(CarRecord::kRoll)), 0x200);
  EXPECT_LT(std::abs(get(CarRecord::kX) - fx(100)), fx(0.1));
}

TEST_F(CpuPhysicsTest, PitchAndRollStayWithinTheirLimitsUnderRandomPushes) {
  // Random pushes and kicks of the pitch and roll rates (seeded), driven by the controller.
  place(0, {100, -100}, 0.3, 8, 0, fx(80));
  std::mt19937 random(2022);
  std::uniform_int_distribution<int32_t> push(-0x1000, 0x1000), kick(-0x1800, 0x1800);
  int32_t most = 0;
  for (int n = 0; n < 300; ++n) {
    write_vec3(kCar + CarRecord::kPush, {push(random), 0, push(random)});
    put(CarRecord::kPitchRate, get(CarRecord::kPitchRate) + kick(random));
    put(CarRecord::kRollRate, get(CarRecord::kRollRate) + kick(random));
    f_06009e8c(0x060D1000, kCar);
    const int32_t pitch = std::abs(get(CarRecord::kPitch)), roll = std::abs(get(CarRecord::kRoll));
    ASSERT_LE(pitch, 0x6488) << n;
    ASSERT_LE(roll, 0x6488) << n;
    most = std::max({most, pitch, roll});
  }
  EXPECT_EQ(most, 0x6488);  // the limit was reached and held
}

TEST_F(CpuPhysicsTest, ACornerInAWallIsPushedOffAndTurnsTheCar) {
  struct Case {
    const char* name;
    double x, yaw;
    uint32_t corner;
    int push_sign, turn_sign;
  };
  // Turned 0.2 toward the outer wall (x 108), only the front right corner reaches it: the push is
  // to -x and, with the corner ahead of the centre, the yaw grows (the nose turns toward -x);
  // mirrored on the inner wall (x 92).
  const Case cases[] = {{"outer wall", 107, -0.2, 1, -1, 1}, {"inner wall", 93, 0.2, 0, 1, -1}};
  constexpr uint32_t kPose = 0x06047E00, kSamples = 0x06047E20;
  for (const Case& c : cases) {
    SetUp();
    place(0, {c.x, -100}, 0.3, 8, 0, 0);
    put(CarRecord::kYaw, int32_t(c.yaw * 65536));
    write_vec3(kCar + CarRecord::kVx, {0x800, 0, 0x10000});
    write_vec3(kPose, read_vec3(kCar + CarRecord::kX));
    write_vec3(kPose + 12, read_vec3(kCar + CarRecord::kPitch));
    const uint32_t stack = m.port_stack_pointer;
    const int32_t deepest = int32_t(f_0600b9b8(kCar, kPose, kPose + 12, kSamples));
    EXPECT_EQ(m.port_stack_pointer, stack);
    // 0.259 into the wall, in ground units.
    EXPECT_NEAR(deepest / 65536.0, 16 * 0.259, 0.1) << c.name;
    for (uint32_t k = 0; k < 4; ++k)
      EXPECT_EQ(m.read16(kSamples + WheelContact::kSize * k + WheelContact::kKind) == 0, k == c.corner) << c.name;
    const int32_t px = get(CarRecord::kPush);
    EXPECT_EQ(px > 0 ? 1 : -1, c.push_sign) << c.name;
    EXPECT_EQ(get(CarRecord::kPush + 8), 0) << c.name;
    EXPECT_EQ(get(CarRecord::kYawRate) > 0 ? 1 : -1, c.turn_sign) << c.name;
    EXPECT_EQ(int32_t(m.read32(kPose)), fx(c.x) + 0x800) << c.name;
    EXPECT_EQ(int32_t(m.read32(kPose + 8)), fx(-100) + 0x10000) << c.name;
  }
  // Clear of the walls: no penetration, no push.
  SetUp();
  place(0, {100, -100}, 0.3, 8, 0, 0);
  write_vec3(kPose, read_vec3(kCar + CarRecord::kX));
  write_vec3(kPose + 12, {});
  EXPECT_EQ(f_0600b9b8(kCar, kPose, kPose + 12, kSamples), 0u);
  EXPECT_EQ(read_vec3(kCar + CarRecord::kPush), (Vec3{}));
}

// One wheel: its block of pointers, its point over the road (y 0) and a prepared sample.
class CpuWheelTest : public CpuPhysicsTest {
 protected:
  static constexpr uint32_t kBlock = 0x06047E00, kPoint = 0x06047E40, kForce = 0x06047E50;
  static constexpr uint32_t kGap = 0x06047E60, kSample = 0x06047E80;
  void SetUp() override {
    CpuPhysicsTest::SetUp();
    place(0, {100, -100}, 0.3, 8, 0, 0);
    write_vec3(kPoint, {fx(100), 0, fx(-100)});
    const uint32_t words[7] = {kPoint, kCar + CpuCarRecord::kCompression + 8, kCar + CpuCarRecord::kWheelHeight + 8,
                               250u << 16, kForce, kGap, kCar + CpuCarRecord::kWheelKinds};
    for (uint32_t i = 0; i < 7; ++i) m.write32(kBlock + 4 * i, words[i]);
  }
  void sample(uint16_t kind, double height_above) {
    write_vec3(kSample, {0, 1 << 24, 0});
    m.write32(kSample + WheelContact::kDepth, uint32_t(fx(16 * height_above)));
    m.write16(kSample + WheelContact::kKind, kind);
  }
  uint32_t wheel() { return f_0600b874(kCar, kBlock, 2, kSample); }
};

TEST_F(CpuWheelTest, ASurfaceFoundByTheCornerIsUsed) {
  sample(3, 0.1);
  EXPECT_EQ(wheel(), 1u);
  EXPECT_EQ(get(CpuCarRecord::kWheelHeight + 8), fx(1.6) >> 4);
  EXPECT_EQ(int32_t(m.read32(kGap)), fx(1.6) >> 4);
  EXPECT_EQ(m.read16(kCar + CpuCarRecord::kWheelKinds), 0x0300u);
  EXPECT_EQ(get(CpuCarRecord::kCompression + 8), fx(1.6));
  const Vec3 f = read_vec3(kForce);
  EXPECT_EQ(f.x, 0);
  EXPECT_GT(f.y, 0);
  // Deeper than full compression: held at 0x33333, the extra pressed by the quarter mass.
  sample(3, 0.5);
  EXPECT_EQ(wheel(), 1u);
  EXPECT_EQ(get(CpuCarRecord::kCompression + 8), 0x33333);
  EXPECT_GT(read_vec3(kForce).y, f.y);
}

TEST_F(CpuWheelTest, AWallOrMissingCornerSampleIsTakenAgainAtTheWheel) {
  sample(0, 3);
  EXPECT_EQ(wheel(), 1u);  // the road, exactly at the wheel
  EXPECT_EQ(get(CpuCarRecord::kWheelHeight + 8), 0);
  EXPECT_EQ(m.read16(kCar + CpuCarRecord::kWheelKinds), 0x0100u);
  EXPECT_EQ(read_vec3(kForce), (Vec3{}));
}

TEST_F(CpuWheelTest, AWheelAboveTheGroundHasNoForce) {
  put(CpuCarRecord::kCompression + 8, 0x1234);
  write_vec3(kForce, {1, 2, 3});
  sample(2, -0.25);
  EXPECT_EQ(wheel(), 0u);
  EXPECT_EQ(get(CpuCarRecord::kCompression + 8), 0);
  EXPECT_EQ(read_vec3(kForce), (Vec3{}));
  EXPECT_EQ(get(CpuCarRecord::kWheelHeight + 8), fx(-0.25));
}

}  // namespace
}  // namespace kelvarn::game
