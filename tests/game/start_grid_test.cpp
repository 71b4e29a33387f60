// The start grid: the championship grid around the player's place, the start list of the other
// modes with the special opponent, and the CPU car's first step on the oval.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "game/course_data.h"
#include "game/cpu_car_fixture.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0600c000.h"
#include "support/game_data.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::GameData;
using test::MiniCourse;

class GridTest : public CpuCarTest {
 protected:
  // Some tests call this again for each case of a loop, to put the starting values back before the
  // next case.
  void SetUp() override {
    CpuCarTest::SetUp();
    // All four courses share the one small route, so a test can switch courses and still compare
    // against the same route points.
    for (uint32_t course = 0; course < 4; ++course) m.write32(kCourseRoutes + 4 * course, MiniCourse::kRoute);
    m.write16(kCourseOffset4, 0);
    m.write8(0x060AA808, 0);  // set-up row
    m.write8(0x060AA80C, 1);  // first variant
    m.write8(kPlayerCar1 + CarRecord::kCarModel, 0);
  }
  // A route point's position is at the very start of its record, so no field offset is added.
  Vec3 route_point(int32_t i) { return read_vec3(MiniCourse::kRoute + RoutePoint::kSize * uint32_t(i)); }
  // The player's own variant is not given to a CPU car: a 0 in the table turns into 1.
  uint8_t expected_variant(uint32_t place) {
    const uint8_t v = m.read8(GameData::kPlaceVariants + place);
    return v != 0 ? v : 1;  // player car 1 has variant 0
  }
  uint16_t count() { return m.read16(kPlayerCar1 + CarRecord::kCpuCount); }
};

// The cars ahead are stored first, nearest first, and the cars behind follow. For a player in
// third place, slots 0, 1 and 2 therefore hold places 2, 1 and 4.
TEST_F(GridTest, TheChampionshipGridPlacesTheListsAroundThePlayer) {
  struct Car {
    uint32_t place;
    int32_t route_point;
    int16_t lap;
    uint16_t speed;
  };
  struct Case {
    const char* name;
    uint8_t player_place;
    uint16_t grid_base;
    std::vector<Car> cars;
  };
  // Spacing 2.0 route points (course 0, row 0); ahead {12, 8}, behind {-4} before the ends.
  const Case cases[] = {
      {"first: one car behind, one lap back", 1, 1, {{2, 294, -1, 0x2E00}}},
      {"third: two ahead, one behind", 3, 1, {{2, 14, 0, 0x3000}, {1, 12, 0, 0x3100}, {4, 294, -1, 0x2E00}}},
      {"fifth: the list ahead ends early", 5, 3, {{4, 14, 0, 0x3000}, {3, 12, 0, 0x3100}, {6, 294, -1, 0x2E00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kPlayerCar1 + CarRecord::kPlace, c.player_place);
    // A nonzero value, so that the reset to 0 can be seen.
    m.write16(kPlacesSteps, 0x1234);
    m.write8(kPlayerCar1 + CarRecord::kSection, 3);
    m.write16(kPlayerCar1 + CpuCarRecord::kLap, 1);
    f_0600c664();
    EXPECT_EQ(count(), c.cars.size());
    // The grid base is the best place that got a car, or the player's own if there is none ahead.
    // For the player in fifth place the list ahead has two entries, which fill places 4 and 3, so
    // the base is 3.
    EXPECT_EQ(m.read16(kPlayerCar1 + CarRecord::kGridBase), c.grid_base);
    EXPECT_EQ(m.read16(kPlacesSteps), 0);
    // Section 3 plus 128 for the one lap written above.
    EXPECT_EQ(m.read16(kPlayerCar1 + CarRecord::kProgress), 3 + 128);
    EXPECT_EQ(m.read32(kPlayerCar1 + CarRecord::kRoute), MiniCourse::kRoute);
    for (uint32_t k = 0; k < c.cars.size(); ++k) {
      SCOPED_TRACE(k);
      const Car& car = c.cars[k];
      const uint32_t r = cpu_car(k);
      const Vec3 p = route_point(car.route_point);
      EXPECT_EQ(m.read16(r + CpuCarRecord::kRoutePoint), car.route_point);
      // Cars stand 0x4CCC above the route point, about 0.3 in 16.16 fixed point.
      EXPECT_EQ(read_vec3(r + CarRecord::kX), (Vec3{p.x, p.y + 0x4CCC, p.z}));
      // A car behind the player stands near the end of the route, at point 294, and so counts as
      // one lap back.
      EXPECT_EQ(int16_t(m.read16(r + CpuCarRecord::kLap)), car.lap);
      // With the player in first place the car in place 2 does not use the table: it gets model 1
      // because the player has model 0.
      EXPECT_EQ(m.read8(r + CarRecord::kCarModel), c.player_place == 1 && car.place == 2 ? 1 : expected_variant(car.place));
      EXPECT_EQ(m.read16(r + CpuCarRecord::kCurrentState), 3);
      EXPECT_EQ(m.read16(r + CpuCarRecord::kRequestedState), 3);
      // All eight laps get the same target, with the list's 16-bit speed in the upper half: 0x2E00
      // becomes 0x2E000000.
      for (uint32_t lap = 0; lap < 8; ++lap)
        EXPECT_EQ(m.read32(r + CpuCarRecord::kLapTargetSpeeds + 4 * lap), uint32_t(car.speed) << 16);
      // This is the address of f_0600c958, the first step that a later test runs directly.
      EXPECT_EQ(m.read32(r + CarRecord::kController), 0x0600C958u);
      EXPECT_EQ(m.read32(r + CpuCarRecord::kCpuData), 0x0600D1B0u);
    }
  }
}

TEST_F(GridTest, ThePlaceTwoRuleTakesTheOtherVariant) {
  // The 7 must not appear: against a player with model 1, the car in place 2 gets model 0.
  m.write8(GameData::kPlaceVariants + 2, 7);
  m.write8(kPlayerCar1 + CarRecord::kPlace, 1);
  m.write8(kPlayerCar1 + CarRecord::kCarModel, 1);
  f_0600c664();
  EXPECT_EQ(m.read8(cpu_car(0) + CarRecord::kCarModel), 0);
}

TEST_F(GridTest, TwelvePlacesAheadGiveEightCarsAndLeaveTheCamerasProbe) {
  constexpr uint32_t kLists = 0x06049000;
  // A list entry is a 16-bit speed followed by a 16-bit route point, and 0x8000 in the speed's
  // position ends the list.
  for (uint32_t i = 0; i < 12; ++i) {
    m.write16(kLists + 4 * i, 0x3000);
    m.write16(kLists + 4 * i + 2, uint16_t(20 + 2 * i));
  }
  m.write16(kLists + 48, 0x8000);
  const uint32_t pairs = 0x06049100;
  m.write32(pairs, kLists);
  // The list behind starts on the end mark of the list ahead, so it is empty.
  m.write32(pairs + 4, kLists + 48);
  m.write32(0x0600D0C4, pairs);
  // The record after the eighth car is filled with a pattern; a ninth car would overwrite it.
  for (uint32_t a = cpu_car(8); a < cpu_car(8) + 0x100; a += 4) m.write32(a, 0xC0FFEE00);
  m.write8(kPlayerCar1 + CarRecord::kPlace, 13);
  f_0600c664();
  EXPECT_EQ(count(), 8);
  // Filling goes from the player outward, places 12 down to 5, and stops at eight cars: 13 - 8 =
  // 5.
  EXPECT_EQ(m.read16(kPlayerCar1 + CarRecord::kGridBase), 5);  // places 1-4 stay empty
  for (uint32_t a = cpu_car(8); a < cpu_car(8) + 0x100; a += 4) ASSERT_EQ(m.read32(a), 0xC0FFEE00u) << std::hex << a;
}

TEST_F(GridTest, TheSingleCarCourseGivesPlaceOneAndKeepsThePreviousSection) {
  m.write16(kCourseOffset4, 12);
  // Place 6 would normally put cars ahead of the player; it is replaced by 1, and the grid base
  // follows it.
  m.write8(kPlayerCar1 + CarRecord::kPlace, 6);
  m.write8(kPlayerCar1 + CarRecord::kPrevSection, 77);
  f_0600c664();
  EXPECT_EQ(m.read8(kPlayerCar1 + CarRecord::kPlace), 1);
  EXPECT_EQ(m.read8(kPlayerCar1 + CarRecord::kPrevSection), 77);
  EXPECT_EQ(m.read16(kPlayerCar1 + CarRecord::kGridBase), 1);
}

TEST_F(GridTest, TheOtherModesWalkTheStartList) {
  struct Case {
    const char* name;
    uint8_t race_kind, recorded, progress_flags;
    uint16_t held;
    bool special;
  };
  // In a live race the extra car's flag, 4, and the held buttons are both needed. With race kind 2
  // the recorded byte alone decides, so buttons held during a replay have no effect.
  const Case cases[] = {
      {"plain", 0, 0, 4, 0x0008, false},
      {"live combination with the extra car", 0, 0, 4, kSpecialOpponentButtons, true},
      {"combination without the extra car", 0, 0, 0, kSpecialOpponentButtons, false},
      {"replay with the recorded flag", 2, 1, 0, 0, true},
      {"replay without it, combination held", 2, 0, 4, kSpecialOpponentButtons, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(0x060AA808, 1);
    m.write8(kRaceKind, c.race_kind);
    m.write8(0x060AA82D, c.recorded);
    m.write8(kProgressFlags, c.progress_flags);
    m.write16(kPadHeld1, c.held);
    m.write16(kPlayerCar1 + CarRecord::kCpuCount, 5);
    // Only the low bit of the old controller word is kept. Car 1 therefore ends with 0x0600C959
    // while the others get 0x0600C958.
    m.write32(cpu_car(1) + CarRecord::kController, 1);
    f_0600c824();
    // The decision is stored in the same byte that a replay reads back.
    EXPECT_EQ(m.read8(0x060AA82D), c.special ? 1 : 0);
    EXPECT_EQ(count(), 5);  // not changed
    for (uint32_t k = 0; k < GameData::kStartPositions.size(); ++k) {
      SCOPED_TRACE(k);
      const uint32_t r = cpu_car(k);
      const auto& p = GameData::kStartPositions[k];
      EXPECT_EQ(read_vec3(r + CarRecord::kX), (Vec3{fx(p[0]), fx(p[1]), fx(p[2])}));
      EXPECT_EQ(m.read8(r + CarRecord::kCarModel), c.special ? 10 : 1);
      // Offset 28 is the last of the eight lap targets, 4 x 7.
      EXPECT_EQ(m.read32(r + CpuCarRecord::kLapTargetSpeeds + 28),
                uint32_t(GameData::start_speed(k, c.special ? 13 : 1)) << 16);
      EXPECT_EQ(m.read16(r + CpuCarRecord::kRoutePoint), 0);
      // These cars begin at route point 0 with lap -1 and state 0, where the championship grid
      // uses state 3.
      EXPECT_EQ(int16_t(m.read16(r + CpuCarRecord::kLap)), -1);
      EXPECT_EQ(m.read16(r + CpuCarRecord::kCurrentState), 0);
      EXPECT_EQ(m.read16(r + CpuCarRecord::kRequestedState), 0);
      EXPECT_EQ(m.read32(r + CarRecord::kController), k == 1 ? 0x0600C959u : 0x0600C958u);
      EXPECT_EQ(m.read32(r + CpuCarRecord::kCpuData), 0x0600D1C0u);
      // Both neighbours start out as the player's car, so neither link is null.
      EXPECT_EQ(m.read32(r + CpuCarRecord::kCarAhead), kPlayerCar1);
      EXPECT_EQ(m.read32(r + CpuCarRecord::kCarBehind), kPlayerCar1);
    }
    // The slot after the last car gets its variant and nothing else.
    EXPECT_EQ(m.read8(cpu_car(3) + CarRecord::kCarModel), c.special ? 10 : 1);
    EXPECT_EQ(m.read32(cpu_car(3) + CarRecord::kController), 0u);
  }
}

TEST_F(GridTest, TheFirstStepSetsUpTheCarOnTheRouteAndHandsOver) {
  constexpr uint32_t kCar = cpu_car(0);
  const Vec3 at = route_point(10);
  place(0, {0, 0}, 0, 10, 3, 0x30000);
  // The car stands 1.5 beside route point 10 along x, and the lateral offset checked below must
  // come out as just that.
  write_vec3(kCar + CarRecord::kX, {at.x + fx(1.5), 0, at.z});
  m.write32(kCar + CarRecord::kController, 0x0600C959);
  m.write16(kCourseNumber, 2);
  // Leftover values in the motion vectors and the braking word, so that the clearing can be seen.
  for (uint32_t f : {CarRecord::kPush, CarRecord::kPitchRate, CpuCarRecord::kPushedVelocity, CpuCarRecord::kWheelHeight})
    write_vec3(kCar + f, {5, 6, 7});
  m.write16(kCar + CpuCarRecord::kBraking, 9);
  // The step uses the emulated stack and has to leave its pointer where it was.
  const uint32_t stack = m.port_stack_pointer;
  f_0600c958(0x060D1000, kCar);
  EXPECT_EQ(m.port_stack_pointer, stack);
  // The controller has already steered the heading toward its target; it stays a unit vector.
  const Vec3 h = read_vec3(kCar + CpuCarRecord::kHeading);
  EXPECT_NEAR(std::hypot(h.x / 65536.0, h.z / 65536.0), 1.0, 1e-3);
  EXPECT_EQ(h.y, 0);
  EXPECT_EQ(m.read32(kCar + CarRecord::kPitch), 0u);
  EXPECT_EQ(m.read32(kCar + CarRecord::kRoll), 0u);
  EXPECT_NEAR(int32_t(m.read32(kCar + CpuCarRecord::kLateralOffset)) / 65536.0, 1.5, 1e-4);
  // 1000.0 in 16.16 fixed point.
  EXPECT_EQ(m.read32(kCar + CarRecord::kMass), 0x03E80000u);
  // Course number 2, set above, selects this inertia.
  EXPECT_EQ(read_vec3(kCar + CarRecord::kPitchInertia), read_vec3(GameData::kCourse2CpuInertia));
  EXPECT_EQ(m.read32(kCar + CarRecord::kHandling), m.read32(GameData::kCpuHandlingPointer));
  EXPECT_EQ(m.read32(kCar + CpuCarRecord::kRouteBase), MiniCourse::kRoute);
  // The first step replaces itself with the regular CPU controller. The low bit that was set in
  // 0x0600C959 is still set in the new word.
  EXPECT_EQ(m.read32(kCar + CarRecord::kController), 0x06009E8Du);
  // The CPU controller ran in the same field: its approach words come from the CPU data.
  EXPECT_EQ(m.read32(kCar + CpuCarRecord::kApproachBelow), m.read32(kCpuData));
  EXPECT_EQ(m.read16(kCar + CpuCarRecord::kBraking), 0);
  EXPECT_EQ(read_vec3(kCar + CarRecord::kPitchRate), Vec3{});

  // The four compression words start at about 3.2 in 16.16 fixed point.
  for (uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(m.read32(kCar + CpuCarRecord::kCompression + i), 0x33333u);
}

}  // namespace
}  // namespace kelvarn::game
