// A whole race start and race on the oval: the pre-race scene with the retry bit, the race start
// sequence's start kind 0x06011000 over the championship field, then the one-player race loop
// with the real racing state and race frame until the field hook ends the race; and resuming
// that race from a snapshot at its frame point.
#include <array>

#include "frame_fixture.h"
#include "frame_point_resume.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/guest_entry.h"
#include "game/menu_work.h"
#include "game/port/page_0600c000.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06015000.h"
#include "support/championship_field.h"
#include "support/game_data.h"

namespace kelvarn::game {
namespace {

uint32_t quiet(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

// Routines of other subsystems, or set-up routines that build what the car field has built here.
constexpr std::array<uint32_t, 10> kQuiet = {
    0x060123F8,  // HUD
    0x0601151C,  // race HUD set-up
    0x06004844, 0x060049B8, 0x060043C0,  // race variables, ghost slot, race screen: the field is built
    0x06006A18,  // end of race
    0x06090040, 0x06090060,  // camera and backdrop routines
    0x06017418, 0x06016A20,  // race music and sounds: the fixture has no sound data
};

class RaceEndToEndTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    test::GameData::write();
    race.set_up();  // registers every routine again, with the car code's stubs
    for (uint32_t a : kForeignRoutines)
      if (row_pending(a) || a == kCountedStreamStep) m.add_handler(a, quiet, "quiet");
    for (uint8_t selector : {0x24, 0x26}) blank_in_state(selector, 0x06004D4C);
    blank_out_state(4, 0x06005198);
    for (uint32_t a : kQuiet) m.add_handler(a, quiet, "quiet");
    m.add_handler(0x0600C664, guest_entry<f_0600c664>, "f_0600c664");  // the real championship grid
    // Game mode 0, the championship: the CPU cars' path, start kind 0x06011000 with the grid, and
    // the places case of the field's lap race.
    m.write16(kGameMode, 0);
    m.write16(0x0600CAEC, m.read16(0x0600CAEC + 6));
    m.write16(0x06005B84, 12);
    m.write16(0x06010FF4, uint16_t(0x06011000 - 0x06010FF2));
    m.write16(0x060112A8, uint16_t(0x060112B4 - 0x0601118E));  // race state 0: racing
    m.write32(0x060AA9B0, 0x06090040);
    m.write32(0x060AA9F0, 0x06090060);
    m.write8(0x060AA825, 1);  // retry: straight to the race start
  }
  test::ChampionshipField race;
};

// The three rates of the loop: 30 Hz, 60 Hz halving each 30 Hz step, and every field a whole step.
struct Rate {
  const char* name;
  uint8_t tick;
  bool full_step;
  uint32_t race_frames;  // whole steps over the 600 fields
  bool halved;
};
constexpr Rate kRates[] = {
    {"30 Hz", 30, false, 300, false},
    {"60 Hz, halved steps", 60, false, 300, true},
    {"every field a whole step", 30, true, 600, false},
};

// The player car's speed cells, which on a halved step only the second field's speed display draws.
constexpr uint32_t kSpeedCells[] = {0x25E3AC98, 0x25E3AD18};

TEST_F(RaceEndToEndTest, SixHundredFieldsOfTheOnePlayerLoopOnTheOval) {
  for (const Rate& rate : kRates) {
    SCOPED_TRACE(rate.name);
    SetUp();
    m.tick = rate.tick;
    m.full_step = rate.full_step;
    m.write16(0x06012408, 14);  // game mode 0's HUD: the speed shown until the car finishes
    for (uint32_t a : kSpeedCells) m.write32(a, 0xFFFFFFFF);
    ASSERT_EQ(fatal_text([] { f_06015408(); }), "<no fatal error>");
    ASSERT_EQ(m.read32(kModePointer), 0x06011170u);
    const int32_t z1 = int32_t(m.read32(kPlayerCar1 + CarRecord::kZ));
    const int32_t cpu_z = int32_t(m.read32(cpu_car(0) + CarRecord::kZ));
    const int32_t cpu_x = int32_t(m.read32(cpu_car(0) + CarRecord::kX));
    static uint64_t end_field;
    static int second_halves;
    end_field = m.field + 600;
    second_halves = 0;
    m.per_field_hook = [](orv::Machine& mm) {
      mm.write16(kPadHeld1, 0x0400);  // accelerating
      if (mm.sub) ++second_halves;
      if (mm.field == end_field) mm.write8(kSceneFlags, uint8_t(mm.read8(kSceneFlags) | kSceneEnd));
    };
    ASSERT_EQ(fatal_text([] { f_06011170(); }), "<no fatal error>");
    EXPECT_EQ(m.field, end_field);
    EXPECT_EQ(m.read32(0x060AA168), rate.race_frames);
    EXPECT_EQ(second_halves, rate.halved ? 300 : 0);
    for (uint32_t a : kSpeedCells) EXPECT_EQ(m.read32(a) != 0xFFFFFFFF, rate.halved) << std::hex << a;
    EXPECT_NE(int32_t(m.read32(kPlayerCar1 + CarRecord::kZ)), z1);
    EXPECT_TRUE(int32_t(m.read32(cpu_car(0) + CarRecord::kZ)) != cpu_z ||
                int32_t(m.read32(cpu_car(0) + CarRecord::kX)) != cpu_x);
    EXPECT_FALSE(m.one_field);
    EXPECT_FALSE(m.sub);
  }
}

// A snapshot taken at the frame point of that race, restored through the boot-and-run loop's
// resume path, gives over the next 200 fields the same work RAM as the run that went on.
TEST_F(RaceEndToEndTest, ASnapshotOfTheRaceResumesAtTheFramePointExactly) {
  for (const Rate& rate : kRates) {
    SCOPED_TRACE(rate.name);
    SetUp();
    m.tick = rate.tick;
    m.full_step = rate.full_step;
    const ResumeRuns runs = run_across_a_resume(
        [] {
          f_06015408();
          f_06011170();
        },
        101, [](orv::Machine& mm) { mm.write16(kPadHeld1, 0x0400); });
    ASSERT_TRUE(runs.both_ran);
    EXPECT_TRUE(runs.work_ram[0] == runs.work_ram[1]);
  }
}

}  // namespace
}  // namespace kelvarn::game
