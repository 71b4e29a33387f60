// Race places and section order: progress, the player's place, the CPU cars' levels of detail and
// draw routines, the section-order list, the duel case and the finished race.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/car_bench_fixture.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/guest_vector.h"
#include "game/port/page_06008000.h"
#include "game/port/page_0600c000.h"
#include "support/game_data.h"
#include "support/mini_course.h"

namespace kelvarn::game {
namespace {

using test::fx;
using test::GameData;

// The helpers write car records, section lists and counts straight into guest memory, a test then
// runs f_0600cad0 or one of its steps, and the results are read back from the same memory. Nothing
// is cached on the host side, so a helper can be called again between steps to move a car.
class PlacesTest : public CarBenchTest {
 protected:
  void SetUp() override {
    CarBenchTest::SetUp();
    m.write16(kGameMode, 0);
    m.write32(kPlayerCar1 + CarRecord::kCourseDirZ, 0x10000);  // the course runs along +z
  }
  // Player car 1 in a section and lap, with its progress word and place.
  void player(int8_t section, int16_t lap, uint8_t place) {
    m.write8(kPlayerCar1 + CarRecord::kSection, uint8_t(section));
    // Equal current and previous sections make the next progress step add zero, so the player
    // stays where the helper put it. The place goes in last, after f_0600c93a has set the progress
    // from section and lap.
    m.write8(kPlayerCar1 + CarRecord::kPrevSection, uint8_t(section));
    m.write16(kPlayerCar1 + CpuCarRecord::kLap, uint16_t(lap));
    f_0600c93a();
    m.write8(kPlayerCar1 + CarRecord::kPlace, place);
  }
  // CPU car k in a section and lap, its z far from the others unless given.
  void cpu(uint32_t k, int8_t section, int16_t lap, double z) {
    const uint32_t car = cpu_car(k);
    m.write8(car + CarRecord::kSection, uint8_t(section));
    m.write16(car + CpuCarRecord::kLap, uint16_t(lap));
    // The x values 50, 100, 150 and so on keep the cars apart even when a test gives several the
    // same z.
    write_vec3(car + CarRecord::kX, {fx(50.0 * (k + 1)), 0, fx(z)});
  }
  void cpu_cars(uint16_t n, uint16_t grid_base) {
    m.write16(kPlayerCar1 + CarRecord::kCpuCount, n);
    m.write16(kPlayerCar1 + CarRecord::kGridBase, grid_base);
  }
  uint8_t place() { return m.read8(kPlayerCar1 + CarRecord::kPlace); }
  std::vector<uint32_t> order(uint32_t entries) {
    std::vector<uint32_t> v;
    for (uint32_t k = 0; k < entries; ++k) v.push_back(m.read32(kSectionOrder + 4 * k));
    return v;
  }
  void near_sections(std::vector<uint8_t> sections) {
    for (uint32_t i = 0; i < sections.size(); ++i) m.write8(kNearSections + i, sections[i]);
    // The count decides how much of the list is in use; bytes from an earlier, longer list stay in
    // memory behind it.
    m.write16(kNearSectionCount, uint16_t(sections.size()));
  }
  void visible_sections(std::vector<uint8_t> sections) {
    for (uint32_t i = 0; i < sections.size(); ++i) m.write8(kView1Sections + i, sections[i]);
    m.write16(kView1SectionCount, uint16_t(sections.size()));
  }
};

TEST_F(PlacesTest, ProgressAddsTheSectionChangeAndCountsLineCrossings) {
  struct Case {
    const char* name;
    uint8_t previous, section;
    int16_t before, after;
  };
  const Case cases[] = {
      {"forward two sections", 10, 12, 266, 268},
      {"back one section", 12, 11, 268, 267},
      {"over the line forward", 127, 0, 255, 256},
      {"back over the line", 0, 127, 256, 255},
      {"64 back is no crossing", 100, 36, 100, 36},
      {"65 back is a crossing", 100, 35, 100, 101},
  };
  // Within 64 sections the plain difference is added: 266 + (12 - 10) = 268, and 100 - 64 = 36. A
  // larger jump is taken as a line crossing and moves the progress by exactly one, whatever the
  // distance, so 100 to 35 gives 101 and not 100 + 63.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.write8(kPlayerCar1 + CarRecord::kPrevSection, c.previous);
    m.write8(kPlayerCar1 + CarRecord::kSection, c.section);
    m.write16(kPlayerCar1 + CarRecord::kProgress, uint16_t(c.before));
    EXPECT_EQ(int32_t(f_0600cccc(kPlayerCar1)), c.after);
    EXPECT_EQ(int16_t(m.read16(kPlayerCar1 + CarRecord::kProgress)), c.after);
  }
}

TEST_F(PlacesTest, ThePlaceCountsTheEmptyGridPlacesAndEveryCarFurtherOn) {
  // The place is the grid base plus the number of cars ahead. With 128 sections a lap, the player
  // stands at 128 + 20 = 148, car 0 at 153 and car 1 at 266, while cars 2 and 3 are level at 148
  // and are told apart by z. Three are ahead, so the place is 3 + 3 = 6.
  cpu_cars(4, 3);  // two places ahead left empty by the grid
  player(20, 1, 4);
  cpu(0, 25, 1, 0);        // ahead in progress
  cpu(1, 10, 2, 0);        // a lap on: ahead
  cpu(2, 20, 1, 5);        // level, further along the course: ahead
  cpu(3, 20, 1, -5);       // level, behind along the course
  write_vec3(kPlayerCar1 + CarRecord::kX, {0, 0, 0});
  // Starting from 5 keeps both moves, to 6 and back to 5, inside the limit of two places a step.
  m.write8(kPlayerCar1 + CarRecord::kPlace, 5);
  f_0600cad0();
  EXPECT_EQ(place(), 3 + 3);
  // An exact tie keeps the player ahead.
  write_vec3(cpu_car(2) + CarRecord::kX, {0, 0, 0});
  write_vec3(cpu_car(3) + CarRecord::kX, {0, 0, 0});
  f_0600cad0();
  EXPECT_EQ(place(), 3 + 2);
}

TEST_F(PlacesTest, APlaceJumpOfThreeEndsTheRun) {
  cpu_cars(3, 1);
  player(20, 0, 4);
  // With the three cars ten sections behind, the place works out as 1 + 0. Coming from 4 that is a
  // change of 3, which stops the run; coming from 3 it is a change of 2, which is accepted.
  for (uint32_t k = 0; k < 3; ++k) cpu(k, 10, 0, 0);
  EXPECT_EQ(fatal_text([] { f_0600cad0(); }), "0x0600cad0: the car's place changed by more than 2 (trapa #9)");
  m.write8(kPlayerCar1 + CarRecord::kPlace, 3);
  f_0600cad0();
  EXPECT_EQ(place(), 1);
}

TEST_F(PlacesTest, StatesAndDrawRoutinesComeFromTheSecondWholeStep) {
  cpu_cars(3, 1);
  player(20, 0, 4);
  cpu(0, 22, 0, 0);
  cpu(1, 28, 0, 0);
  cpu(2, 90, 0, 0);
  // A car's position in this list picks its entry of kNearStateValues: section 22 is at position 4
  // and section 28 at position 9. Section 90 is not listed, so car 2 gets state 3.
  near_sections({18, 19, 20, 21, 22, 23, 24, 25, 26, 28});
  visible_sections({20, 21, 22});
  for (uint32_t k = 0; k < 3; ++k) {
    m.write16(cpu_car(k) + CpuCarRecord::kRequestedState, 7);
    // Car 1 starts with the low bit set to show that the bit survives the choice of routine: it
    // ends with 0x06006991 where car 2, also out of view, ends with 0x06006990.
    m.write32(cpu_car(k) + CarRecord::kDrawRoutine, k == 1 ? 1 : 0);
  }
  f_0600cad0();
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(m.read16(cpu_car(k) + CpuCarRecord::kRequestedState), 7);
    EXPECT_EQ(m.read32(cpu_car(k) + CarRecord::kDrawRoutine), k == 1 ? 1u : 0u);
  }
  f_0600cad0();
  EXPECT_EQ(m.read32(kPlacesSteps), 2u);
  EXPECT_EQ(m.read16(cpu_car(0) + CpuCarRecord::kRequestedState), GameData::kNearStateValues[4]);
  EXPECT_EQ(m.read16(cpu_car(1) + CpuCarRecord::kRequestedState), GameData::kNearStateValues[9]);
  EXPECT_EQ(m.read16(cpu_car(2) + CpuCarRecord::kRequestedState), 3);
  EXPECT_EQ(m.read32(cpu_car(0) + CarRecord::kDrawRoutine), 0x06006988u);
  EXPECT_EQ(m.read32(cpu_car(1) + CarRecord::kDrawRoutine), 0x06006991u);
  EXPECT_EQ(m.read32(cpu_car(2) + CarRecord::kDrawRoutine), 0x06006990u);
}

TEST_F(PlacesTest, OnTheSecondHalfFieldOnlyProgressMoves) {
  cpu_cars(1, 1);
  player(20, 0, 1);
  cpu(0, 10, 0, 0);
  m.one_field = true;
  m.sub = false;
  f_0600cad0();
  ASSERT_EQ(m.read32(kPlacesSteps), 1u);
  m.sub = true;
  cpu(0, 30, 0, 0);
  m.write8(kPlayerCar1 + CarRecord::kSection, 21);
  f_0600cad0();
  EXPECT_EQ(m.read16(kPlayerCar1 + CarRecord::kProgress), 21);
  EXPECT_EQ(place(), 1);  // the car now ahead is counted only on a whole step
  EXPECT_EQ(m.read32(kPlacesSteps), 1u);
  m.sub = false;
  // Levelling the previous section with the current one keeps the progress at 21, so the change of
  // place to 2 comes from the car at section 30 alone.
  m.write8(kPlayerCar1 + CarRecord::kPrevSection, 21);
  f_0600cad0();
  EXPECT_EQ(place(), 2);
}

TEST_F(PlacesTest, AFinishedRaceStopsTheCpuCarsAndNothingElse) {
  cpu_cars(2, 1);
  // Each word holds its own address, so a stray write or a copied word shows up as a mismatch. The
  // stop clears the first eight bytes of each slot below cpu_car(8), although the car count is
  // only 2.
  for (uint32_t a = kSecondCar; a < cpu_car(8); a += 4) m.write32(a, a);
  m.write8(kPlayerCar1 + CarRecord::kRaceState, 8);
  m.write16(kGameMode, 2);
  m.write16(GameData::kPlacesCases + 2, 99);  // the case is never read
  f_0600cad0();
  for (uint32_t a = kSecondCar; a < cpu_car(8); a += 4) {
    const uint32_t in_slot = (a - kSecondCar) % kCpuCarSize;
    EXPECT_EQ(m.read32(a), in_slot < 8 ? 0 : a) << std::hex << a;
  }
}

TEST_F(PlacesTest, TheSectionOrderListSortsByTheSectionAndWraps) {
  cpu_cars(3, 1);
  player(5, 0, 1);
  cpu(0, 7, 0, 0);
  cpu(1, 5, 0, 0);
  cpu(2, 9, 0, 0);
  f_0600cd20(kPlayerCar1);
  const uint32_t c0 = cpu_car(0), c1 = cpu_car(1), c2 = cpu_car(2);
  // The list runs from the highest section down, 9, 7, 5, 5, and repeats its first two entries.
  // Cars with equal sections have no fixed order: car 1 comes before the player here, yet after it
  // in the second half of the test.
  EXPECT_EQ(order(6), (std::vector<uint32_t>{c2, c0, c1, kPlayerCar1, c2, c0}));
  const auto neighbours = [&](uint32_t car) {
    return std::pair{m.read32(car + CpuCarRecord::kCarAhead), m.read32(car + CpuCarRecord::kCarBehind)};
  };
  EXPECT_EQ(neighbours(c0), std::pair(c2, c1));
  EXPECT_EQ(neighbours(c1), std::pair(c0, kPlayerCar1));
  // The repeats give the first car both neighbours: the copy of c2 at index 4 lies between the
  // player at index 3 and c0 at index 5.
  EXPECT_EQ(neighbours(c2), std::pair(kPlayerCar1, c0));  // through its copy at the end
  // Equal sections in list order stay in it.
  cpu(0, 5, 0, 0);
  cpu(1, 5, 0, 0);
  cpu(2, 5, 0, 0);
  f_0600cd20(kPlayerCar1);
  EXPECT_EQ(order(6), (std::vector<uint32_t>{kPlayerCar1, c0, c1, c2, kPlayerCar1, c0}));
}

TEST_F(PlacesTest, NoCpuCarsMakesNoPass) {
  cpu_cars(0, 1);
  player(5, 0, 1);
  for (uint32_t a = kSecondCar; a < cpu_car(8); a += 4) m.write32(a, 0xA5A5A5A5);
  f_0600cad0();
  f_0600cad0();
  EXPECT_EQ(place(), 1);
  EXPECT_EQ(order(3), (std::vector<uint32_t>{kPlayerCar1, kPlayerCar1, kPlayerCar1}));
  // The list and the step count lie in the first slot's spare bytes.
  for (uint32_t a = kSecondCar; a < cpu_car(8); a += 4)
    if (a < kSectionOrder || a > kPlacesSteps) ASSERT_EQ(m.read32(a), 0xA5A5A5A5u) << std::hex << a;
  // The byte 5 is in the list, but a count of zero means that the search must not look at it.
  m.write16(kNearSectionCount, 0);
  m.write8(kNearSections, 5);
  EXPECT_EQ(find_section(kNearSections, kNearSectionCount, 5), -1);
}

TEST_F(PlacesTest, FindSectionGivesTheFirstPosition) {
  // Sections are compared as signed bytes, so 0x80 matches -128, and the first of the two equal
  // entries is the one reported.
  near_sections({3, 0x80, 7, 0x80, 9});
  EXPECT_EQ(find_section(kNearSections, kNearSectionCount, -128), 1);
  EXPECT_EQ(find_section(kNearSections, kNearSectionCount, 9), 4);
  EXPECT_EQ(find_section(kNearSections, kNearSectionCount, 8), -1);
}

TEST_F(PlacesTest, TheDuelRanksTheCarInTheSecondSlotFromTheSecondWholeStep) {
  m.write16(kGameMode, 4);  // case 340
  player(20, 0, 0);
  cpu(0, 30, 0, 0);
  for (uint32_t field : {CpuCarRecord::kCarAhead, CpuCarRecord::kCarBehind}) {
    m.write32(kPlayerCar1 + field, 0);
    m.write32(kSecondCar + field, 0);
  }
  // The first whole step links the player to itself on both sides and leaves the second car and
  // the place alone. The ranking and the second car's links follow on the next step.
  f_0600cad0();
  EXPECT_EQ(place(), 0);
  EXPECT_EQ(m.read32(kPlayerCar1 + CpuCarRecord::kCarAhead), kPlayerCar1);
  EXPECT_EQ(m.read32(kPlayerCar1 + CpuCarRecord::kCarBehind), kPlayerCar1);
  EXPECT_EQ(m.read32(kSecondCar + CpuCarRecord::kCarAhead), 0u);
  f_0600cad0();
  EXPECT_EQ(place(), 2);
  EXPECT_EQ(m.read32(kSecondCar + CpuCarRecord::kCarAhead), kPlayerCar1);
  EXPECT_EQ(m.read32(kSecondCar + CpuCarRecord::kCarBehind), kPlayerCar1);
  EXPECT_EQ(m.read32(kSecondCar + CarRecord::kDrawRoutine), 0x06006990u);
  cpu(0, 20, 0, 0);  // a tie: the player first
  f_0600cad0();
  EXPECT_EQ(place(), 1);
}

TEST_F(PlacesTest, AnUnknownCaseStopsAsUnported) {
  m.write16(kGameMode, 2);
  // The mode is a byte offset into a table of halfwords, so mode 2 reads the word at + 2. The word
  // 100 matches no case and ends the run with the message for an unported function.
  m.write16(GameData::kPlacesCases + 2, 100);
  EXPECT_NE(fatal_text([] { f_0600cad0(); }).find("reached unported function f_0600cb50"), std::string::npos);
}

}  // namespace
}  // namespace kelvarn::game
