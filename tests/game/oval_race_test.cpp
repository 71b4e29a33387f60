// A three-lap race on the oval: player car 1 carried round the centreline with the accelerator
// held through the real controllers, car step and section search, and the race times it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "car_bench_fixture.h"
#include "car_routine_stubs.h"
#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06006000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/port/page_06014000.h"
#include "game/port_registry.h"
#include "support/car_image.h"
#include "support/mini_course.h"
#include "support/oval_drive.h"

namespace kelvarn::game {
namespace {

using test::CarImage;
using test::MiniCourse;
using test::place_on_centreline;

constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kBlock = kCar + CarRecord::kRaceTimes;

uint32_t hundredths_of(uint32_t t) {
  const auto digits = [](uint32_t b) { return (b >> 4 & 0xF) * 10 + (b & 0xF); };
  return digits(t >> 16 & 0xFF) * 6000 + digits(t >> 8 & 0xFF) * 100 + digits(t & 0xFF);
}
// n 30 Hz steps as the lap clock shows them: frames to hundredths by f x 10 / 3.
uint32_t clock_hundredths(uint32_t n) { return n / 30 * 100 + n % 30 * 10 / 3; }

class OvalRaceTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    register_port_handlers(m);
    install_car_routine_stubs(m);
    MiniCourse::oval().write();
    const int16_t cases[] = {8, 50, 112};
    for (uint32_t i = 0; i < 3; ++i) m.write16(0x06008BDC + 2 * i, uint16_t(cases[i]));
    f_06009938();
    m.write32(0x060AAA5C, 0x002CF800);  // the pad recording buffer
    m.write16(kGameMode, 6);            // a lap race without a countdown (lap check 12, reset 118)
    m.write16(kCourseNumber, 0);
    m.write16(kCourseOffset4, 0);
    m.write8(kRaceKind, 0);
    f_06005ff4();
    f_06014270(kCar);
    f_0600879c(kCar);
    // The lap line's polygon is no split point (number 0): its correction reads the word before
    // the course's factors.
    m.write32(m.read32(0x0601513C) - 4, 0x10000);
    m.write32(kBlock + RaceTimes::kBestLap, 0x00095999);  // the best-time list's best lap
  }
  void run_controller() {
    try {
      call_guest(m.read32(kCar + CarRecord::kController), 0, kCar);
    } catch (const orv::FatalError& e) {
      FAIL() << e.message << " at x " << car.s32(CarRecord::kX) / 65536.0 << " z " << car.s32(CarRecord::kZ) / 65536.0
             << " lap " << car.s16(CarRecord::kLapIndex);
    }
  }
  CarImage car{kCar};
};

TEST_F(OvalRaceTest, ThreeLapsLeaveTheirTimesTheRaceTimeAndTheResults) {
  run_controller();  // the first step: reset at the start, then running
  ASSERT_EQ(car.u32(CarRecord::kController), 0x06006228u);
  for (int i = 0; i < 10; ++i) run_controller();
  // The start signal: racing controller, race state 6, moving.
  car.put32(CarRecord::kController, 0x060062F4);
  car.put8(CarRecord::kRaceState, 6);
  car.put16(CarRecord::kMoving, 1);
  std::vector<uint32_t> steps(3, 0);
  int step = 0;
  m.write16(kPadHeld1, 0x0400);  // the accelerator held
  constexpr double kStationsPerStep = 0.3;
  for (; step < 2000 && car.u32(CarRecord::kController) == 0x060062F4; ++step) {
    place_on_centreline(car, 0.5 + kStationsPerStep * step, kStationsPerStep);
    run_controller();
    if (HasFatalFailure()) return;
    const int32_t lap = car.s16(CarRecord::kLapIndex);
    ASSERT_GE(lap, 0);
    ASSERT_LT(lap, 3);
    ++steps[uint32_t(lap)];
  }
  ASSERT_EQ(car.u32(CarRecord::kController), 0x0600640Cu) << "no finish after " << step << " steps";
  EXPECT_EQ(car.u8(CarRecord::kRaceState), 8u);
  run_controller();  // the finish
  EXPECT_EQ(car.u32(CarRecord::kController), 0x06006470u);
  EXPECT_EQ(car.u32(CarRecord::kDrawRoutine), 0x060068E0u);
  EXPECT_EQ(car.s16(CarRecord::kLapIndex), 2);
  EXPECT_EQ(car.s16(CarRecord::kLapMarks), 3);
  uint32_t total = 0, best = ~0u;
  for (uint32_t lap = 0; lap < 3; ++lap) {
    const uint32_t entry = m.read32(kBlock + RaceTimes::kLapTimes + 4 * lap);
    const uint32_t shown = hundredths_of(entry), driven = clock_hundredths(steps[lap]);
    EXPECT_LE(shown, driven) << lap;
    EXPECT_GE(shown + 3, driven) << lap;
    EXPECT_EQ(entry >> 24, 0u) << lap;
    total += shown;
    best = std::min(best, entry);
  }
  EXPECT_EQ(hundredths_of(m.read32(kBlock + RaceTimes::kRaceTime)), total);
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kLapStart), m.read32(kBlock + RaceTimes::kRaceTime));
  EXPECT_EQ(m.read32(kBlock + RaceTimes::kBestLap), best);
  EXPECT_EQ(hundredths_of(m.read32(kBlock + RaceTimes::kCourseTotals)), total);
  // The end of the race stores the results.
  for (uint32_t i = 0; i < 6; ++i) m.write32(0x06006B40 + 4 * i, 0x06070000 + i);
  car.put8(CarRecord::kPlace, 1);
  f_06006a18();
  EXPECT_EQ(m.read32(kModePointer), 0x06070001u);
  EXPECT_EQ(m.read8(0x060AFE00), 1u);
  EXPECT_EQ(m.read32(0x060AFE14), m.read32(kBlock + RaceTimes::kRaceTime));
  for (uint32_t lap = 0; lap < 5; ++lap)
    EXPECT_EQ(m.read32(0x060AFE18 + 4 * lap), m.read32(kBlock + RaceTimes::kLapTimes + 4 * lap)) << lap;
}

}  // namespace
}  // namespace kelvarn::game
