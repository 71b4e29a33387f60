// The car controllers and draw routines on the oval: the routines of other subsystems each one
// calls, in order (recording stubs), the words it writes and the CPU bit kept at every hand-over;
// the installers, the car reset and finish poses, the engine sounds, places, catch-up, the end of
// a race and the results store.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "car_bench_fixture.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/frame_words.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06007000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/port/page_06014000.h"
#include "game/port_registry.h"
#include "game/render_hooks.h"
#include "game/sound_requests.h"
#include "support/car_image.h"
#include "support/mini_course.h"
#include "support/recording_hooks.h"
#include "car_routine_stubs.h"

namespace kelvarn::game {
namespace {

using test::CarImage;
using test::fx;
using test::MiniCourse;

// Runs the car routines against machine memory: a test plants words in the two car records and the
// shared game words, calls a routine, then compares memory and the log of stubbed calls. The
// fixture puts both cars on the first start entry in race state 6, so a test writes only what its
// case changes. Inside a test nothing is reset between table rows beyond what the loop writes, so
// state left by one row reaches the next. Game mode, race kind and the half-step switches steer
// several routines and have to be set before the call.
constexpr uint32_t kP1 = kPlayerCar1, kP2 = kSecondCar;
constexpr uint32_t kView1 = 0x060D1000, kView2 = 0x060D1800;

class CarControllersTest : public CarBenchTest {
 protected:
  // The stubs go in after the port handlers, so that at a shared address the stub is the later
  // registration. The course and game words are in place before the cars are set up, since the car
  // reset finds its start entry through kCourseOffset4.
  void SetUp() override {
    CarBenchTest::SetUp();
    register_port_handlers(m);
    install_car_routine_stubs(m);
    course.write();
    m.write32(0x060AAA5C, 0x002CF800);  // the pad recording buffer
    const int16_t cases[] = {8, 50, 112};
    for (uint32_t i = 0; i < 3; ++i) m.write16(0x06008BDC + 2 * i, uint16_t(cases[i]));
    f_06009938();
    m.write16(kGameMode, 0);
    m.write16(kCourseNumber, 0);
    m.write16(kCourseOffset4, 0);
    m.write16(0x060AA01A, 0x0400);  // both cars shown
    m.write16(0x060AA01E, 0x0400);
    for (uint32_t car : {kP1, kP2}) {
      m.write8(car + CarRecord::kRaceState, 6);
      f_0600609c(car, kStartTable);
      f_060090fc(car);
    }
    // The reset in f_0600609c leaves race state 4, so 6 has to be written again once both cars are
    // set up.
    m.write8(kP2 + CarRecord::kRaceState, 6);
    m.write8(kP1 + CarRecord::kRaceState, 6);
  }
  MiniCourse course = MiniCourse::oval();
  CarImage p1{kP1}, p2{kP2};
};

// Race kind 2 changes only the draw routine that f_06005ff4 installs. Car 2's two-player pair,
// 0x060061DD and 0x060066BD, is an even routine address with bit 0 set, the bit that later
// hand-overs have to keep.
TEST_F(CarControllersTest, InstallersWriteEachRaceKindsRoutines) {
  for (uint8_t kind : {0, 2}) {
    m.write8(kRaceKind, kind);
    f_06005ff4();
    EXPECT_EQ(p1.u32(CarRecord::kController), 0x06006030u);
    EXPECT_EQ(p1.u32(CarRecord::kDrawRoutine), kind == 2 ? 0x06006710u : 0x06006638u);
  }
  f_0600600c();
  EXPECT_EQ(p2.u32(CarRecord::kController), 0x06006078u);
  f_06006014();
  EXPECT_EQ(p1.u32(CarRecord::kController), 0x0600619Cu);
  EXPECT_EQ(p1.u32(CarRecord::kDrawRoutine), 0x06006680u);
  EXPECT_EQ(p2.u32(CarRecord::kController), 0x060061DDu);
  EXPECT_EQ(p2.u32(CarRecord::kDrawRoutine), 0x060066BDu);
  for (int16_t mode : {0, 4}) {
    stub_log().clear();
    m.write16(kGameMode, uint16_t(mode));
    f_06006214();
    EXPECT_EQ(stub_log(), (std::vector<StubCall>{{mode == 0 ? 0x0600C664u : 0x0600C824u, 0, 0, 0}}));
  }
}

// A start entry is four words, x, y, z and yaw, at table + 4 x kCourseOffset4: offset 8 gives byte
// 32, the third entry. The reset heading is the yaw negated, and the moving word is planted as 1
// so that its clearing shows.
TEST_F(CarControllersTest, CarResetTakesTheCoursesStartEntry) {
  const uint32_t table = 0x060D9000;
  m.write16(kCourseOffset4, 8);
  for (uint32_t i = 0; i < 4; ++i) m.write32(table + 32 + 4 * i, 0x10000 * (i + 1));
  for (uint8_t kind : {0, 2}) {
    p1.put8(CarRecord::kSetupKind, kind);
    p1.put16(CarRecord::kMoving, 1);
    f_0600609c(kP1, table);
    EXPECT_EQ(p1.u16(CarRecord::kMoving), 0u);
    EXPECT_EQ(p1.u8(CarRecord::kRaceState), 4u);
    EXPECT_EQ(p1.u32(CarRecord::kX), 0x10000u);
    EXPECT_EQ(p1.u32(CarRecord::kY), 0x20000u);
    EXPECT_EQ(p1.u32(CarRecord::kZ), 0x30000u);
    EXPECT_EQ(p1.u32(CarRecord::kYaw), 0x40000u);
    EXPECT_EQ(p1.s32(CarRecord::kResetHeading), -0x40000);
    EXPECT_EQ(p1.u32(CarRecord::kMass), 0x03E80000u);
    EXPECT_EQ(p1.u32(CarRecord::kPitchInertia), 0x08F40000u);
    EXPECT_EQ(p1.u32(CarRecord::kYawInertia), 0x08F40000u);
    EXPECT_EQ(p1.u32(CarRecord::kRollInertia), 0x04B00000u);
    for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(p1.u32(CarRecord::kCompression + 4 * w), 0x33333u);
    // Setup kind 2 gets 1.25 times the usual force scale, rounded down: 0x02DEC08F becomes
    // 0x039670B2. The shared word at 0x060AA100 keeps the plain value for both kinds, and the
    // catch-up test takes that word as its base.
    EXPECT_EQ(p1.u32(CarRecord::kForceScale), kind == 2 ? 0x039670B2u : 0x02DEC08Fu);
    EXPECT_EQ(p1.u32(CarRecord::kRpm), 0x03200000u);
    EXPECT_EQ(m.read32(0x060AA100), 0x02DEC08Fu);
    EXPECT_EQ(m.read32(0x060AA16C), 0x03840000u);
    EXPECT_EQ(m.read32(0x060AA170), 0x0048D15Au);
    EXPECT_EQ(m.read32(0x060AA174), 0x03BAEDFEu);
  }
}

// A finish pose is nine words, or 36 bytes, so course 2 begins at 2 x 36 = 72. The planted 77s and
// the 5 make it visible that the six words from kPush on and the wheel angle are zeroed as the
// pose is taken.
TEST_F(CarControllersTest, FinishPoseTakesNineWordsAndSettlesTheCar) {
  const uint32_t table = 0x060D9000;
  m.write16(kCourseNumber, 2);
  for (uint32_t i = 0; i < 9; ++i) m.write32(table + 72 + 4 * i, 0x1000 * (i + 1));
  for (uint32_t i = 0; i < 6; ++i) p1.put32(CarRecord::kPush + 4 * i, 77);
  p1.put32(CarRecord::kWheelAngle, 5);
  f_06007ab2(kP1, table);
  const uint32_t order[] = {CarRecord::kX, CarRecord::kY, CarRecord::kZ, CarRecord::kPitch, CarRecord::kYaw,
                            CarRecord::kRoll, CarRecord::kVx, CarRecord::kVy, CarRecord::kVz};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(p1.u32(order[i]), 0x1000 * (i + 1)) << i;
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(p1.u32(CarRecord::kPush + 4 * i), 0u) << i;
  EXPECT_EQ(p1.u32(CarRecord::kWheelAngle), 0u);
  for (uint32_t w = 0; w < 4; ++w) EXPECT_EQ(p1.u32(CarRecord::kCompression + 4 * w), 0x23D70u);
}

// One controller run. controller_before is planted in the record because a hand-over takes bit 0
// from the word already there: with 0x06006031 planted, f_06006030 hands over to 0x06006229, while
// an even word would lead to 0x06006228.
struct ControllerCase {
  const char* name;
  void (*run)(uint32_t, uint32_t);
  uint32_t car;
  int16_t mode;
  uint32_t controller_before;
  std::vector<StubCall> calls;
  uint32_t controller_after;  // 0: unchanged
};

TEST_F(CarControllersTest, EachControllerCallsItsRoutinesAndHandsOverKeepingBit0) {
  const uint32_t b1 = 0x060AA012, b2 = 0x060AA026;
  // Only the first steps and the two-player finish steps hand over; the other rows must leave
  // their own address in place. A player's first step logs the car step, one further routine and
  // 0x0601D074 with 257, while the ghost's two rows log nothing.
  const ControllerCase cases[] = {
      {"one view first", f_06006030, kP1, 0, 0x06006031, {{0x0601633C, kP1}, {0x0601BC94}, {0x0601D074, 257}}, 0x06006229},
      {"one view running", f_06006228, kP1, 0, 0x06006228, {{0x0601633C, kP1}}, 0},
      {"one view racing", f_060062f4, kP1, 0, 0x060062F4, {{0x0601633C, kP1}}, 0},
      {"ghost first", f_06006078, kP2, 0, 0x06006078, {}, 0x06006254},
      {"ghost running", f_06006254, kP2, 0, 0x06006254, {}, 0},
      {"player 1 first", f_0600619c, kP1, 10, 0x0600619C, {{0x060163EC, kP1, b1}, {0x0601BDF8}, {0x0601D074, 257}},
       0x06006274},
      {"player 2 first", f_060061dc, kP2, 10, 0x060061DD, {{0x060163EC, kP2, b2}, {0x0601BDF8}, {0x0601D074, 257}},
       0x060062B5},
      {"player 1 running", f_06006274, kP1, 10, 0x06006274, {{0x060163EC, kP1, b1}}, 0},
      {"player 2 running", f_060062b4, kP2, 10, 0x060062B5, {{0x060163EC, kP2, b2}}, 0},
      {"player 1 racing", f_06006360, kP1, 10, 0x06006360, {{0x060163EC, kP1, b1}}, 0},
      {"player 2 racing", f_060063a8, kP2, 10, 0x060063A9, {{0x060163EC, kP2, b2}}, 0},
      {"stopped", f_060063f0, kP1, 0, 0x060063F0, {}, 0},
      {"one view finished", f_06006470, kP1, 0, 0x06006471, {{0x0601633C, kP1}}, 0},
      {"player 1 finished", f_060064be, kP1, 10, 0x060064BE, {{0x060163EC, kP1, b1}}, 0},
      {"player 2 finished", f_0600650e, kP2, 10, 0x0600650F, {{0x060163EC, kP2, b2}}, 0},
      {"player 1 finish", f_06006490, kP1, 10, 0x06006490, {{0x060163EC, kP1, b1}}, 0x060064BE},
      {"player 2 finish", f_060064e0, kP2, 10, 0x060064E1, {{0x060163EC, kP2, b2}}, 0x0600650F},
  };
  for (const ControllerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is written before f_06014270, as in the other tests that call it. The controller
    // word is planted last, since rows share two car records and would otherwise start from the
    // address an earlier row handed over to.
    m.write16(kGameMode, uint16_t(c.mode));
    f_06014270(kP1);
    f_06014270(kP2);
    m.write8(kStartPlace, 7);
    m.write32(c.car + CarRecord::kController, c.controller_before);
    stub_log().clear();
    c.run(0, c.car);
    EXPECT_EQ(stub_log(), c.calls);
    EXPECT_EQ(m.read32(c.car + CarRecord::kController), c.controller_after ? c.controller_after : c.controller_before);
  }
}

// Start place 7 reaches the one-view car, but the two-player first steps give places 1 and 2
// although kStartPlace still holds 7. Race state 4 shows that the controller ran the car reset, as
// the fixture had left 6.
TEST_F(CarControllersTest, FirstStepsResetTheCarAndTakeItsPlace) {
  m.write8(kStartPlace, 7);
  f_06006030(0, kP1);
  EXPECT_EQ(p1.u8(CarRecord::kPlace), 7u);
  EXPECT_EQ(p1.u8(CarRecord::kRaceState), 4u);
  EXPECT_EQ(p1.u16(CarRecord::kMoving), 0u);
  m.write16(kGameMode, 10);
  f_0600619c(0, kP1);
  f_060061dc(0, kP2);
  EXPECT_EQ(p1.u8(CarRecord::kPlace), 1u);
  EXPECT_EQ(p2.u8(CarRecord::kPlace), 2u);
}

TEST_F(CarControllersTest, RacingControllerRunsTheClocksOnlyLiveAndOnWholeSteps) {
  m.write16(kGameMode, 0);
  f_06014270(kP1);
  // The word at +0x534 is read once after f_06014270 and put back before each pass, so both are
  // measured from the same start. Live state 0 takes +0x504 from 0 to 1 and +0x534 down by one;
  // replay state 2 moves neither.
  const uint32_t countdown = m.read32(kP1 + 0x534);
  for (uint16_t state : {0, 2}) {
    p1.put16(CarRecord::kState, state);
    m.write32(kP1 + 0x504, 0);
    m.write32(kP1 + 0x534, countdown);
    f_060062f4(0, kP1);
    EXPECT_EQ(m.read32(kP1 + 0x504), state == 2 ? 0u : 1u) << state;
    EXPECT_EQ(m.read32(kP1 + 0x534), state == 2 ? countdown : countdown - 1) << state;
  }
  // At 60 Hz the second half of a step runs no clock.
  p1.put16(CarRecord::kState, 0);
  m.write32(kP1 + 0x504, 0);
  m.one_field = true;
  m.sub = true;
  f_060062f4(0, kP1);
  EXPECT_EQ(m.read32(kP1 + 0x504), 0u);
}

TEST_F(CarControllersTest, StoppedCarClearsTheWordItsSplitListStartsAt) {
  // +0x56C holds an address, not a time: the word it points at is the one to be cleared.
  m.write32(kP1 + 0x56C, 0x060AA404);
  m.write32(0x060AA404, 0x12345);
  f_060063f0(0, kP1);
  EXPECT_EQ(m.read32(0x060AA404), 0u);
}

TEST_F(CarControllersTest, OneViewFinishStoresTheLapAndCopiesThePoseUnlessReplaying) {
  // The live pass fills the split lists and the lap start, and the replay pass expects 0 in them.
  // They must therefore be cleared in between, where only f_06014270 and the controller itself
  // run.
  for (uint16_t state : {0, 2}) {
    SCOPED_TRACE(state);
    m.write16(kGameMode, 4);
    f_06014270(kP1);
    p1.put16(CarRecord::kState, state);
    p1.put16(CarRecord::kLapIndex, 1);
    p1.put32(CarRecord::kSpeed, 0);
    // Lap times lie at +0x510 + 4 x lap index, so lap index 1 uses +0x514. The race time is at
    // +0x50C.
    m.write32(kP1 + 0x514, 0x00012000);
    m.write32(kP1 + 0x50C, 0x00024000);
    // Both planted addresses are odd, so the finish must end at 0x06006471 and 0x060068E1: the
    // draw routine word keeps bit 0 just as the controller word does.
    m.write32(kP1 + CarRecord::kController, 0x060062F5);
    m.write32(kP1 + CarRecord::kDrawRoutine, 0x06006639);
    m.write32(0x060AA9E8, 99);
    m.write16(0x060AA01A, 0x0400);
    stub_log().clear();
    f_0600640c(0, kP1);
    EXPECT_EQ(p1.u16(CarRecord::kMoving), 2u);
    EXPECT_EQ(p1.u32(CarRecord::kController), 0x06006471u);
    EXPECT_EQ(p1.u32(CarRecord::kDrawRoutine), 0x060068E1u);
    EXPECT_EQ(m.read32(0x060AA9E8), 0u);
    // Memory is big-endian, so this byte is the upper half of the 0x0400 planted above: 4 has
    // become 2.
    EXPECT_EQ(m.read8(0x060AA01A), 2u);
    EXPECT_EQ(p1.u32(CarRecord::kX), uint32_t(fx(course.start().x)));  // the finish pose, not moving
    const uint32_t block = kP1 + CarRecord::kRaceTimes;
    if (state == 2) {
      EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x0601633C, kP1}}));
      EXPECT_EQ(m.read32(kLapSplitList1), 0u);
      EXPECT_EQ(m.read32(block + RaceTimes::kLapStart), 0u);
    } else {
      EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x06011CDC, block}, {0x060121BE, kP1, 1}, {0x0601633C, kP1}}));
      EXPECT_EQ(m.read32(kLapSplitList1), 0x00012000u);  // the lap entry stored
      EXPECT_EQ(m.read32(kSplitList1), 0x00024000u);     // and the race time at the line
      EXPECT_EQ(m.read32(block + RaceTimes::kLapStart), 0x00024000u);
      EXPECT_EQ(m.read8(block + RaceTimes::kBestLap), 0u);
    }
  }
}

TEST_F(CarControllersTest, TwoPlayerClockStopClosesTheLap) {
  m.write16(kGameMode, 10);
  f_06014270(kP1);
  p1.put16(CarRecord::kLapIndex, 0);
  p1.put32(CarRecord::kSpeed, 0);
  // Lap index 0 uses the word at +0x510, and on a first lap the lap time equals the race time, so
  // both are planted alike. Stopping the clock carries that time to +0x508, to the lap split list
  // and to the best lap.
  m.write32(kP1 + 0x510, 0x00013000);
  m.write32(kP1 + 0x50C, 0x00013000);
  f_06006530(kP1);
  EXPECT_EQ(p1.u16(CarRecord::kMoving), 2u);
  EXPECT_EQ(m.read32(kP1 + 0x508), 0x00013000u);
  EXPECT_EQ(m.read32(kLapSplitList1), 0x00013000u);
  EXPECT_EQ(m.read8(kP1 + 0x530), 0u);  // the new-best flag cleared
  // One word holds the flag in its top byte and the time in the low 24 bits, hence the mask.
  EXPECT_EQ(m.read32(kP1 + 0x530) & 0xFFFFFF, 0x013000u);
  EXPECT_EQ(m.read8(kSplitRequest), 1u);
}

struct DrawCase {
  const char* name;
  void (*run)(uint32_t, uint32_t);
  uint32_t view, car;
  std::vector<StubCall> calls;
};

TEST_F(CarControllersTest, EachDrawRoutineDrawsItsModelsInOrder) {
  // The rows rely on the fixture's shown words and race state 6. In the two-player views the
  // view's own car is drawn before the other, with 1 as the middle number of the draw where the
  // one-view routines pass 0.
  const DrawCase cases[] = {
      {"one view", f_06006638, kView1, kP1,
       {{0x0601310C, kP1, 0x060AA178, kView1}, {0x06010680, kP1, kView1}, draw(kView1, 0, kP1)}},
      {"sections only", f_06006668, kView1, kP1, {}},
      {"player 1 start", f_06006680, kView1, kP1,
       {{0x0601327C, kP1, 0x060AA178, kView1}, {0x06010674, kP1, kView1}, draw(kView1, 1, kP1), draw(kView1, 1, kP2)}},
      {"player 2 start", f_060066bc, kView2, kP2,
       {{0x060133B0, kP2, 0x060AA190, kView2}, {0x06010674, kP2, kView2}, draw(kView2, 1, kP2), draw(kView2, 1, kP1)}},
      {"signal without model", f_060066f8, kView1, kP1, {{0x06013E50, kP1, 0x060AA178}, draw(kView1, 0, kP1)}},
      {"replay", f_06006710, kView1, kP1, {{0x06013F30, kP1, 0x060AA178, kView1}, draw(kView1, 0, kP1)}},
      {"common", f_0600680c, kView1, kP1, {draw(kView1, 0, kP1)}},
      {"racing", f_06006754, kView1, kP1, {{0x06010680, kP1, kView1}, draw(kView1, 0, kP1)}},
      {"car and near sections", f_06006848, kView1, kP1, {draw(kView1, 0, kP1)}},
      {"player 1 after start", f_06006858, kView1, kP1,
       {{0x06010674, kP1, kView1}, draw(kView1, 1, kP1), draw(kView1, 1, kP2)}},
      {"player 2 after start", f_0600689c, kView2, kP2,
       {{0x06010674, kP2, kView2}, draw(kView2, 1, kP2), draw(kView2, 1, kP1)}},
      {"one view finished", f_060068e0, kView1, kP1, {draw(kView1, 0, kP1)}},
      {"player 1 finished", f_06006920, kView1, kP1, {draw(kView1, 1, kP1), draw(kView1, 1, kP2)}},
      {"player 2 finished", f_06006954, kView2, kP2, {draw(kView2, 1, kP2), draw(kView2, 1, kP1)}},
      {"CPU car", f_06006988, kView1, cpu_car(0), {draw(kView1, 0, cpu_car(0))}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    stub_log().clear();
    c.run(c.view, c.car);
    EXPECT_EQ(stub_log(), c.calls);
  }
}

TEST_F(CarControllersTest, DrawRoutinesFollowTheirFlags) {
  // Not shown: the own car is left out, the other car is drawn.
  m.write16(0x060AA01E, 0);
  f_060066bc(kView2, kP2);
  EXPECT_EQ(stub_log().back(), draw(kView2, 1, kP1));
  EXPECT_EQ(stub_log().size(), 3u);
  // The race view flag brings the second model and the shown car.
  stub_log().clear();
  m.write8(0x060AFE7C, 1);
  m.write16(0x060AA01A, 0);
  f_0600680c(kView1, kP1);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x06010680, kP1, kView1}}));
  // A finished car in a race: no second model; the section counts become 5 and 4.
  stub_log().clear();
  m.write16(kGameMode, 2);
  // Car 1's shown word is still 0 and the race view flag still 1 from the step above. The car is
  // drawn all the same and without a second model, so the finished routine heeds neither here.
  f_060068e0(kView1, kP1);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{draw(kView1, 0, kP1)}));
  EXPECT_EQ(m.read32(0x060AA000), 0x00050005u);
  f_06006954(kView2, kP2);
  EXPECT_EQ(m.read32(0x060AA020), 0x00040004u);
  // After the finish of either car the two-player draw has no second model.
  stub_log().clear();
  p2.put8(CarRecord::kRaceState, 8);
  m.write16(0x060AA01A, 0x0400);
  // Car 2's shown word has been 0 since the start of the test, yet it is drawn here: a view's
  // shown word hides its own car, not the other one.
  f_06006858(kView1, kP1);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{draw(kView1, 1, kP1), draw(kView1, 1, kP2)}));
  // A CPU car out of sight goes to the host.
  test::RecordingHooks hooks;
  RenderHooksScope scope(hooks);
  f_06006990(kView1, cpu_car(3));
  ASSERT_EQ(hooks.calls.size(), 1u);
  EXPECT_EQ(hooks.calls[0].name, "host_draw_car_out_of_sight");
}

TEST_F(CarControllersTest, GhostBlinksUnlessTheProgressFlagSaysOtherwise) {
  m.write16(0x060AA182, 0);
  // The counter at 0x060AA182 goes up once a call and the draw's middle number alternates with it:
  // from 0, three calls give 3, 0, 3.
  for (int i = 0; i < 3; ++i) f_06006784(kView1, kP2);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{draw(kView1, 3, kP2), draw(kView1, 0, kP2), draw(kView1, 3, kP2)}));
  EXPECT_EQ(m.read16(0x060AA182), 3u);
  stub_log().clear();
  m.write8(0x06040062, 8);
  f_06006784(kView1, kP2);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{draw(kView1, 0, kP2)}));
  EXPECT_EQ(m.read16(0x060AA182), 3u);
}

TEST_F(CarControllersTest, GhostHandOverAtTheGoAndOnceTheMusicStarted) {
  // The cases plant 0x10 as controller and 0x11 as draw routine, so a field that still holds its
  // marker was not handed over.
  struct Case {
    int16_t state;
    uint16_t phase;
    uint32_t controller, draw;
    uint16_t moving, phase_after;
  };
  // In state 4, phase 2 sets the controller and the moving word, and phase 6 brings in the
  // blinking draw routine 0x06006784; both end at phase 4. Phase 5 is left alone, and so is phase
  // 2 in state 0.
  const Case cases[] = {
      {4, 2, 0x06006340, 0x11, 1, 4}, {4, 6, 0x10, 0x06006784, 0, 4}, {4, 5, 0x10, 0x11, 0, 5}, {0, 2, 0x10, 0x11, 0, 2},
  };
  for (const Case& c : cases) {
    p2.put16(CarRecord::kState, uint16_t(c.state));
    p2.put32(CarRecord::kController, 0x10);
    p2.put32(CarRecord::kDrawRoutine, 0x11);
    p2.put16(CarRecord::kMoving, 0);
    m.write16(0x060AA180, c.phase);
    f_060067a4();
    EXPECT_EQ(p2.u32(CarRecord::kController), c.controller);
    EXPECT_EQ(p2.u32(CarRecord::kDrawRoutine), c.draw);
    EXPECT_EQ(p2.u16(CarRecord::kMoving), c.moving);
    EXPECT_EQ(m.read16(0x060AA180), c.phase_after);
  }
}

TEST_F(CarControllersTest, PositionListHoldsPlayerCar1AndEightRecords0x200Apart) {
  p1.put16(CarRecord::kMoving, 1);
  // Each field gets 0x100 x record + field number, so a list word names its source: word 5 must be
  // 0x101, the z of record 1. Record 0 is player car 1, and records 1 to 8 start at kSecondCar.
  for (uint32_t k = 0; k < 9; ++k) {
    const uint32_t car = k == 0 ? kP1 : kP2 + 0x200 * (k - 1);
    for (uint32_t i = 0; i < 4; ++i)
      m.write32(car + std::array{CarRecord::kX, CarRecord::kZ, CarRecord::kVx, CarRecord::kVz}[i], 0x100 * k + i);
  }
  f_060067d0();
  EXPECT_EQ(m.read16(0x060AA02E), 1u);
  for (uint32_t w = 0; w < 36; ++w) EXPECT_EQ(m.read32(0x060AFD00 + 4 * w), 0x100 * (w / 4) + w % 4) << w;
}

TEST_F(CarControllersTest, EngineSoundsOnTheSecondHalfWriteTheEngineWordsAndFlags) {
  m.one_field = true;
  m.sub = true;
  for (uint32_t car : {kP1, kP2}) {
    CarImage c{car};
    c.put32(CarRecord::kRpm, 3000 << 16);
    // 0x8000 >> 11 is 16, and 0x8000 << 21 falls outside 32 bits, so the level is 16 and is held
    // to 15.
    c.put32(CarRecord::kThrottle, 0x8000);
    c.put16(CarRecord::kMoving, 1);
    c.put8(CarRecord::kPrevContact, 0);
    c.put8(CarRecord::kContact, 0x0F);
    c.put32(CarRecord::kWallDepth, 0x5800);  // doubled: 0xB000, a scrape
    c.put8(CarRecord::kSoundFlags, 0);
    car_sound_half_step(car, car == kP1 ? 0x060AA012 : 0x060AA026);
    const uint32_t words = car == kP1 ? kEngineWords1 : kEngineWords2;
    EXPECT_EQ(m.read32(words), 3000u + 69);
    EXPECT_EQ(m.read32(words + 4), 15u);
    // 5 is 1 for the landing, contact having gone from 0 to 0x0F, plus 4 for the scrape. With
    // 0x57FF below, the doubled depth is 0xAFFE and the 4 is missing.
    EXPECT_EQ(c.u8(CarRecord::kSoundFlags), 5u);
  }
  EXPECT_TRUE(stub_log().empty());  // the full update runs on the first half
  m.write32(kEngineWords1, 0);
  p1.put8(CarRecord::kSoundFlags, 0);
  p1.put32(CarRecord::kWallDepth, 0x57FF);
  // The level: ((throttle >> 11) & 0x1FFFE) | (throttle << 21), 15 from 16 up (signed), else its low bits.
  for (const auto& [throttle, level] : {std::pair{0x1000u, 2u}, {0x0100u, 15u}, {0x0400u, 0u}}) {
    p1.put32(CarRecord::kThrottle, throttle);
    car_sound_half_step2(kP1);
    EXPECT_EQ(m.read32(kEngineWords1), 3069u);
    EXPECT_EQ(m.read32(kEngineWords1 + 4), level) << std::hex << throttle;
  }
  EXPECT_EQ(p1.u8(CarRecord::kSoundFlags), 1u);  // landed, no scrape
  // A stopped or replaying car leaves the words alone.
  for (uint32_t field : {CarRecord::kMoving, CarRecord::kState}) {
    m.write32(kEngineWords1, 0);
    p1.put16(CarRecord::kMoving, 1);
    p1.put16(CarRecord::kState, 0);
    p1.put16(field, 2);
    car_sound_half_step2(kP1);
    EXPECT_EQ(m.read32(kEngineWords1), 0u);
  }
  // With sub clear the full car step runs, even though kState is still 2 from the last pass of the
  // loop.
  m.sub = false;
  car_sound_half_step2(kP1);
  EXPECT_EQ(stub_log(), (std::vector<StubCall>{{0x0601633C, kP1}}));
}

TEST_F(CarControllersTest, TwoPlayerPlacesByLapsMarkersThenPositionAlongTheCourse) {
  struct Case {
    int16_t laps1, laps2, marker1, marker2;
    double z1, z2;
    uint8_t place1;
  };
  // Car 1's course direction is +z on the start straight.
  const Case cases[] = {
      {2, 1, 5, 90, 0, 0, 1}, {1, 2, 90, 5, 0, 0, 2}, {1, 1, 10, 9, 0, 0, 1}, {1, 1, 9, 10, 0, 0, 2},
      {1, 1, 9, 9, 5, 4, 1},  {1, 1, 9, 9, 4, 5, 2},  {1, 1, 9, 9, 4, 4, 1},  // a tie goes to car 1
  };
  for (const Case& c : cases) {
    p1.put16(CarRecord::kLapMarks, uint16_t(c.laps1));
    p2.put16(CarRecord::kLapMarks, uint16_t(c.laps2));
    p1.put16(CarRecord::kLapMarker, uint16_t(c.marker1));
    p2.put16(CarRecord::kLapMarker, uint16_t(c.marker2));
    p1.put32(CarRecord::kCourseDirX, 0);
    p1.put32(CarRecord::kCourseDirZ, 0x10000);
    p1.put32(CarRecord::kZ, uint32_t(fx(c.z1)));
    p2.put32(CarRecord::kZ, uint32_t(fx(c.z2)));
    p1.put32(CarRecord::kX, 0);
    p2.put32(CarRecord::kX, uint32_t(fx(3)));  // across the course: no effect
    f_060084d0();
    EXPECT_EQ(p1.u8(CarRecord::kPlace), c.place1);
    EXPECT_EQ(p2.u8(CarRecord::kPlace), 3u - c.place1);
  }
}

TEST_F(CarControllersTest, CatchUpScalesTheTrailersGearingByTheGap) {
  m.write32(0x060AA100, 0x02DEC08F);
  m.write8(0x060AA826, 0);
  p1.put32(CarRecord::kRatioScale, 7);
  f_060079e8();
  EXPECT_EQ(p1.u32(CarRecord::kRatioScale), 7u);  // off
  m.write8(0x060AA826, 1);
  struct Case {
    uint8_t place1;
    int16_t marks1, marker1, marks2, marker2;
    uint32_t trailer_scale;
  };
  // The gap is counted in markers, 256 to a lap: the last row gives 5 + 256 - 250 = 11. It is
  // capped at 38: the first row's cars are 50 markers apart, yet 177408 is (731 - 38) << 8.
  const Case cases[] = {{1, 0, 60, 0, 10, 177408}, {2, 1, 10, 1, 30, (731u - 20) << 8}, {1, 1, 5, 0, 250, (731u - 11) << 8}};
  for (const Case& c : cases) {
    p1.put8(CarRecord::kPlace, c.place1);
    p1.put16(CarRecord::kLapMarks, uint16_t(c.marks1));
    p1.put16(CarRecord::kLapMarker, uint16_t(c.marker1));
    p2.put16(CarRecord::kLapMarks, uint16_t(c.marks2));
    p2.put16(CarRecord::kLapMarker, uint16_t(c.marker2));
    f_060079e8();
    const CarImage& leader = c.place1 == 1 ? p1 : p2;
    const CarImage& trailer = c.place1 == 1 ? p2 : p1;
    const int32_t gap = int32_t(731 - (c.trailer_scale >> 8));
    EXPECT_EQ(leader.u32(CarRecord::kRatioScale), 0x30000u);
    EXPECT_EQ(leader.u32(CarRecord::kForceScale), 0x02DEC08Fu);
    EXPECT_EQ(trailer.u32(CarRecord::kRatioScale), c.trailer_scale);
    // The trailer's force scale rises by 4.0 for each marker of gap + 37: a gap of 20 adds 57 <<
    // 18, or 228.0. The leader's 0x30000 is 768 << 8, what the same ratio formula gives at a gap
    // of -37, where the added force is 0.
    EXPECT_EQ(trailer.u32(CarRecord::kForceScale), 0x02DEC08Fu + (uint32_t(gap + 37) << 18));
  }
}

struct EndCase {
  const char* name;
  int16_t mode, course;
  uint8_t race_state, place, race_kind, flags;
  uint32_t successor;  // byte offset into the successor table
  int16_t course_after;
  uint8_t flags_after, progress_after;
};

TEST_F(CarControllersTest, EndOfRaceChoosesTheNextScreen) {
  // Race state 8 is a finish and 10 a time over. A championship win on course 1 or 2 takes offset
  // 8 and the next course; a loss on course 2 or a time over on course 3 sets the flag byte at
  // 0x060AA82A and takes offset 12. The replay row has place 1, but its flag still holds 1 from
  // the loss, so the course does not move on.
  const EndCase cases[] = {
      {"championship won", 0, 1, 8, 1, 0, 0, 8, 2, 0, 0},
      {"championship course 2 won", 0, 2, 8, 1, 0, 0, 8, 3, 0, 2},
      {"championship course 2 lost", 0, 2, 8, 3, 0, 0, 12, 2, 1, 0},
      {"championship course 2 replay after a loss", 0, 2, 8, 1, 2, 1, 12, 2, 1, 0},
      {"championship course 3", 0, 3, 8, 1, 0, 1, 12, 3, 0, 4},
      {"championship time over", 0, 1, 10, 1, 0, 0, 20, 1, 0, 0},
      {"championship course 3 time over", 0, 3, 10, 1, 0, 0, 12, 3, 1, 0},
      {"arcade", 2, 0, 8, 1, 0, 0, 4, 0, 0, 0},
      {"arcade time over", 2, 0, 10, 1, 0, 0, 20, 0, 0, 0},
      {"time attack", 4, 0, 10, 1, 0, 0, 4, 0, 0, 0},
  };
  for (uint32_t i = 0; i < 6; ++i) m.write32(0x06006B40 + 4 * i, 0x06070000 + 0x100 * i);
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    m.write16(kGameMode, uint16_t(c.mode));
    m.write16(kCourseNumber, uint16_t(c.course));
    m.write8(kSetupRow, 1);
    p1.put8(CarRecord::kRaceState, c.race_state);
    p1.put8(CarRecord::kPlace, c.place);
    m.write8(kRaceKind, c.race_kind);
    m.write8(0x060AA82A, c.flags);
    m.write8(0x06040062, 0);
    m.write32(kEngineWords1, 5);
    f_06006a18();
    // Table words are 4 bytes long and their values 0x100 apart, hence 0x40 per byte of offset:
    // successor 8 is entry 2, 0x06070200.
    EXPECT_EQ(m.read32(kModePointer), 0x06070000u + 0x40 * c.successor);
    EXPECT_EQ(int16_t(m.read16(kCourseNumber)), c.course_after);
    EXPECT_EQ(m.read8(0x060AA82A), c.flags_after);
    EXPECT_EQ(m.read8(0x06040062), c.progress_after);
    EXPECT_EQ(m.read32(kEngineWords1), c.successor == 8 ? 5u : 0u);  // silenced unless the championship goes on
  }
}

TEST_F(CarControllersTest, TwoPlayerEndCountsTheFinishedCarsLastLapAndStoresNoResults) {
  m.write16(kGameMode, 10);
  m.write32(0x06006B50, 0x06071234);
  m.write16(0x060AA868, 0x200);
  // Car 1 has finished and car 2 has run out of time, so only car 1's lap index goes up, from 2 to
  // 3.
  p1.put8(CarRecord::kRaceState, 8);
  p2.put8(CarRecord::kRaceState, 10);
  p1.put16(CarRecord::kLapIndex, 2);
  p2.put16(CarRecord::kLapIndex, 2);
  m.write8(0x060AFE00, 9);
  f_06006a18();
  EXPECT_EQ(m.read32(kModePointer), 0x06071234u);
  EXPECT_EQ(p1.u8(CarRecord::kPlace), 2u);
  EXPECT_EQ(p1.u16(CarRecord::kLapIndex), 3u);
  EXPECT_EQ(p2.u16(CarRecord::kLapIndex), 2u);
  EXPECT_EQ(m.read8(0x060AFE00), 9u);
}

TEST_F(CarControllersTest, ResultsStoreKeepsLiveRacesOnly) {
  // Kind 2 has to go first: it expects the copy at +0x580 to be still 0, and the live pass fills
  // it.
  for (uint8_t kind : {2, 0}) {
    for (uint32_t i = 0; i < 0x100; i += 4) m.write32(0x060AFE00 + i, 0xEEEEEEEE);
    m.write8(kRaceKind, kind);
    // Offset 8 means course index 2: the place is byte 2 of the area, and the five lap words start
    // at 2 x 20 = 40 in their table. The 0xEE filling shows that the neighbours are left alone.
    m.write16(kCourseOffset4, 8);
    p1.put8(CarRecord::kPlace, 3);
    for (uint32_t i = 0; i < 32; ++i) m.write32(kP1 + 0x500 + 4 * i, 0x1000 + i);
    f_06006b58();
    if (kind == 2) {
      EXPECT_EQ(m.read32(0x060AFE00), 0xEEEEEEEEu);
      EXPECT_EQ(m.read32(kP1 + 0x580), 0u);
      continue;
    }
    EXPECT_EQ(m.read8(0x060AFE02), 3u);
    EXPECT_EQ(m.read8(0x060AFE01), 0xEEu);
    // Source words hold 0x1000 + their index, so a result names where it came from: +0x574 is word
    // 29 and gives 0x101D, and the race time at +0x50C gives 0x1003.
    EXPECT_EQ(m.read32(0x060AFE04 + 8), 0x1000u + 0x74 / 4);
    EXPECT_EQ(m.read32(0x060AFE14), 0x1000u + 0x0C / 4);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(m.read32(0x060AFE18 + 40 + 4 * i), 0x1000u + 4 + i) << i;
    EXPECT_EQ(m.read32(0x060AFE18 + 60), 0xEEEEEEEEu);
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(m.read32(kP1 + 0x580 + 4 * i), 0x1000u + i) << i;
  }
  m.write8(kRaceKind, 0);
  // Cursor 1 leads to race state 10, which the end-of-race rows treat as time over; cursor 0 leads
  // to 12.
  for (uint8_t cursor : {1, 0}) {
    m.write8(0x060AA821, cursor);
    f_06006ba8();
    EXPECT_EQ(p1.u8(CarRecord::kRaceState), cursor == 1 ? 10u : 12u);
  }
}

}  // namespace
}  // namespace kelvarn::game
