// The one-player menu: whole visits by pad script over synthetic saved setups, the choice states'
// edges, a panel slide frame by frame, the course records' digits and the re-entry after a race.
#include <vector>

#include "game/call_guest.h"
#include "game/held_codes.h"
#include "game/menu_memory.h"
#include "game/one_player_menu.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06025000.h"
#include "game/port/page_06026000.h"
#include "select_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kNullList = 0x06078000, kEntryLists = 0x06078100, kRecordsList = 0x06078200;
constexpr uint32_t kNbg1 = 0x25E7FE00;
constexpr uint32_t kMenuLoop = 0x0602425C;

// Two saved setups: values +0 to +3, transmission, car, fifth value.
constexpr uint8_t kSetups[2][7] = {{1, 2, 3, 0, 1, 1, 3}, {0, 1, 2, 3, 0, 2, 1}};

uint32_t records_stub(uint32_t, uint32_t, uint32_t, uint32_t) { return kRecordsList; }

class OnePlayerMenuTest : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    m.write8(kSceneFlags, 0);  // pictures preloaded
    source_offset_ = 0;
    stub(0x0602C9E8, records_stub);
    // Every text list and entry list of the menu is one harmless entry.
    cell_block(0x06078080, 1, 1, 0x0101, 2);
    placement_list(kNullList, {{0x06078080, 0x25E70000, 0}});
    for (uint32_t i = 0; i < 8; ++i) m.write32(kEntryLists + 4 * i, kNullList);
    for (uint32_t i = 0; i < 5; ++i) {
      m.write32(0x060257CC + 4 * i, kEntryLists);
      m.write32(0x060257E0 + 4 * i, kEntryLists);
    }
    for (uint32_t list : {0x06025C34u, 0x06025C98u, 0x06025CC0u, 0x06025DB0u, 0x06025E08u, 0x06025EA8u, 0x06025F0Cu,
                          0x06025FE8u, 0x06026034u})
      placement_list(list, {{0x06078080, 0x25E70000, 0}});
    write_longs(0x06025B60, {0x06078080, 0x25E70010, 0});
    for (uint32_t i = 0; i < 4; ++i) m.write32(0x06026134 + 4 * i, 0x25E39000 + 0x200 * i);
    for (uint32_t s = 0; s < 2; ++s)
      for (uint32_t i = 0; i < 7; ++i) m.write8(CarSetup::slot(s) + i, kSetups[s][i]);
  }

  void keep(uint16_t car, uint16_t setup_chosen, uint16_t transmission_car0, uint16_t course, uint16_t race_kind) {
    m.write16(MenuMemory::kCar, car);
    m.write16(MenuMemory::kSetupChosen, setup_chosen);
    m.write16(MenuMemory::kTransmissionCar0, transmission_car0);
    m.write16(MenuMemory::kTransmissionOther, 0);
    m.write16(MenuMemory::kMenuCourse, course);
    m.write16(MenuMemory::kRaceKind, race_kind);
  }

  // A visit: each press held for one field, then `gap` fields with nothing held.
  bool visit(std::initializer_list<uint16_t> words, size_t gap = 40) {
    std::vector<std::pair<uint16_t, uint16_t>> fields(gap, {0, 0});
    for (uint16_t w : words) {
      fields.push_back({w, 0});
      fields.insert(fields.end(), gap, {0, 0});
    }
    pad_script(fields);
    f_06005310();  // the pad set-up the main menu has done
    return run_screen(2000, f_0602425c);
  }

  // One pass of a state with a pressed (and held) word, as the loop calls it.
  void pass(uint32_t state, uint16_t pressed) {
    m.write16(kPadHeld1, pressed);
    m.write16(kPadPressed1, pressed);
    call_guest(state);
  }

  int16_t nbg1(uint32_t entry) { return int16_t(m.read16(kNbg1 + 4 * entry)); }
};

TEST_F(OnePlayerMenuTest, VisitsWriteTheRaceChoicesAndLeave) {
  // A car with its kept transmission, the course moved to 2, race kind 1.
  m.write8(CarSetup::kMask, 0);
  keep(0, 0, 1, 1, 0);
  ASSERT_TRUE(visit({0x0400, 0x0400, kPadDown, 0x0400, kPadDown, 0x0400}));
  EXPECT_EQ(m.read8(RaceChoices::kCar), 0u);
  EXPECT_EQ(m.read8(RaceChoices::kTransmission), 1u);
  EXPECT_EQ(m.read8(RaceChoices::kSavedSetup), 0u);
  EXPECT_EQ(m.read16(kGameMode), 6u);
  EXPECT_EQ(m.read16(kCourseNumber), 2u);
  EXPECT_EQ(m.read16(MenuMemory::kMenuCourse), 2u);
  EXPECT_EQ(m.read16(MenuMemory::kRaceKind), 1u);
  EXPECT_EQ(m.read16(MenuMemory::kTransmission), 1u);
  EXPECT_EQ(m.read8(RaceChoices::kSetupValues + 4), 2u);
  EXPECT_EQ(m.read8(RaceChoices::kFifthValue2), 2u);
  EXPECT_EQ(m.read32(kModePointer), 0x06015408u);
  EXPECT_EQ(m.read16(MenuWork::kExit), 0u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{73, 73, 72, 73, 72, 78}));

  // The saved-setup entry (Up wraps to it), the second setup, everything else kept: the setup
  // is applied whole at the start.
  SetUp();
  m.write8(CarSetup::kMask, 0x03);
  keep(0, 0, 0, 0, 0);
  ASSERT_TRUE(visit({kPadUp, 0x0400, kPadDown, 0x0400, 0x0400, 0x0400}));
  EXPECT_EQ(m.read16(MenuMemory::kSetupChosen), 1u);
  EXPECT_EQ(m.read16(MenuMemory::kCar), 1u);
  EXPECT_EQ(m.read16(MenuMemory::kSetupCursor), 1u);
  EXPECT_EQ(m.read8(RaceChoices::kSavedSetup), 1u);
  EXPECT_EQ(m.read8(RaceChoices::kCar), 2u);
  EXPECT_EQ(m.read8(RaceChoices::kTransmission), 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.read8(RaceChoices::kSetupValues + i), kSetups[1][i]) << i;
  EXPECT_EQ(m.read8(RaceChoices::kSetupValues + 4), kSetups[1][6]);
  EXPECT_EQ(m.read16(kGameMode), 4u);
  EXPECT_EQ(m.read32(kModePointer), 0x06015408u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{72, 73, 72, 73, 73, 78}));

  // With the extra car and setups the extra car is entry 2 (before the setups' entry 3), and it
  // takes the transmission kept for the cars other than entry 0.
  SetUp();
  m.write8(kProgressFlags, kExtraCarFlag);
  m.write8(CarSetup::kMask, 0x01);
  keep(0, 0, 0, 0, 0);
  m.write16(MenuMemory::kTransmissionOther, 1);
  ASSERT_TRUE(visit({kPadDown, kPadDown, 0x0400, 0x0400, 0x0400, 0x0400}));
  EXPECT_EQ(m.read8(MenuWork::kLastCarEntry), 3u);
  EXPECT_EQ(m.read16(MenuMemory::kCar), 2u);
  EXPECT_EQ(m.read16(MenuMemory::kSetupChosen), 0u);
  EXPECT_EQ(m.read8(RaceChoices::kCar), 2u);
  EXPECT_EQ(m.read8(RaceChoices::kTransmission), 1u);
  EXPECT_EQ(m.read8(RaceChoices::kSavedSetup), 0u);
  EXPECT_EQ(m.read16(kGameMode), 4u);
  EXPECT_EQ(m.read16(kCourseNumber), 0u);
  EXPECT_EQ(m.read32(kModePointer), 0x06015408u);
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{72, 72, 73, 73, 73, 78}));

  // Cancel on the car choice: the main menu.
  SetUp();
  m.write8(CarSetup::kMask, 0);
  keep(1, 0, 0, 0, 0);
  ASSERT_TRUE(visit({kPadCancel}));
  EXPECT_EQ(m.read32(kModePointer), 0x06022894u);
  EXPECT_EQ(sounds(), std::vector<uint32_t>{77});
}

// The edges of the choice states, each from one pass with a pressed word.
TEST_F(OnePlayerMenuTest, ChoiceStatesEdges) {
  // Without setups or the extra car the car choice has entries 0 and 1: Down on 1 wraps to 0.
  m.write8(CarSetup::kMask, 0);
  keep(1, 0, 0, 0, 0);
  f_06024068();
  EXPECT_EQ(m.read8(MenuWork::kLastCarEntry), 1u);
  pass(0x060243D6, kPadDown);
  EXPECT_EQ(m.read16(MenuWork::kCursor), 0u);
  EXPECT_EQ(m.read32(MenuWork::kAnimation), 0x06024D1Au);
  EXPECT_EQ(m.read16(MenuWork::kAnimating), 1u);

  // One saved setup: a move in its list starts no car-sprite animation and stays on entry 0.
  SetUp();
  m.write8(CarSetup::kMask, 0x01);
  keep(0, 1, 0, 0, 0);
  f_06024068();
  m.write16(MenuWork::kCursor, 0);
  pass(0x06024574, kPadDown);
  EXPECT_EQ(m.read16(MenuWork::kCursor), 0u);
  EXPECT_EQ(m.read16(MenuWork::kAnimating), 0u);
  EXPECT_EQ(m.read8(RaceChoices::kCar), kSetups[0][5]);

  // A car confirmed through the transmission clears the saved-setup byte.
  m.write8(RaceChoices::kSavedSetup, 1);
  pass(0x060246DE, 0x0400);
  EXPECT_EQ(m.read8(RaceChoices::kSavedSetup), 0u);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x060249D0u);

  // Cancels from the course and the race kind clear the mirrored course.
  for (uint32_t state : {0x060247CEu, 0x060248C6u}) {
    m.write8(kMirrorFlag, 1);
    pass(state, kPadCancel);
    EXPECT_EQ(m.read8(kMirrorFlag), 0u) << std::hex << state;
    EXPECT_EQ(m.read32(MenuWork::kState), state == 0x060247CE ? 0x060249D0u : 0x060249FEu);
  }
  // The course choice mirrors the course while its code is held.
  pass(0x060247CE, kMirrorCode);
  EXPECT_EQ(m.read8(kMirrorFlag), 1u);
}

// The car panel's rows slide out: rows grow one a frame to 4, the step slows from the frame the
// count is 3 while no row has arrived, and the slide ends when the fourth row arrives at -160.
TEST_F(OnePlayerMenuTest, CarPanelSlideFrameByFrame) {
  m.write16(MenuMemory::kSetupCursor, 1);
  m.write16(MenuWork::kConfirm, 1);
  m.write16(MenuWork::kRepeats, 1);
  f_060249ae();
  EXPECT_EQ(m.read16(MenuWork::kActiveRows), 1u);
  struct Frame {
    int16_t rows[3];  // entry 13 + 2k of rows 0 to 2
    uint16_t count;
    int16_t step;
  };
  const Frame frames[3] = {{{-25, 0, 0}, 2, -25}, {{-50, -23, 0}, 3, -25}, {{-75, -46, -21}, 4, -26}};
  for (const Frame& f : frames) {
    f_06024e18();
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(nbg1(13 + 2 * k), f.rows[k]) << k;
      EXPECT_EQ(nbg1(12 + 2 * k), f.rows[k]) << k;
    }
    EXPECT_EQ(m.read16(MenuWork::kActiveRows), f.count);
    EXPECT_EQ(int16_t(m.read16(MenuWork::kPanelStep)), f.step);
  }
  int frames_run = 3;
  while (m.read32(MenuWork::kState) == 0x06024E18 && frames_run < 40) {
    f_06024e18();
    ++frames_run;
  }
  EXPECT_EQ(frames_run, 11);
  EXPECT_EQ(nbg1(19), -160);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x06024F18u);
  EXPECT_EQ(int16_t(m.read16(MenuWork::kPanelStep)), 29);
  EXPECT_EQ(m.read16(MenuWork::kActiveRows), 1u);
  EXPECT_EQ(m.read16(MenuWork::kCursor), 1u);  // the kept setup
}

// Best time 1'02"34 and best lap 0'20"01 as two-cell digits; the race-kind choice on kind 1
// leaves the best time out.
TEST_F(OnePlayerMenuTest, CourseRecordsWriteBothTimesAsDigits) {
  m.write32(kRecordsList, 0x00010234);
  m.write32(kRecordsList + 40, 0x00002001);
  for (uint32_t i = 0; i < 14; ++i) m.write8(0x06024D0C + i, 0x40);  // the label cells: 0x6042
  struct Case {
    uint16_t stage, cursor;
    bool time;
  };
  for (const Case& c : {Case{3, 1, true}, Case{4, 0, true}, Case{4, 1, false}}) {
    SCOPED_TRACE(c.stage * 10 + c.cursor);
    sentinel(0x25E38AC0, 0x200);
    m.write16(kOnePlayerStage, c.stage);
    m.write16(MenuWork::kCursor, c.cursor);
    f_06024c6c();
    auto digits = [&](uint32_t upper, uint32_t lower, std::vector<uint16_t> d) {
      const uint32_t offsets[5] = {2, 6, 8, 12, 14};
      for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m.read16(upper + offsets[i]), 0x6002u + 4 * d[i]) << std::hex << upper + offsets[i];
        EXPECT_EQ(m.read16(lower + offsets[i]), 0x6004u + 4 * d[i]) << std::hex << lower + offsets[i];
      }
    };
    digits(0x25E38AC2, 0x25E38B42, {0, 2, 0, 0, 1});
    if (c.time) {
      digits(0x25E38BC2, 0x25E38C42, {1, 0, 2, 3, 4});
    } else {
      EXPECT_EQ(m.read16(0x25E38BC4), 0x6042u);  // the label block alone
      EXPECT_EQ(m.read16(0x25E38C44), 0x6042u);
      EXPECT_EQ(m.read16(0x25E38BC2), 0xA5A5u);
    }
  }
}

// After a race: the display rebuilt and the menu's graphics loaded, a fade in from white while
// the car turns 128 a frame, then the menu's loop as the next mode.
TEST_F(OnePlayerMenuTest, ReentryFadesInAndHandsOverToTheMenuLoop) {
  mark_chain(0x060255E8, {ListKind::unpack, ListKind::unpack, ListKind::unpack});
  for (uint32_t list : {0x06025618u, 0x060256ECu}) placement_list(list, {{0x06078080, 0x25E70020, 0}});
  mark_chain(0x060256A0, {ListKind::copy});
  mark_chain(0x060256FC, {ListKind::copy});
  m.write8(CarSetup::kMask, 0);
  m.write8(RaceChoices::kCar, 1);
  m.write16(MenuWork::kExit, 2);
  pad_script({{0, 0}});
  f_06005310();
  ASSERT_TRUE(run_screen(200, f_060262a4));
  EXPECT_EQ(m.read32(kModePointer), kMenuLoop);
  EXPECT_EQ(m.read16(MenuWork::kExit), 0u);
  EXPECT_EQ(m.read8(CarModelView::kMenuPlayer1 + CarModelView::kCar), 1u);
  EXPECT_FALSE(m.read8(kSceneFlags) & (kSceneFade | kSceneEnd));
  EXPECT_EQ(m.read16(0x25F80114), 0u);  // faded in
  const auto songs = calls_to(0x060173AC);
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0][1], 71u);
  const size_t frames = calls_to(0x0601B284).size();
  EXPECT_GT(frames, 10u);
  EXPECT_EQ(int32_t(m.read32(CarModelView::kMenuPlayer1 + CarModelView::kTurn)), int32_t(128 * frames));
}

}  // namespace
}  // namespace kelvarn::game
