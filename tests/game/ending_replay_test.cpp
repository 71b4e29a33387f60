// The ending's replay race: its pacing from the recording's odd pads, car 1's drawing on second
// halves, the loop's end; the per-field hooks with the page time of the recorded run; the replay
// cameras by track position and the zoom by pad.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0601f000.h"
#include "game/save_odd_pads.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kRaceFrameStep = 0x06005B78;
constexpr uint32_t kFrameHook = 0x060D0020, kHookCounter = 0x060D009C;
constexpr uint32_t kFocal = 0x060D008A;
constexpr uint32_t kPads = 0x06070000;  // the recorded run's pad buffer of the tests
constexpr uint32_t kCar1Draw = kPlayerCar1 + CarRecord::kDrawRoutine;

struct StepSeen {
  uint32_t draw;
  bool one_field;
};
std::vector<StepSeen>& steps_seen() {
  static std::vector<StepSeen> s;
  return s;
}
int& end_after() {
  static int n = 0;
  return n;
}
// The race frame step: what it saw, and the replay's end after a number of steps.
uint32_t race_frame_step(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  steps_seen().push_back({m.read32(kCar1Draw), m.one_field});
  if (--end_after() == 0) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
  return 0;
}

class ReplayTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x06018684, keeping_stub<0x06018684>);
    stub(0x06007EAC, keeping_stub<0x06007EAC>);
    stub(0x06007D2C, keeping_stub<0x06007D2C>);
    stub(0x060081B8, keeping_stub<0x060081B8>);
    stub(0x06017374, keeping_stub<0x06017374>);
    stub(0x0601DBE4, keeping_stub<0x0601DBE4>);
    stub(0x0601734C, keeping_stub<0x0601734C>);
    stub(0x0600FC5C, keeping_stub<0x0600FC5C>);
    stub(kRaceFrameStep, race_frame_step);
    steps_seen().clear();
    end_after() = -1;
    odd_pads().clear();
    m.write32(0x060AFE0C, kPads);
  }
  void TearDown() override {
    odd_pads().clear();
    ScreenTest::TearDown();
  }
};

TEST_F(ReplayTest, PacingFollowsTheRecordingsOddPads) {
  struct Case {
    int odd_at;  // OddPad entry at the pad buffer + this, -1 none
    uint8_t tick;
    bool full_step;
    size_t steps;  // race frame steps in 8 fields
    bool one_field;
  } cases[] = {
      {-1, 60, false, 4, false},  // recorded at 30 Hz: two fields a frame even at 60 Hz
      {-1, 30, true, 8, true},
      {6, 60, false, 8, true},
      {0, 60, false, 8, true},
      {8, 60, false, 4, false},  // past the first four pad words
  };
  for (const Case& c : cases) {
    odd_pads().clear();
    if (c.odd_at >= 0) set_odd_pad(kPads + uint32_t(c.odd_at), 0, 0x1234);
    m.tick = c.tick;
    m.full_step = c.full_step;
    steps_seen().clear();
    EXPECT_FALSE(run_screen(8, f_0601f0a0));
    EXPECT_EQ(steps_seen().size(), c.steps) << c.odd_at << " " << int(c.tick);
    EXPECT_EQ(steps_seen().at(0).one_field, c.one_field) << c.odd_at << " " << int(c.tick);
  }
}

TEST_F(ReplayTest, SecondHalvesDrawCar1WithoutTheStartSequence) {
  set_odd_pad(kPads, 0, 0);
  m.tick = 60;
  for (uint32_t draw : {0x060066F8u, 0x060066F9u, 0x06006000u}) {
    m.write32(kCar1Draw, draw);
    steps_seen().clear();
    run_screen(4, f_0601f0a0);
    ASSERT_EQ(steps_seen().size(), 4u);
    const uint32_t plain = draw == 0x06006000u ? draw : 0x06006848u | (draw & 1);
    EXPECT_EQ(steps_seen()[0].draw, draw);
    EXPECT_EQ(steps_seen()[1].draw, plain);
    EXPECT_EQ(steps_seen()[2].draw, draw);
    EXPECT_EQ(m.read32(kCar1Draw), draw);
  }
  // Whole-step work: the hook and the volume fade once a step.
  EXPECT_EQ(calls_to(0x0601DBE4).size(), 6u);
  EXPECT_EQ(calls_to(0x06017374).size(), 6u);
}

TEST_F(ReplayTest, TheLoopEndsIntoTheStoredScreen) {
  m.write32(0x060D0024, 0x0602FFD0);
  m.write8(kRaceKind, 2);
  m.write8(0x060AA825, 0xFF);
  end_after() = 3;
  ASSERT_TRUE(run_screen(20, f_0601f0a0));
  EXPECT_EQ(steps_seen().size(), 3u);
  EXPECT_EQ(m.read32(kModePointer), 0x0602FFD0u);
  EXPECT_EQ(m.read8(kRaceKind), 0u);
  EXPECT_EQ(m.read8(0x060AA825), 0xFEu);
  EXPECT_EQ(m.read8(0x060AA80D) & 1, 1);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
}

TEST_F(ReplayTest, PageTimeOfTheRecordedRun) {
  m.write32(0x002BE000, 0x002BE100);  // page 0: no items
  m.write16(0x002BE100, 0xFFFF);
  struct Case {
    uint8_t minutes, seconds, hundredths;
    uint32_t time, per_page;
  } cases[] = {
      {0x01, 0x23, 0x45, 2593, 235},  // 1800 + 690 + 13 fields, and 90
      {0x01, 0x30, 0x00, 2790, 253},  // 2700: the cap
      {0x09, 0x59, 0x99, 2790, 253},
      {0x00, 0x00, 0x03, 90, 8},      // 0.9 of a field: none
  };
  for (const Case& c : cases) {
    m.write8(0x060AFE55, c.minutes);
    m.write8(0x060AFE56, c.seconds);
    m.write8(0x060AFE57, c.hundredths);
    EXPECT_EQ(f_0601f2e8(), c.time) << std::hex << int(c.minutes) << int(c.seconds) << int(c.hundredths);
    m.write32(kHookCounter, 9);
    f_0601f230();
    EXPECT_EQ(m.read32(0x060D01C8), c.per_page);
    EXPECT_EQ(m.read32(kHookCounter), 0u);
    EXPECT_EQ(m.read32(kFrameHook), 0x0601F25Eu);
  }
}

TEST_F(ReplayTest, HooksStandWhileTheCameraShakesThenFadeAndEnd) {
  m.write32(0x002BE000 + 4 * 12, 0x002BE100);
  for (uint32_t p = 0; p < 16; ++p) m.write32(0x002BE000 + 4 * p, 0x002BE100);
  m.write16(0x002BE100, 0xFFFF);
  f_0601f3f0(0);  // a page a field
  m.write16(0x060AA9EA, 1);
  f_0601f25e();
  EXPECT_EQ(m.read32(0x060D01C0), 0u);
  m.write16(0x060AA9EA, 0);
  for (int i = 0; i < 10; ++i) f_0601f25e();
  EXPECT_EQ(m.read32(kFrameHook), 0u);
  f_0601f25e();
  EXPECT_EQ(m.read32(0x060D01C0), 11u);
  EXPECT_EQ(m.read32(kFrameHook), 0x0601F27Au);
  f_0601f27a();
  EXPECT_EQ(m.read32(kFrameHook), 0x0601F29Cu);
  EXPECT_EQ(m.read32(kHookCounter), 1u);
  EXPECT_EQ(calls_to(0x0601734C).at(0)[0], 10u);
  EXPECT_NE(m.read8(kSceneFlags) & kSceneFade, 0);
  int calls = 0;
  while (!(m.read8(kSceneFlags) & kSceneEnd) && calls < 100) f_0601f29c(), ++calls;
  EXPECT_EQ(calls, 59);  // the counter from 1 to 60
}

TEST_F(ReplayTest, ZoomMovesBy16OnWholeStepsAndClamps) {
  struct Case {
    uint16_t held;
    int16_t from, to;
    bool second_half;
  } cases[] = {
      {0x2090, 512, 528, false}, {0x2090, 752, 768, false}, {0x2090, 753, 768, false}, {0x2090, 768, 768, false},
      {0x2018, 512, 496, false}, {0x2018, 240, 224, false}, {0x2018, 239, 224, false}, {0x2018, 224, 224, false},
      {0x2098, 512, 528, false},  // R before L
      {0x2080, 512, 512, false},  // without Z
      {0x0090, 512, 512, false},  // without Down
      {0x2090, 512, 512, true},   // not on a second half
  };
  for (const Case& c : cases) {
    m.write16(kPadHeld1, c.held);
    m.write16(kFocal, uint16_t(c.from));
    m.tick = 60;
    m.one_field = c.second_half;
    m.sub = c.second_half;
    f_0601f680(kFocal);
    EXPECT_EQ(int16_t(m.read16(kFocal)), c.to) << std::hex << c.held << " " << std::dec << c.from;
  }
  m.one_field = false;
  m.write16(kPadHeld1, 0x2090);
  m.write16(kFocal, 300);
  f_0601f66c();
  EXPECT_EQ(calls_to(0x06018684).at(0)[0], 316u);
}

TEST_F(ReplayTest, CameraByTrackPositionAndAnUnknownKindStops) {
  // Course 2's tables: track position 5 is camera entry 1, a fixed point with its own angles.
  const uint32_t positions = 0x002A3000, cameras = 0x002A3100;
  m.write8(0x060D0089, 2);
  m.write32(0x002A2000 + 16, positions);
  m.write32(0x002A2004 + 16, cameras);
  m.write16(kPlayerCar1 + 0x60, 5);
  m.write8(positions + 5, 1);
  m.write16(cameras + 4, 2);      // kind 2
  m.write16(cameras + 6, 0x40);   // parameters at +0x40
  const uint32_t params = cameras + 0x40;
  m.write32(params, 0x10000), m.write32(params + 4, 0x20000), m.write32(params + 8, 0x30000);
  m.write16(params + 12, 0x1000), m.write16(params + 14, 0x2000), m.write16(params + 16, 0x3000);
  m.write32(0x0601F4DC + 8, 0x0601F4F8);
  m.write32(0x0601F4DC + 12, 0x06012345);
  EXPECT_EQ(f_0601f51c(0x06070100), 2u);
  EXPECT_EQ(m.read32(0x06070100), params);
  const uint32_t state = kPlayer1Camera;
  m.write32(state, 0x0601F4C8);
  f_0601f4c8(0, state);
  EXPECT_EQ(m.read32(state + CameraState::kX), 0x10000u);
  EXPECT_EQ(m.read32(state + CameraState::kZ), 0x30000u);
  EXPECT_EQ(m.read16(state + CameraState::kPitch), 0x1000u);
  EXPECT_EQ(m.read16(state + CameraState::kRoll), 0x3000u);
  m.write16(cameras + 4, 3);
  EXPECT_EQ(fatal_text([state] { f_0601f4c8(0, state); }).rfind("reached unported function f_06012345", 0), 0u);
}

}  // namespace
}  // namespace kelvarn::game
