// The attract-mode driver: its gains, the sampling of the recording, a car put onto a frame,
// the drive step's control word, the put-back rule, the race data swapped in around the car
// routines and its log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/attract_driver.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "port_test_support.h"
#include "support/attract_path.h"
#include "support/temp_dir.h"

namespace kelvarn::game {
namespace {

constexpr int32_t kOne = 0x10000;
constexpr uint32_t kCarStep = 0x06006C4C, kCarSection = 0x06007EAC, kCarHeading = 0x06007CF8;
constexpr uint32_t kCarReset = 0x0600609C, kHandlingSetUp = 0x060090FC, kCarsCollide = 0x0600C628;
constexpr uint32_t kLoadArchive = 0x0600F354;
constexpr uint32_t kShotSteps = 0x060B2818, kShotRecord = 0x060B2810;
constexpr uint32_t kShot = 0x06078000;       // a CourseCamera record of the test
constexpr uint32_t kGearTable = 0x06079000;  // zero gear ratios

// The first byte of low work RAM 0x00240000 marks whose data lies there.
constexpr uint8_t kRaceData = 0xA5, kDemoData = 0x5D;

std::vector<uint32_t>& calls() {
  static std::vector<uint32_t> c;
  return c;
}
std::vector<uint8_t>& seen_data() {
  static std::vector<uint8_t> d;
  return d;
}
template <uint32_t Address>
uint32_t record_call(uint32_t, uint32_t, uint32_t, uint32_t) {
  calls().push_back(Address);
  seen_data().push_back(uint8_t(orv::Machine::instance().read8(kCourseDataStart)));
  return 0;
}
// The race archive: its marker into low work RAM.
uint32_t load_race_archive(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine::instance().write8(kCourseDataStart, kRaceData);
  return 0;
}
uint32_t throwing_step(uint32_t, uint32_t, uint32_t, uint32_t) {
  seen_data().push_back(uint8_t(orv::Machine::instance().read8(kCourseDataStart)));
  throw std::runtime_error("car step failed");
}

// One recorded frame (16.16 words; vx and vz as the recording's 16-bit words).
struct Frame {
  int32_t pitch = 0, yaw = 0, roll = 0, x = 0, y = 0, z = 0, steer = 0, spin = 0, speed = 0;
  int16_t vx = 0, vz = 0;
  uint16_t kinds = 0;
};

class AttractTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    for (const char* v : {"KELVARN_ATTRACT_GAINS", "KELVARN_ATTRACT_LOG", "KELVARN_ATTRACT_WORDS"}) unsetenv(v);
    reset_attract_driver();
    calls().clear();
    seen_data().clear();
    m.add_handler(kCarStep, record_call<kCarStep>, "stub");
    m.add_handler(kCarSection, record_call<kCarSection>, "stub");
    m.add_handler(kCarHeading, record_call<kCarHeading>, "stub");
    m.add_handler(kCarReset, record_call<kCarReset>, "stub");
    m.add_handler(kHandlingSetUp, record_call<kHandlingSetUp>, "stub");
    m.add_handler(kCarsCollide, record_call<kCarsCollide>, "stub");
    m.add_handler(kLoadArchive, load_race_archive, "stub");
    m.write32(kShotRecord, kShot);
    for (uint32_t car : {kPlayerCar1, kSecondCar}) m.write32(car + CarRecord::kGearRatios, kGearTable);
  }
  void TearDown() override {
    reset_attract_driver();
    PortTest::TearDown();
  }

  static uint32_t frame_at(uint32_t car, uint32_t i) {
    return (car == kPlayerCar1 ? kAttractCar1Frames : kAttractCar2Frames) + 80 * i;
  }
  void write_frame(uint32_t car, uint32_t i, const Frame& f) {
    const uint32_t a = frame_at(car, i);
    const int32_t words[] = {f.pitch, f.yaw, f.roll, f.x, f.y, f.z, f.steer, f.spin};
    for (uint32_t k = 0; k < 8; ++k) m.write32(a + 4 * k, uint32_t(words[k]));
    for (uint32_t k = 0; k < 9; ++k) m.write32(a + 32 + 4 * k, 0x100 * (k + 1));
    m.write32(a + 68, 0xABCD0000u | f.kinds);
    m.write32(a + 72, uint32_t(f.speed));
    m.write16(a + 76, uint16_t(f.vx));
    m.write16(a + 78, uint16_t(f.vz));
  }
  // The same frame for every index of a short recording.
  void write_steady(uint32_t car, const Frame& f, uint32_t count = 8) {
    for (uint32_t i = 0; i < count; ++i) write_frame(car, i, f);
  }
  void point_at_frame(uint32_t car, uint32_t i) { m.write32(car + 0x508, frame_at(car, i)); }
  void set_car(uint32_t car, int32_t x, int32_t z, int32_t yaw) {
    m.write32(car + CarRecord::kX, uint32_t(x));
    m.write32(car + CarRecord::kZ, uint32_t(z));
    m.write32(car + CarRecord::kYaw, uint32_t(yaw));
  }
  // 60 Hz half steps, on the first or the second half of the pair.
  void half_stepping_on(bool second_half) {
    m.tick = 60;
    m.one_field = true;
    m.full_step = false;
    m.sub = second_half;
  }
  // The race data taken for the current course, the demo's data in guest RAM afterwards.
  void take_race_data() {
    snapshot_course_data();
    m.write8(kCourseDataStart, kDemoData);
  }
  uint32_t control() { return m.read16(kPlayerCar1 + CarRecord::kPad); }
};

TEST_F(AttractTest, GainsChangeOnlyTheKeysGivenAndUnreadableValuesGiveZero) {
  const AttractGains d;
  struct Case {
    const char* text;
    double cut, lead, heading;
  } cases[] = {
      {"cut=8,lead=1", 8.0, 1.0, d.heading},
      {"foo=3", d.cut, d.lead, d.heading},
      {"no equals sign", d.cut, d.lead, d.heading},
      {"cut=x", 0.0, d.lead, d.heading},
      {"heading=2.25,foo=1,cut=-3.5", -3.5, d.lead, 2.25},
  };
  for (const Case& c : cases) {
    setenv("KELVARN_ATTRACT_GAINS", c.text, 1);
    const AttractGains g = parse_attract_gains();
    EXPECT_EQ(g.cut, c.cut) << c.text;
    EXPECT_EQ(g.lead, c.lead) << c.text;
    EXPECT_EQ(g.heading, c.heading) << c.text;
    EXPECT_EQ(g.rate, d.rate) << c.text;
    EXPECT_EQ(g.slide_yaw, d.slide_yaw) << c.text;
  }
}

TEST_F(AttractTest, SampleIsExactAtWholeFramesAndTakesTheYawTheShortWay) {
  const auto rad = [](double r) { return int32_t(std::lround(r * kOne)); };
  write_frame(kSecondCar, 3, {.yaw = rad(3.1), .x = 10 * kOne, .y = kOne, .z = -4 * kOne, .steer = kOne / 4, .speed = 6 * kOne, .vx = 0x100, .vz = -0x200});
  write_frame(kSecondCar, 4, {.yaw = rad(-3.1), .x = 12 * kOne, .y = 3 * kOne, .z = -8 * kOne, .steer = kOne / 2, .speed = 8 * kOne, .vx = 0x300, .vz = 0x200});
  const AttractSample a = attract_sample(kSecondCar, 3.0);
  EXPECT_EQ(a.x, 10.0);
  EXPECT_EQ(a.yaw, rad(3.1) / 65536.0);
  EXPECT_EQ(a.vx, 0x1000 / 65536.0);
  EXPECT_EQ(a.vz, -0x2000 / 65536.0);
  const AttractSample h = attract_sample(kSecondCar, 3.5);
  EXPECT_EQ(h.x, 11.0);
  EXPECT_EQ(h.y, 2.0);
  EXPECT_EQ(h.z, -6.0);
  EXPECT_EQ(h.steer, 0.375);
  EXPECT_EQ(h.speed, 7.0);
  EXPECT_EQ(h.vx, 0x2000 / 65536.0);
  EXPECT_EQ(h.vz, 0.0);
  // Halfway across pi, not back through zero.
  EXPECT_NEAR(std::fabs(h.yaw), std::numbers::pi, 1e-4);
  // Frame indexes below 0 read frame 0; car 1's recording is a different one.
  write_frame(kSecondCar, 0, {.x = 5 * kOne});
  EXPECT_EQ(attract_sample(kSecondCar, -0.5).x, 5.0);
  EXPECT_EQ(attract_sample(kPlayerCar1, 3.0).x, 0.0);
}

TEST_F(AttractTest, ApplyFramePutsTheCarOnTheFrameWithRatesSteeringAndGear) {
  const uint32_t car = kPlayerCar1;
  write_frame(car, 2, {.pitch = 100, .yaw = 50000, .roll = -7, .x = 3 * kOne, .y = kOne, .z = 9 * kOne, .steer = -0x20000, .spin = 77, .speed = 0x40000, .vx = -2, .vz = 0x7FFF, .kinds = 0x1234});
  write_frame(car, 3, {.pitch = 100 + 300000, .yaw = 50000 - 300000, .roll = -7 + 1000, .y = kOne + 0x8000});
  m.write32(car + CarRecord::kPush, 5);
  // Gear ratios: gear g's ratio at T + 4 + 4g; with the scale 1.0 and the engine factor 1.0 the
  // engine speed is ratio x speed: 4 x ratio here, so gear 3 is the highest at the shift point.
  const uint32_t ratios = 0x060A8000;
  m.write32(car + CarRecord::kGearRatios, ratios);
  m.write32(car + CarRecord::kRatioScale, kOne);
  m.write32(0x060AA174, kOne);
  const uint32_t ratio[] = {0, 0x20000000, 0x10000000, 0x06000000, 0x05E00000};  // gears 1-4 at +8..+20
  for (uint32_t g = 1; g <= 4; ++g) m.write32(ratios + 4 + 4 * g, ratio[g]);
  apply_attract_frame(car, 2);
  EXPECT_EQ(m.read32(car + CarRecord::kYaw), 50000u);
  EXPECT_EQ(m.read32(car + CarRecord::kX), uint32_t(3 * kOne));
  EXPECT_EQ(m.read32(car + CarRecord::kWheelAngle), uint32_t(-0x20000));
  EXPECT_EQ(m.read32(car + CarRecord::kWheelSpin), 77u);
  EXPECT_EQ(m.read32(car + CarRecord::kCompression), 0x100u);
  EXPECT_EQ(m.read32(car + CarRecord::kCompression + 32), 0x900u);
  EXPECT_EQ(m.read16(car + CarRecord::kWheelKinds), 0x1234u);
  EXPECT_EQ(m.read32(car + CarRecord::kSpeed), 0x40000u);
  EXPECT_EQ(m.read32(car + CarRecord::kSpeedCopy), 0x40000u);
  EXPECT_EQ(m.read32(car + CarRecord::kVx), uint32_t(-32));          // sign-extended, << 4
  EXPECT_EQ(m.read32(car + CarRecord::kVz), 0x7FFF0u);
  EXPECT_EQ(m.read32(car + CarRecord::kVy), 0x8000u);                // next frame's y minus this
  EXPECT_EQ(m.read32(car + CarRecord::kPitchRate), uint32_t(300000 - 411775) << 4);
  EXPECT_EQ(m.read32(car + CarRecord::kYawRate), uint32_t(-300000 + 411775) << 4);
  EXPECT_EQ(m.read32(car + CarRecord::kRollRate), uint32_t(1000) << 4);
  EXPECT_EQ(m.read32(car + CarRecord::kResetHeading), uint32_t(-50000));
  EXPECT_EQ(m.read32(car + CarRecord::kSteeringLag), 0x20000u);
  EXPECT_EQ(m.read32(car + CarRecord::kSteering), 0x10000u);  // 131072 x 65536 / 55050, clamped
  EXPECT_EQ(m.read32(car + CarRecord::kPush), 0u);
  EXPECT_EQ(m.read16(car + CarRecord::kGear), 3u);
  EXPECT_EQ(m.read32(car + CarRecord::kRpm), 0x18000000u);
  EXPECT_EQ(m.read32(car + CarRecord::kTargetRpm), 0x18000000u);
  EXPECT_EQ(m.read32(car + CarRecord::kGearHold), 15u);

  // A small negative steering angle is truncated toward zero; no gear reaches the shift point
  // at a low speed, so gear 1 with its own engine speed; below 0 counts as frame 0.
  write_frame(car, 0, {.steer = 1000, .speed = 0x100});
  apply_attract_frame(car, -3);
  EXPECT_EQ(m.read32(car + CarRecord::kSteering), uint32_t(-1190));  // -1190.48 toward zero
  EXPECT_EQ(m.read16(car + CarRecord::kGear), 1u);
  EXPECT_EQ(m.read32(car + CarRecord::kRpm), 0x00200000u);
  // An engine speed past the top is held there.
  write_frame(car, 0, {.speed = 0x80000});
  apply_attract_frame(car, 0);
  EXPECT_EQ(m.read16(car + CarRecord::kGear), 4u);
  EXPECT_EQ(m.read32(car + CarRecord::kRpm), 0x225FFFFFu);
}

TEST_F(AttractTest, ActiveOnlyWhileHalfSteppingOnTheStoredCourse) {
  m.write16(kCourseNumber, 1);
  half_stepping_on(false);
  EXPECT_FALSE(attract_active());  // nothing stored yet
  take_race_data();
  EXPECT_TRUE(attract_active());
  m.full_step = true;
  EXPECT_FALSE(attract_active());
  m.full_step = false;
  m.one_field = false;  // the 30 Hz rate
  EXPECT_FALSE(attract_active());
  m.one_field = true;
  m.write16(kCourseNumber, 2);
  EXPECT_FALSE(attract_active());
}

TEST_F(AttractTest, SteeringByteFromTheSteeringValue) {
  // The car on its recording, standing, heading along it: the steering value is minus the
  // recorded steering angle over the full angle 55050 (16.16).
  struct Case {
    int32_t steer;   // recorded steering angle
    int32_t range;   // car +0x2D0
    bool mirrored;
    uint32_t byte;
  } cases[] = {
      {10 * kOne, kOne, false, 0},        // -1: 127 - 128 clamped
      {-10 * kOne, kOne, false, 255},     // +1
      {10 * kOne, kOne, true, 254},       // 126 + 128
      {-10 * kOne, kOne, true, 0},        // 126 - 128 clamped
      {-27525, 0x800000, false, 128},     // +0.5 x 128 / 128: k = 0.5 rounds away from zero
      {27525, 0x800000, false, 126},      // k = -0.5
      {-27525, 0, false, 127},            // no steering range: k = 0
      {-27525, -kOne, true, 126},
  };
  half_stepping_on(false);
  take_race_data();
  m.write32(kShotSteps, 9);
  for (const Case& c : cases) {
    write_steady(kPlayerCar1, {.steer = c.steer});
    point_at_frame(kPlayerCar1, 2);
    set_car(kPlayerCar1, 0, 0, 0);
    m.write32(kPlayerCar1 + CarRecord::kAnalogueSteering, uint32_t(c.range));
    m.write8(0x060AA82E, c.mirrored ? 1 : 0);
    attract_step(kPlayerCar1);
    EXPECT_EQ(control() >> 8, c.byte) << c.steer << " " << c.range << " " << c.mirrored;
    EXPECT_EQ(control() & 0xFF, 8u);  // standing at the recorded speed 0: neither pedal
  }
}

TEST_F(AttractTest, PedalsAndTheSlideRule) {
  // Full steering to the right (s = -1) while the car's heading error e is to the left or to
  // the right; the car runs faster along the path than the recording, which calls for the brake.
  struct Case {
    const char* gains;
    int32_t car_yaw;  // e = -car yaw
    int32_t speed;    // recorded speed
    uint32_t pedals;
  } cases[] = {
      {"", 0, 5 * kOne, 1},                // slower than the recording: accelerate
      {"", 0, 0, 2},                       // 1.0 faster: brake
      {"", 0, 0xF000, 0},                  // within the brake margin 0.16: neither
      {"", -kOne / 2, 0, 1},               // e x s = -0.5 below -0.2: the slide rule accelerates
      {"", kOne / 2, 0, 2},                // e x s = +0.5: no slide
      {"slide=0", -kOne / 2, 0, 2},        // the rule switched off
      {"slide_yaw=0.6", -kOne / 2, 0, 2},  // -0.5 is not below -0.6
  };
  half_stepping_on(false);
  m.write32(kShotSteps, 9);
  for (const Case& c : cases) {
    reset_attract_driver();
    setenv("KELVARN_ATTRACT_GAINS", c.gains, 1);
    take_race_data();
    write_steady(kPlayerCar1, {.steer = 10 * kOne, .speed = c.speed});
    point_at_frame(kPlayerCar1, 2);
    set_car(kPlayerCar1, 0, 0, c.car_yaw);
    m.write32(kPlayerCar1 + CarRecord::kVz, uint32_t(kOne));  // along the recorded heading (+z)
    m.write32(kPlayerCar1 + CarRecord::kAnalogueSteering, uint32_t(kOne));
    attract_step(kPlayerCar1);
    EXPECT_EQ(control() & 7, c.pedals) << c.gains << " " << c.car_yaw << " " << c.speed;
  }
}

TEST_F(AttractTest, PutBackOnlyOnTheFirstHalfEarlyInAShotAndWhenFar) {
  struct Case {
    bool second_half;
    int32_t shot;
    int32_t off;  // distance from the recording in x
    bool put_back;
  } cases[] = {
      {false, 0, 5 * kOne, true},  {false, 1, 5 * kOne, true},  {false, -4, 5 * kOne, true},
      {false, 2, 5 * kOne, false}, {false, 0, 3 * kOne, false}, {false, 0, 4 * kOne, false},
      {true, 0, 50 * kOne, false}, {true, 1, 5 * kOne, false},
  };
  for (const Case& c : cases) {
    half_stepping_on(c.second_half);
    take_race_data();
    calls().clear();
    write_steady(kSecondCar, {.x = 2 * kOne, .z = 7 * kOne});
    point_at_frame(kSecondCar, 3);
    set_car(kSecondCar, 2 * kOne + c.off, 7 * kOne, 0);
    m.write16(kSecondCar + CarRecord::kPad, 0xFFFF);
    m.write32(kShotSteps, uint32_t(c.shot));
    attract_step(kSecondCar);
    const std::vector<uint32_t> put_back{kCarSection, kCarHeading, kCarsCollide};
    const std::vector<uint32_t> driven{kCarStep, kCarSection, kCarHeading, kCarsCollide};
    EXPECT_EQ(calls(), c.put_back ? put_back : driven) << c.second_half << " " << c.shot << " " << c.off;
    EXPECT_EQ(m.read32(kSecondCar + CarRecord::kX), uint32_t(c.put_back ? 2 * kOne : 2 * kOne + c.off));
    EXPECT_EQ(m.read16(kSecondCar + CarRecord::kPad), c.put_back ? 0xFFFFu : uint32_t(127 << 8 | 8));
  }
}

TEST_F(AttractTest, CarRoutinesSeeTheRaceDataAndTheDemoDataComesBack) {
  half_stepping_on(false);
  take_race_data();
  write_steady(kPlayerCar1, {});
  point_at_frame(kPlayerCar1, 1);
  m.write32(kShotSteps, 9);
  attract_step(kPlayerCar1);
  // The car step and the section search ran on the race data; the heading after the swap back.
  EXPECT_EQ(calls(), (std::vector<uint32_t>{kCarStep, kCarSection, kCarHeading}));
  EXPECT_EQ(seen_data(), (std::vector<uint8_t>{kRaceData, kRaceData, kDemoData}));
  EXPECT_EQ(m.read8(kCourseDataStart), kDemoData);

  // The start: the reset and handling set-up on the demo data, the section on the race data.
  calls().clear();
  seen_data().clear();
  attract_start(kSecondCar);
  EXPECT_EQ(calls(), (std::vector<uint32_t>{kCarReset, kHandlingSetUp, kCarSection, kCarHeading}));
  EXPECT_EQ(seen_data(), (std::vector<uint8_t>{kDemoData, kDemoData, kRaceData, kDemoData}));
  EXPECT_EQ(m.read8(kCourseDataStart), kDemoData);

  // A car step that throws leaves the demo data in guest RAM and the race data in the store.
  m.add_handler(kCarStep, throwing_step, "stub");
  seen_data().clear();
  EXPECT_THROW(attract_step(kPlayerCar1), std::runtime_error);
  EXPECT_EQ(m.read8(kCourseDataStart), kDemoData);
  m.add_handler(kCarStep, record_call<kCarStep>, "stub");
  attract_step(kPlayerCar1);
  EXPECT_EQ(seen_data(), (std::vector<uint8_t>{kRaceData, kRaceData, kRaceData, kDemoData}));
}

TEST_F(AttractTest, StartCopiesCar1sSetUpToTheSecondCarAndTakesThePreviousFrame) {
  for (uint32_t k = 0; k < 20; k += 4) m.write32(kPlayerCar1 + 0x2C0 + k, 0x1100 + k);
  for (uint32_t k = 0; k < 208; k += 4) m.write32(kPlayer1Handling + k, 0x2200 + k);
  m.write32(kPlayer2Handling + 208, 0x77);  // past the copy
  m.write32(kSecondCar + 0x2D4, 0x66);
  half_stepping_on(false);
  take_race_data();
  write_frame(kSecondCar, 0, {.x = 4 * kOne});
  write_frame(kSecondCar, 1, {.x = 9 * kOne});
  point_at_frame(kSecondCar, 1);  // the controller has just taken frame 0
  attract_start(kSecondCar);
  EXPECT_EQ(m.read32(kSecondCar + 0x2C0), 0x1100u);
  EXPECT_EQ(m.read32(kSecondCar + 0x2D0), 0x1110u);
  EXPECT_EQ(m.read32(kSecondCar + 0x2D4), 0x66u);
  EXPECT_EQ(m.read32(kPlayer2Handling), 0x2200u);
  EXPECT_EQ(m.read32(kPlayer2Handling + 204), 0x2200u + 204);
  EXPECT_EQ(m.read32(kPlayer2Handling + 208), 0x77u);
  EXPECT_EQ(m.read8(kSecondCar + CarRecord::kPlace), 2u);
  EXPECT_EQ(m.read16(kSecondCar + CarRecord::kMoving), 1u);
  EXPECT_EQ(m.read32(kSecondCar + CarRecord::kX), uint32_t(4 * kOne));
  point_at_frame(kPlayerCar1, 1);
  attract_start(kPlayerCar1);
  EXPECT_EQ(m.read8(kPlayerCar1 + CarRecord::kPlace), 1u);
}

TEST_F(AttractTest, LogWritesItsHeaderALineAStepAndTheWordsLine) {
  test::TempDir dir;
  const std::string path = (dir / "attract.log").string();
  setenv("KELVARN_ATTRACT_LOG", path.c_str(), 1);
  setenv("KELVARN_ATTRACT_WORDS", "8c,100,zz", 1);
  half_stepping_on(false);
  m.write16(kCourseNumber, 1);
  take_race_data();
  m.field = 42;
  write_steady(kPlayerCar1, {.y = kOne, .speed = 3 * kOne});
  point_at_frame(kPlayerCar1, 3);
  m.write32(kPlayerCar1 + CarRecord::kY, uint32_t(kOne + kOne / 2));
  m.write32(kPlayerCar1 + CarRecord::kSpeed, uint32_t(2 * kOne));
  m.write32(kPlayerCar1 + CarRecord::kWallDepth, 7);
  m.write8(kPlayerCar1 + CarRecord::kContact, 0xFF);
  m.write16(kPlayerCar1 + CarRecord::kGear, 3);
  m.write32(kPlayerCar1 + CarRecord::kRpm, 0x1234);
  m.write32(kPlayerCar1 + CarRecord::kThrottle, 0xAB);
  m.write32(kPlayerCar1 + CarRecord::kShiftTimer, 0x10);
  m.write32(kPlayerCar1 + CarRecord::kAnalogueSteering, uint32_t(kOne));
  m.write8(kShot + 1, 0x01);
  m.write32(kShotSteps, 5);
  attract_step(kPlayerCar1);
  unsetenv("KELVARN_ATTRACT_WORDS");
  m.write8(kShot + 1, 0x02);
  attract_step(kPlayerCar1);
  reset_attract_driver();  // closes the log
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "field\tcourse\tcar\tframe\tsub\tshot\tsnap\tdist\talong\tlateral\tdy\tdyaw\tv\tvrec\tsteer\tpedal\twall\t"
            "ground\tshown\n"
            "42\t1\t0\t3\t0\t5\t0\t0.0000\t0.0000\t-0.0000\t0.5000\t0.0000\t2.0000\t3.0000\t127\t1\t7\t-1\t1\t3\t1234\tab\t0\t10\n"
            "# 8c=1234 100=7\n"
            "42\t1\t0\t3\t0\t5\t0\t0.0000\t0.0000\t-0.0000\t0.5000\t0.0000\t2.0000\t3.0000\t127\t1\t7\t-1\t0\t3\t1234\tab\t0\t10\n");
}

TEST_F(AttractTest, NoLogWithoutAPathOrWhenTheFileCannotBeOpened) {
  setenv("KELVARN_ATTRACT_LOG", "/nonexistent-folder/attract.log", 1);
  half_stepping_on(false);
  take_race_data();
  write_steady(kPlayerCar1, {});
  point_at_frame(kPlayerCar1, 1);
  EXPECT_NO_THROW(attract_step(kPlayerCar1));
  EXPECT_EQ(calls().size(), 3u);
}

TEST(AttractPathTest, BothCarsFollowTheCheckedInPathBitForBit) {
  orv::throw_fatal_errors = true;
  const std::vector<test::AttractPathRow> rows = test::run_attract_path();
  orv::throw_fatal_errors = false;
  reset_attract_driver();
  const std::vector<test::AttractPathRow>& expected = test::attract_path_expected();
  ASSERT_EQ(rows.size(), 2u * test::kAttractPathFields);
  ASSERT_EQ(expected.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    ASSERT_EQ(rows[i], expected[i]) << "field " << i / 2 << " car " << i % 2 + 1;
}

}  // namespace
}  // namespace kelvarn::game
