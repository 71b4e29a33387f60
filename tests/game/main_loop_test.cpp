// The game's entry on its first start and on a restart, the main loop, and the race set-up
// routines of page 0x06004.
#include "frame_fixture.h"
#include "game/frame_words.h"
#include "game/lom_file_system.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "support/game_data.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kModeRoutine = 0x06004000 + 0x30;  // a registered address used as the screen
constexpr uint32_t kPowerOnWord = 0x06040008;

// The mode routine of the synthetic game: counts its calls and ends the run at the third.
uint32_t mode_calls = 0;
uint32_t counting_mode(uint32_t, uint32_t, uint32_t, uint32_t) {
  if (++mode_calls >= 3) throw orv::Machine::StopRun{};
  return 0;
}

class MainLoopTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    test::GameData::write();  // the race-time reset's case and bonus tables among them
    mode_calls = 0;
    m.add_handler(kModeRoutine, counting_mode, "mode");
    // The main loop's 40 bytes in the code image: blank-out selector 2, wait selector 2, and
    // the mode routine.
    for (uint32_t i = 0; i < 40; i += 4) m.write32(0x06004158 + i, 0x01010101 * (i + 1));
    m.write8(0x06004158 + 1, 2);
    m.write8(0x06004158 + 0x13, 2);
    m.write32(0x06004158 + 0x1C, kModeRoutine);
  }

  // Runs the entry until the synthetic mode routine ends the run.
  void run_entry() {
    mode_calls = 0;
    try {
      f_06004000();
    } catch (const orv::Machine::StopRun&) {
    } catch (const orv::FatalError& e) {
      ADD_FAILURE() << e.message;
    }
  }
};

TEST_F(MainLoopTest, FirstStartInitialisesKeptMemoryAndRestartKeepsIt) {
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart);
    m.write32(kPowerOnWord, restart ? 0x70776F6E : 0);
    for (uint32_t a : {0x06040010u, 0x06047FFCu, 0x060A5FFCu, 0x060A6000u, 0x060EFFFCu}) m.write32(a, 0x5A5A5A5A);
    lom().work_area = 0;
    m.write32(0x060AAA48, 0);
    run_entry();
    EXPECT_EQ(m.read32(kPowerOnWord), 0x70776F6Eu);
    EXPECT_EQ(m.read16(0x06040010), restart ? 0x5A5Au : 0u);  // 0x06040012 takes a menu default
    EXPECT_EQ(m.read32(0x06047FFC), restart ? 0x5A5A5A5Au : 0u);
    EXPECT_EQ(m.read32(0x060A5FFC), restart ? 0x5A5A5A5Au : 0u);
    EXPECT_EQ(m.read32(0x060A6000), 0u);
    EXPECT_EQ(m.read32(0x060EFFFC), 0u);
    EXPECT_EQ(m.read8(kFirstStartDone), restart ? 0u : 1u);  // cleared with 0x060A6000 on
    EXPECT_TRUE(m.read8(kSceneFlags) & kSceneDiscFiles);
    EXPECT_EQ(m.read8(0x0604000D) & 1, 1u);
    EXPECT_EQ(lom().work_area, restart ? 0u : 0x002A4100u);  // the file system starts once
    EXPECT_EQ(m.read32(0x060AAA48), 0x060170CCu);  // the sound stream reset
    stub_calls().clear();
  }
}

TEST_F(MainLoopTest, FirstStartSetsTheDefaultsAndInstallsTheBlankHandlers) {
  m.vectors = {};
  m.jov_mask = 0xFFFFFFFF;
  for (uint32_t i = 0; i < 32; ++i) m.write8(0x06004B3C + i, uint8_t(i + 1));
  // The power-on read would unpack a save over the copied bytes (and hold them to real setups).
  m.add_handler(0x0602FBF8, [](uint32_t, uint32_t, uint32_t, uint32_t) { return 0u; }, "test stub");
  run_entry();
  EXPECT_EQ(m.read8(0x0604000C), 0xC0u);
  EXPECT_EQ(m.read32(0x06040064), 0x01020304u);
  EXPECT_EQ(m.read32(0x06040080), 0x1D1E1F20u);
  EXPECT_EQ(m.vectors[0x40], 0x06004CE4u);
  EXPECT_EQ(m.vectors[0x41], 0x06005148u);
  EXPECT_EQ(m.jov_mask, 0xFFFFFF7Cu);
  EXPECT_EQ(m.read32(0x06001FFC), 0x0FFF0FF0u);
  // the peripheral library's clock record copied last byte first, and the copy's taken bit
  const uint32_t clock = m.read32(0x0603DA9C);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m.read8(0x06040006 - i), m.read8(clock + i)) << i;
  EXPECT_EQ(m.read8(0x06040007), 1u);
}

TEST_F(MainLoopTest, ClockCopyIsTakenOnlyOnce) {
  m.write32(kPowerOnWord, 0x70776F6E);
  m.write8(0x06040007, 1);
  m.write8(0x06040000, 0x99);
  run_entry();
  EXPECT_EQ(m.read8(0x06040000), 0x99u);
}

TEST_F(MainLoopTest, MainLoopRunsTheModeRoutineOnceAFrame) {
  m.write32(kPowerOnWord, 0x70776F6E);
  run_entry();
  for (uint32_t i = 0; i < 40; i += 4) ASSERT_EQ(m.read32(0x060A0000 + i), m.read32(0x06004158 + i)) << i;
  EXPECT_EQ(mode_calls, 3u);
  const uint64_t field = m.field;
  mode_calls = 0;
  m.write8(kMainLoopFields, 2);
  EXPECT_THROW(f_060a0000(), orv::Machine::StopRun);
  EXPECT_EQ(m.field, field + 2);  // two frames of one field each before the third call ends it
}

TEST_F(MainLoopTest, ResumedMainLoopWaitsBeforeItsFirstFrame) {
  mode_calls = 0;
  m.write32(kModePointer, kModeRoutine);
  m.write8(kMainLoopFields, 2);
  EXPECT_THROW(resume_main_loop(), orv::Machine::StopRun);
  EXPECT_EQ(m.field, 3u);
}

TEST_F(MainLoopTest, LaterChampionshipCoursesKeepTheirSetUp) {
  // The set loaders are ported; the disc here has none of their files.
  m.add_handler(0x0601AB6C, recording_stub<0x0601AB6C>, "stub");
  for (uint16_t course : {0, 1}) {
    SCOPED_TRACE(course);
    stub_calls().clear();
    m.write16(kGameMode, 0);
    m.write16(kCourseNumber, course);
    m.write32(0x06004274, 1);  // a copy list of one empty block
    m.write32(0x06004780 + 4 * course, 0x060D8000);  // the course's file name: none on the disc
    m.write32(0x06041000, 0x06041220);  // the championship's list and its split record
    m.write32(0x06041110, 0x06041E20);
    m.write32(0x060AAA5C, 0);
    m.write8(0x060AA80C, 0);
    f_060041f0();
    // The race set-up from the options runs on the first course only.
    EXPECT_EQ(m.read32(0x060AAA5C), course == 0 ? 0x002CF800u : 0u);
    EXPECT_EQ(m.read8(0x060AA80C), course == 0 ? 1u : 0u);
    EXPECT_EQ(m.read16(0x060AA884), 8u * course);
    EXPECT_EQ(calls_of(0x0601AB6C), 1u);
  }
}

TEST_F(MainLoopTest, ChampionshipCourseKeepsTheCameraByteSignExtended) {
  for (uint8_t kept : {0x05, 0x80}) {
    m.write16(kGameMode, 0);
    m.write16(kCourseNumber, 2);
    m.write8(0x060AA01B, kept);
    f_06004844();
    EXPECT_EQ(m.read8(0x060AA01B), kept);
    EXPECT_EQ(m.read8(0x060AA01A), kept >= 0x80 ? 0xFFu : 0u);
  }
  m.write16(kCourseNumber, 0);
  f_06004844();
  EXPECT_EQ(m.read16(0x060AA01A), 0x0400u);
}

TEST_F(MainLoopTest, CarRecordsOfATwoPlayerRace) {
  m.write16(kGameMode, 10);
  m.write8(0x060AA80A, 1);
  m.write8(0x060AA813, 7);
  m.write8(kGhostKind, 0xF8);
  f_06004844();
  EXPECT_EQ(m.read8(0x060B005C), 12u);
  EXPECT_EQ(m.read8(0x060B065C), 13u);
  EXPECT_EQ(m.read16(0x060B0608), 0xFFF8u);
  // The two-player controllers, player 2's on the second CPU.
  EXPECT_EQ(m.read32(0x060B0000), 0x0600619Cu);
  EXPECT_EQ(m.read32(0x060B0604), 0x060066BDu);
  // Both cars' race times reset for two players.
  for (uint32_t car : {0x060B0000u, 0x060B0600u}) {
    EXPECT_EQ(m.read32(car + 0x2A8), 0x00595999u);
    EXPECT_EQ(m.read32(car + 0x530), 0x00CCCCCCu);
  }
  EXPECT_EQ(m.read32(0x060B0554), 0x060AA538u);  // car 1 compares with set 2
  EXPECT_EQ(m.read32(0x060B0B54), 0x060AA400u);  // car 2 with set 1
}

TEST_F(MainLoopTest, CopyListCopiesEachBlockAndNeedsAnEntry) {
  m.write32(0x060D7000, 2);
  m.write32(0x060D7004, 0x060D7100);
  m.write32(0x060D7008, 0x060D7200);
  m.write32(0x060D700C, 2);
  m.write32(0x060D7010, 0x060D7100);
  m.write32(0x060D7014, 0x060D7300);
  m.write32(0x060D7018, 1);
  m.write32(0x060D7100, 0x11111111);
  m.write32(0x060D7104, 0x22222222);
  EXPECT_EQ(f_06004754(0x060D7000), 0x11111111u);
  EXPECT_EQ(m.read32(0x060D7204), 0x22222222u);
  EXPECT_EQ(m.read32(0x060D7300), 0x11111111u);
  m.write32(0x060D7000, 0);
  EXPECT_EQ(fatal_text([] { f_06004754(0x060D7000); }),
            "0x06004754: copy list of 0 entries (the SH-2 loop would not end)");
}

TEST_F(MainLoopTest, RaceScreenArchiveOutsideTheGameModeTableStopsTheRun) {
  m.write16(kGameMode, 6);
  m.write16(0x06004468 + 6, 0x0040);
  EXPECT_EQ(fatal_text([] { f_0600445c(); }), "reached unported function f_060044a8 (field 0)");

}

}  // namespace
}  // namespace kelvarn::game
