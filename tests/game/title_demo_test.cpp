// The title and attract demo sequence: its loop over a synthetic state table with the 60 Hz
// pacing rules, the title's wait for Start and the way to the save check, the picture chain
// into the demo, the demo frame's Start, the demo car controller and its recorded frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0600d000.h"
#include "game/port/page_0600e000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kStateTable = 0x0600D76C, kStateBase = 0x0600D734;
constexpr uint32_t kCounter = 0x060B2800;
constexpr uint32_t kFadePresets = 0x0600588C;
constexpr uint32_t kMessageBlinkStep = 0x06013C64;
constexpr uint32_t kList = 0x00278000;  // the demo's camera list of the test
// Stand-in state routines of the test (addresses within the table's reach).
constexpr uint32_t kFakeState = 0x0600D000, kFakeDemoFrame = 0x0600D004;

// Routines the sequence reaches that have no port yet or need data from the disc.
constexpr std::array<uint32_t, 29> kSequenceForeign = {
    0x06013C64, 0x06004C90, 0x0600F7BE, 0x0600F804, 0x0600F866, 0x0600F756, 0x0602E5F0, 0x06016FA4, 0x06005EE4,
    0x06005E20, 0x06005EF8, 0x06005F50, 0x06005E54, 0x06005F18, 0x06005F70, 0x060067A4, 0x0601BCB8, 0x0601D410,
    0x060187C0, 0x0601D756, 0x0601BC94, 0x0601D074, 0x060101E8, 0x06007D2C, 0x060081B8, 0x06015B80, 0x060047C4, 0x0601AB6C, 0x06009938,
};
template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> sequence_stubs(std::index_sequence<I...>) {
  return {&keeping_stub<kSequenceForeign[I]>...};
}

// The fields in which the stand-in states ran, and the one_field byte they saw.
std::vector<uint64_t>& state_fields() {
  static std::vector<uint64_t> f;
  return f;
}
std::vector<bool>& state_one_field() {
  static std::vector<bool> f;
  return f;
}
uint32_t fake_state(uint32_t, uint32_t, uint32_t, uint32_t) {
  state_fields().push_back(orv::Machine::instance().field);
  state_one_field().push_back(orv::Machine::instance().one_field);
  return 0;
}

class TitleTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    static constexpr auto stubs = sequence_stubs(std::make_index_sequence<kSequenceForeign.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i) m.add_handler(kSequenceForeign[i], stubs[i], "stub");
    m.add_handler(kFakeState, fake_state, "fake state");
    m.add_handler(kFakeDemoFrame, fake_state, "fake demo frame");
    state_fields().clear();
    // The real chain of state routines.
    const std::pair<uint32_t, uint32_t> chain[] = {
        {0, 0x0600D7BC},  {8, 0x0600D880},  {10, 0x0600D890}, {12, 0x0600E368}, {14, 0x0600E3B8}, {16, 0x0600E504},
        {18, 0x0600E520}, {20, 0x0600E560}, {22, 0x0600E5A4}, {24, 0x0600E5C0}, {26, 0x0600E5FC}, {28, 0x0600E644},
        {30, 0x0600E47C},
    };
    for (const auto& [state, routine] : chain) set_state_routine(state, routine);
    // Fade presets that end at the first fade step.
    for (uint32_t p = 0; p < 4; ++p) m.write16(kFadePresets + 20 * p, 1);
    m.write8(kPadCount, 1);
    // A camera list of one long shot for the demo's camera director.
    m.write32(kCameraLists, kList);
    m.write16(kList + 6, 1000);
    m.write8(kList + 32, 0x80);
  }

  void set_state_routine(uint32_t state, uint32_t routine) {
    m.write16(kStateTable + state, uint16_t(routine - kStateBase));
  }
  void set_state(uint32_t state) { m.write8(kRaceState, state); }
  uint32_t state() { return m.read8(kRaceState); }
  // Player 1 presses a button in one field (the pressed word is set after that field's blank).
  void press_in_field(uint64_t field, uint16_t buttons) {
    m.per_field_hook = [field, buttons](orv::Machine& mm) {
      if (mm.field == field) mm.write16(kPadPressed1, buttons);
    };
  }
  size_t blink_steps() { return calls_to(kMessageBlinkStep).size(); }
};

TEST_F(TitleTest, StartOnTheTitleLeavesForTheSaveCheckAfterSixtyFrames) {
  set_state(14);
  m.write8(kFirstStartDone, 1);
  press_in_field(m.field + 5, 0x0800);
  const uint64_t start = m.field;
  ASSERT_TRUE(run_screen(400, f_0600d710));
  EXPECT_EQ(m.read32(kModePointer), 0x0602F64Eu);
  EXPECT_EQ(m.read8(kFirstStartDone), 0u);
  EXPECT_EQ(m.read16(kPadPressed1), 0u);
  EXPECT_EQ(sounds(), std::vector<uint32_t>{75});
  // Counter 6 when Start was taken, one more a frame to 61, the fade of 60 ended at once; at
  // 30 Hz a frame is two fields (the frame word's blank, then the scene wait).
  EXPECT_EQ(m.read32(kCounter), 61u);
  EXPECT_EQ(m.field - start, 2 * 62u);
  // The loop's end: state 12, sound flags 0 and 1 set, the next course.
  EXPECT_EQ(state(), 12u);
  EXPECT_EQ(m.read8(0x060AA80D) & 3, 3u);
  EXPECT_EQ(m.read16(kCourseNumber), 1u);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
}

TEST_F(TitleTest, WithoutStartTheTitleRunsThePicturesIntoTheDemo) {
  set_state(12);
  set_state_routine(0, kFakeDemoFrame);
  m.write16(kCourseNumber, 0);
  EXPECT_FALSE(run_screen(700, f_0600d710));
  EXPECT_EQ(state(), 0u);
  ASSERT_FALSE(state_fields().empty());
  // The fade-in, 240 title frames and the fades between the pictures come before the demo.
  EXPECT_GT(state_fields().front(), 240u + 85);
  // The demo's set-up on the way: the demo cars, their recordings and the CD track 13.
  EXPECT_EQ(m.read32(kPlayerCar1 + CarRecord::kController), 0x0600D5FCu);
  EXPECT_EQ(m.read32(kSecondCar + CarRecord::kDrawRoutine), 0x0600D5E9u);
  EXPECT_EQ(m.read32(kCar2Replay), kCar2Recording);
  EXPECT_EQ(calls_to(0x0600F804).at(0)[0], 13u);
  EXPECT_EQ(calls_to(0x0600F756).at(0)[0], 13u);
  EXPECT_EQ(m.read8(kMessageBlink), 0u);
  EXPECT_EQ(m.read16(0x060AA884), 0u);
}

TEST_F(TitleTest, StartDuringTheFadeInEndsItAndRestartsTheCount) {
  set_state(12);
  press_in_field(m.field + 20, 0x0800);
  EXPECT_FALSE(run_screen(40, f_0600d710));
  EXPECT_EQ(state(), 14u);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneFade, 0);
  EXPECT_LT(m.read32(kCounter), 20u);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(TitleTest, SixtyHertzPacing) {
  set_state_routine(14, kFakeState);
  set_state_routine(0, kFakeDemoFrame);
  m.tick = 60;
  struct Case {
    uint32_t state;
    bool full_step;
    size_t runs, blinks;  // in 6 fields
    bool one_field;
  } cases[] = {
      {14, true, 6, 6, true},   // the title steps every field
      {14, false, 3, 3, true},  // halved: once a step
      {0, false, 6, 3, true},   // the demo frame also on second halves, the blink not
      {0, true, 3, 3, false},   // the demo at 30 Hz with full_step: two fields a frame
  };
  for (const Case& c : cases) {
    set_state(c.state);
    m.full_step = c.full_step;
    state_fields().clear();
    state_one_field().clear();
    screen_calls().clear();
    EXPECT_FALSE(run_screen(6, f_0600d710));
    EXPECT_EQ(state_fields().size(), c.runs) << c.state << " " << c.full_step;
    EXPECT_EQ(blink_steps(), c.blinks) << c.state << " " << c.full_step;
    EXPECT_EQ(state_one_field(), std::vector<bool>(c.runs, c.one_field)) << c.state << " " << c.full_step;
  }
}

TEST_F(TitleTest, AStateThatPostsTheSetUpFrameWordWaitsThroughTheSceneWait) {
  // State 20 posts 0x0202: the frame ends with the wait of selector 38 even at 60 Hz.
  set_state(20);
  set_state_routine(22, kFakeState);
  m.tick = 60;
  m.full_step = true;
  run_screen(4, f_0600d710);
  EXPECT_EQ(state(), 22u);
  EXPECT_EQ(m.read8(kFrameWait), 0u);
  EXPECT_EQ(m.read16(0x060AA882), 0u);
}

TEST_F(TitleTest, StartInTheDemoEndsItAndTheCourseCycles) {
  set_state_routine(0, 0x0600D7BC);
  for (uint16_t course : {0, 1, 2}) {
    set_state(0);
    m.write8(kSceneFlags, m.read8(kSceneFlags) | 0x40);
    m.write16(kCourseNumber, course);
    f_0600df0c();
    press_in_field(m.field + 3, 0x0800);
    ASSERT_TRUE(run_screen(60, f_0600d710)) << course;
    EXPECT_EQ(m.read16(kCourseNumber), course == 2 ? 0 : course + 1u);
    EXPECT_EQ(state(), 12u);
  }
  EXPECT_EQ(calls_to(0x0600F7BE).size(), 3u);  // the CD pauses on each Start
}

TEST_F(TitleTest, DemoControllerTakesRecordedFramesAndSetsUpOnItsFirstStep) {
  const uint32_t car = kSecondCar, f = kCar2Recording;
  for (uint32_t k = 0; k < 80; k += 4) m.write32(f + k, 0x01000000u + k);
  m.write16(f + 76, 0x8001);  // sign-extended, << 4
  m.write16(f + 78, 0x7FFF);
  m.write32(f + 80 + 12, 0xCAFE);  // the next frame
  m.write32(kCar2Replay, f);
  m.write32(car + 0x94, 0x5555);  // the recorded speed does not go to +0x94
  m.write8(kPadPressed1, 0x0F);
  f_0600d5fc(0, car);
  EXPECT_EQ(m.read16(car + CarRecord::kState), 2u);
  EXPECT_EQ(m.read32(car + 0x0C), 0x01000000u);
  EXPECT_EQ(m.read32(car + 0x20), 0x01000014u);
  EXPECT_EQ(m.read32(car + 0x30), 0x01000018u);
  EXPECT_EQ(m.read32(car + 0x38), 0x0100001Cu);
  EXPECT_EQ(m.read32(car + 0x3C), 0x01000020u);
  EXPECT_EQ(m.read32(car + 0x5C), 0x01000040u);
  EXPECT_EQ(m.read16(car + 0xB4), 0x0044u);
  EXPECT_EQ(m.read32(car + 0xEC), 0x01000048u);
  EXPECT_EQ(m.read32(car + 0x94), 0x5555u);
  EXPECT_EQ(m.read32(car + 0x24), 0xFFF80010u);
  EXPECT_EQ(m.read32(car + 0x2C), 0x0007FFF0u);
  EXPECT_EQ(m.read32(kCar2Replay), f + 80);
  EXPECT_EQ(m.read8(kSceneFlags) & 0x40, 0x40);
  EXPECT_EQ(m.read8(kPadPressed1), 0x07u);  // Start cleared
  EXPECT_EQ(calls_to(0x0601D074).at(0)[0], 0x01010101u);
  f_0600d5fc(0, car);
  EXPECT_EQ(m.read32(car + 0x18), 0xCAFEu);
  // Another state word: nothing.
  m.write16(car + CarRecord::kState, 4);
  f_0600d5fc(0, car);
  EXPECT_EQ(m.read32(kCar2Replay), f + 160);
}

TEST_F(TitleTest, DemoCarsAreDrawnOnlyWhenTheShotShowsThem) {
  const uint32_t shot = 0x06078000;
  m.write32(kDirector + CameraDirector::kCurrent, shot);
  for (uint8_t flags : {0, 1, 2, 3}) {
    m.write8(shot + 1, flags);
    screen_calls().clear();
    f_0600d5d4(0x060D1000, kPlayerCar1);
    f_0600d5e8(0x060D1000, kSecondCar);
    const auto draws = calls_to(0x060101E8);
    size_t expected = (flags & 1) + (flags >> 1 & 1);
    ASSERT_EQ(draws.size(), expected) << int(flags);
    if (flags == 3) {
      EXPECT_EQ(draws[0], (std::array<uint32_t, 4>{0x060D1000, 0, kPlayerCar1, 0}));
      EXPECT_EQ(draws[1][2], kSecondCar);
    }
  }
}

TEST_F(TitleTest, SmallRoutines) {
  // Word copy: the source after the last word; a count of 0 stops.
  for (uint32_t k = 0; k < 3; ++k) m.write32(0x06070000 + 4 * k, 0x11 * (k + 1));
  EXPECT_EQ(f_0600d700(0x06070000, 0x06071000, 3), 0x0607000Cu);
  EXPECT_EQ(m.read32(0x06071008), 0x33u);
  EXPECT_EQ(m.read32(0x0607100C), 0u);
  EXPECT_NE(fatal_text([] { f_0600d700(0x06070000, 0x06071000, 0); }).find("0x0600d700"), std::string::npos);
  // Course set-up words.
  m.write16(kCourseNumber, 2);
  f_0600d3b4();
  EXPECT_EQ(m.read16(0x060AA880), 4u);
  EXPECT_EQ(m.read16(0x060AA882), 8u);
  EXPECT_EQ(m.read16(0x060AA884), 16u);
  EXPECT_EQ(m.read32(0x060AAA5C), 0x002CF800u);
  EXPECT_EQ(m.read32(0x060AAA60), 0x002DF000u);
  EXPECT_EQ(m.read8(0x060AA808), 1u);
  // Start check: only with a pad, only Start.
  struct Case {
    uint8_t pads;
    uint16_t pressed;
    uint8_t start;
  } cases[] = {{1, 0x0800, 1}, {1, 0xF7FF, 0}, {0, 0x0800, 0}, {2, 0xFFFF, 1}};
  for (const Case& c : cases) {
    m.write8(kPadCount, c.pads);
    m.write16(kPadPressed1, c.pressed);
    EXPECT_EQ(f_0600e4dc(), c.start) << int(c.pads) << " " << c.pressed;
  }
  // The pause state.
  m.write8(kRaceState, 0);
  m.write16(kPadPressed1, 0x0020);
  f_0600d840();
  EXPECT_EQ(m.read8(kRaceState), 6u);
  EXPECT_EQ(m.read16(kPadPressed1), 0u);
  m.write16(kPadHeld1, 0x0600);
  f_0600d840();
  EXPECT_EQ(m.read8(kRaceState), 6u);
  m.write16(kPadHeld1, 0x0700);
  f_0600d840();
  EXPECT_EQ(m.read8(kRaceState), 8u);
}

}  // namespace
}  // namespace kelvarn::game
