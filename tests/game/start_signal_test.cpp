// The start signal run pass by pass on synthetic jump tables, at 30 Hz and with one field a pass:
// when each wait ends and its sound comes, the go, the music with its draw routine, the
// two-player engine's records, the model-less and the replay variants and their unknown entries.
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06013000.h"
#include "game/race_finish.h"
#include "game/sound_requests.h"
#include "port_test_support.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// Drives the start signal's routines on memory the tests fill in, then checks the words, sounds
// and calls they leave. A signal block holds a state word, which goes up in twos and picks the
// jump table entry, and a timer in the next word. The fixture stubs the drawing and music routines
// so that calls_to() can return their arguments, and pass() imitates the field pacing around a
// call. Some tests run from state 0 until the state is 0 again; others write a state and timer by
// hand to look at a single step.
constexpr uint32_t kCar = kPlayerCar1;
constexpr uint32_t kBlock = 0x060AA178;
constexpr uint32_t kSignalAt = 0x060F1000;

class StartSignalTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x06010710, &keeping_stub<0x06010710>);
    stub(0x0600F756, &keeping_stub<0x0600F756>);
    stub(0x0600F804, &keeping_stub<0x0600F804>);
    // Bit 0 is set here and in the draw routine below, so the new addresses have to take it over:
    // 0x060062F4 with the old bit becomes 0x060062F5. The two-player test starts from even
    // addresses and expects even ones.
    m.write32(kCar + CarRecord::kController, 0x06001231);  // bit 0: runs on the second CPU
    m.write32(kCar + CarRecord::kDrawRoutine, 0x06004561);
    m.write16(kCourseNumber, 2);
    m.write8(0x06013274 + 2, 9);  // the course's music track
    m.write8(0x0604000C, 200);    // the music level
  }
  // Clears sub as well, so the first pass after a rate change is always the first half of a step.
  void rate(bool one_field) {
    m.one_field = one_field, m.full_step = false, m.whole_step = false, m.sub = false;
  }
  // One pass of a routine; with one field a pass the halves of each 30 Hz step alternate.
  template <typename F>
  void pass(F&& f) {
    // Clearing the request before the call means that a non-zero value afterwards was written in
    // this very pass.
    m.write8(kStreamRequest, 0);
    f();
    if (m.one_field) m.sub = !m.sub;
  }
  uint32_t state() { return m.read32(kBlock); }
  uint32_t timer() { return timer_of(kBlock); }
  uint32_t timer_of(uint32_t block) { return m.read32(block + 4); }
  // The words are offsets from 0x06013118, one for each of the states 0, 2, 4, 6, 8 and 10. State
  // 4 takes the third word, 108, and so goes to 0x06013184.
  void one_player_table() { write_words(0x06013120, {20, 64, 108, 140, 172, 232}); }
};

TEST_F(StartSignalTest, EachStepEndsAfterTheSame30HzStepsAtEitherRate) {
  one_player_table();
  for (bool one_field : {false, true}) {
    SCOPED_TRACE(one_field);
    rate(one_field);
    // The run at 30 Hz leaves the go and the music behind in these words, so each is put back
    // before the run at 60 Hz.
    m.write32(kBlock, 0);
    m.write8(kSceneFlags, 0);
    m.write8(kCar + CarRecord::kRaceState, 0);
    m.write32(kCar + CarRecord::kController, 0x06001231);
    m.write16(kPadPressed1, 0x0808);
    // The pass of each sound and the state after it.
    std::vector<std::pair<uint32_t, uint32_t>> sounds;
    // The go comes at field 249 at 60 Hz and the music wait adds nine steps, so 400 passes are
    // enough at both rates and still stop a signal that hangs.
    for (uint32_t n = 1; n <= 400; ++n) {
      pass([] { f_0601310c(kCar, kBlock, kSignalAt); });
      if (m.read8(kStreamRequest)) sounds.push_back({n, m.read8(kStreamRequest)});
      if (n == 1) {
        EXPECT_EQ(m.read8(kCar + CarRecord::kRaceState), 4);
      }
      if (state() == 0) break;
    }
    // Waits of 25, 33, 33 and 33 steps after the start: pass p at 30 Hz is field 2p - 1.
    const auto at = [&](uint32_t p) { return one_field ? 2 * p - 1 : p; };
    // A timer that grows by 0x800 a step stands at 0x10000 after 32 steps and ends the wait on the
    // 33rd, hence 26, 59, 92 and 125. At one field a pass these become fields 51, 117, 183 and
    // 249.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{at(26), 32}, {at(59), 33}, {at(92), 34}, {at(125), 35}};
    EXPECT_EQ(sounds, expected);
    EXPECT_EQ(m.read8(kSceneFlags) & kScenePauseAllowed, kScenePauseAllowed);
    EXPECT_EQ(m.read16(kPadPressed1), 0x0008u);  // the Start press is used up
    // The go: the racing controller with the old bit 0, moving, racing, phase 2.
    EXPECT_EQ(m.read32(kCar + CarRecord::kController), 0x060062F5u);
    EXPECT_EQ(m.read16(kCar + CarRecord::kMoving), 1u);
    EXPECT_EQ(m.read8(kCar + CarRecord::kRaceState), 6);
    // The music wait (nine steps past 0x4000) ends in the course's music and its draw routine.
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawRoutine), 0x06006755u);
    EXPECT_EQ(m.read16(kSignalPhase), 6u);
    const auto cd = calls_to(0x0600F756);
    ASSERT_EQ(cd.size(), 1u);
    EXPECT_EQ(cd[0][0], 9u);
    EXPECT_EQ(cd[0][1], 15u);
    screen_calls().clear();
    m.write8(SoundQueues::kTemplateCount, 0);
  }
}

TEST_F(StartSignalTest, TheModelIsDrawnWithTheKindAndTimerOfEachStep) {
  one_player_table();
  rate(false);
  // The value drawn is the timer after the step, so 0x2000 gives 0x2800. In the row with 0x10000
  // the wait ends: the timer is already back at 0, while the kind is still that of the state that
  // ended.
  const struct {
    uint32_t state, timer, kind, value;
  } cases[] = {{0, 0, 3, 0}, {2, 5, 3, 0}, {4, 0x2000, 3, 0x2800}, {6, 0x2000, 2, 0x2800}, {8, 0x2000, 1, 0x2800},
               {8, 0x10000, 1, 0}, {10, 0x1000, 0, 0x1800}};
  for (const auto& c : cases) {
    screen_calls().clear();
    write_longs(kBlock, {c.state, c.timer});
    f_0601310c(kCar, kBlock, kSignalAt);
    const auto draws = calls_to(0x06010710);
    ASSERT_EQ(draws.size(), 1u) << c.state;
    EXPECT_EQ(draws[0][0], kSignalAt);
    EXPECT_EQ(draws[0][1], c.kind) << c.state;
    EXPECT_EQ(draws[0][2], c.value) << c.state;
  }
  // On the second field of a 60 Hz step the first wait only draws.
  rate(true);
  m.sub = true;
  write_longs(kBlock, {2, 1});
  f_0601310c(kCar, kBlock, kSignalAt);
  EXPECT_EQ(timer(), 1u);
  EXPECT_EQ(state(), 2u);
}

TEST_F(StartSignalTest, TheTwoPlayerRecordsDifferInEffectWaitPadRoutinesAndMusicRule) {
  rate(false);
  // Both tables by target: start, first wait, the two shared waits, go, music.
  const uint32_t targets1[] = {0x0601329C, 0x060132CC, 0x06013184, 0x060131A4, 0x060132F8, 0x0601332C};
  const uint32_t targets2[] = {0x060133D0, 0x060133F4, 0x06013184, 0x060131A4, 0x06013420, 0x06013454};
  // The state is a byte offset into a table of 16-bit words, so entry i serves state 2 * i.
  for (uint32_t i = 0; i < 6; ++i) {
    jump_table_entry(0x06013290, 2 * i, 0x06013288, targets1[i]);
    jump_table_entry(0x060133C4, 2 * i, 0x060133BC, targets2[i]);
  }
  m.write8(0x060AA828, 3);
  m.write8(0x060133A8 + 3, 11);
  const uint32_t car2 = kSecondCar;
  // A set longer flag replaces the wait of 25 by 104 plus the extra word, so an extra of 6 gives
  // 110. With music_bits 0 the first car starts the music and the second does not; with music_bits
  // 2 it is the car whose extra is 0.
  const struct {
    bool second;
    uint8_t longer, music_bits;
    uint16_t extra;
    bool effect;
    uint32_t wait;
    bool music;
  } cases[] = {
      {false, 0, 0, 0, true, 25, true},  {false, 1, 2, 6, true, 110, false}, {false, 1, 2, 0, true, 104, true},
      {true, 0, 0, 0, false, 25, false}, {true, 1, 2, 6, false, 110, false}, {true, 1, 2, 0, false, 104, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.second << int(c.longer) << int(c.music_bits) << c.extra);
    const uint32_t car = c.second ? car2 : kCar;
    const uint32_t block = c.second ? 0x060AA190 : kBlock;
    const uint32_t pressed = c.second ? kPadPressed2 : kPadPressed1;
    auto step = [&] { (c.second ? f_060133b0 : f_0601327c)(car, block, kSignalAt); };
    screen_calls().clear();
    m.write8(SoundQueues::kEffectCount, 0);
    m.write8(c.second ? 0x060AA01E : 0x060AA01A, c.longer);
    m.write16(c.second ? 0x060AA8E4 : 0x060AA8E2, c.extra);
    m.write8(0x060AA826, c.music_bits);
    m.write16(pressed, 0x0800);
    m.write32(car + CarRecord::kController, 0x06001230);
    m.write32(car + CarRecord::kDrawRoutine, 0x06004560);
    write_longs(block, {0, 0});
    step();
    EXPECT_EQ(m.read8(SoundQueues::kEffectCount), c.effect ? 1 : 0);
    EXPECT_EQ(timer_of(block), c.wait);
    // The first call only loaded the timer, so it takes exactly c.wait further calls to reach
    // state 4.
    for (uint32_t n = 0; n < c.wait; ++n) step();
    EXPECT_EQ(m.read32(block), 4u);
    EXPECT_EQ(m.read16(pressed), 0u);
    // State 10 means that the go has just run. The limit of 500 makes a stuck state fail the
    // checks below instead of hanging the test.
    for (int n = 0; n < 500 && m.read32(block) != 10; ++n) step();
    EXPECT_EQ(m.read32(car + CarRecord::kController), c.second ? 0x060063A8u : 0x06006360u);
    for (int n = 0; n < 500 && m.read32(block) != 0; ++n) step();
    EXPECT_EQ(m.read32(car + CarRecord::kDrawRoutine), c.second ? 0x0600689Cu : 0x06006858u);
    EXPECT_EQ(calls_to(0x0600F756).size(), c.music ? 1u : 0u);
    if (c.music) {
      EXPECT_EQ(calls_to(0x0600F756)[0][0], 11u);
    }
  }
}

TEST_F(StartSignalTest, TheModelLessSignalAdvancesAWholeStepEveryPassAtEitherRate) {
  write_words(0x06013E5C, {14, 30, 54, 78, 102, 146});
  for (bool one_field : {false, true}) {
    rate(one_field);
    write_longs(kBlock, {4, 0});
    uint32_t passes = 0;
    // The count is 33 at both rates because this variant ignores the half steps that pass()
    // alternates.
    for (; passes < 100 && state() == 4; ++passes) pass([&] { f_06013e50(kCar, kBlock); });
    EXPECT_EQ(passes, 33u) << one_field;
    EXPECT_EQ(state(), 6u);
  }
  m.write32(kCar + CarRecord::kController, 0x06001231);
  write_longs(kBlock, {8, 0x10000});
  f_06013e50(kCar, kBlock);
  EXPECT_EQ(m.read32(kCar + CarRecord::kController), 0x060062F5u);
  EXPECT_EQ(state(), 10u);
  // The timer starts 0x700 short of 0x4000, so this wait has to end within one step.
  write_longs(kBlock, {10, 0x3900});
  f_06013e50(kCar, kBlock);
  EXPECT_EQ(m.read32(kCar + CarRecord::kDrawRoutine), 0x06006849u);
  EXPECT_EQ(state(), 0u);
  EXPECT_TRUE(calls_to(0x06010710).empty());
  // The last pass() cleared the request before the step that ended state 4, so this covers that
  // step, the go and the music step.
  EXPECT_EQ(m.read8(kStreamRequest), 0);
}

TEST_F(StartSignalTest, TheReplaySignalStartsTheCoursesOwnTrack) {
  write_words(0x06013F44, {20, 164, 200, 228, 256, 368});
  rate(false);
  m.write8(0x060140A8 + 2, 5);
  // The two courses start their track at different moments: course 0 calls 0x0600F756 in the first
  // state, course 2 only at the go.
  for (uint16_t course : {0, 2}) {
    SCOPED_TRACE(course);
    screen_calls().clear();
    m.write16(kCourseNumber, course);
    m.write8(0x060AA01A, 1);
    write_longs(kBlock, {0, 0});
    f_06013f30(kCar, kBlock, kSignalAt);
    EXPECT_EQ(timer(), 104u);
    EXPECT_EQ(m.read8(0x060AA01A), 0);
    EXPECT_EQ(calls_to(0x0600F804).size(), course ? 1u : 0u);
    EXPECT_EQ(calls_to(0x0600F756).size(), course ? 0u : 1u);
    EXPECT_EQ(m.read8(0x060AFE00), course ? 0 : 6);
    // Cleared so that the value after the go cannot be left over from the first state.
    m.write8(0x060AFE00, 0);
    write_longs(kBlock, {8, 0x10000});
    f_06013f30(kCar, kBlock, kSignalAt);
    EXPECT_EQ(state(), 10u);
    EXPECT_EQ(m.read8(0x060AFE00), course ? 2 : 0);
    // The calls are counted since the start of this course: for course 0 it is still the first
    // state's call, for course 2 the one made at the go.
    EXPECT_EQ(calls_to(0x0600F756).size(), 1u);
    write_longs(kBlock, {10, 0x4000});
    f_06013f30(kCar, kBlock, kSignalAt);
    EXPECT_EQ(m.read32(kCar + CarRecord::kDrawRoutine), 0x0600680Du);
  }
}

TEST_F(StartSignalTest, UnknownEntriesStopWithTheirAddress) {
  // The offset 12 matches no known entry, and each routine adds it to its own base: 0x06013118 +
  // 12 is the 0x06013124 of the first message, 0x06013E5A + 12 the 0x06013E66 of the second.
  write_words(0x06013120, {12});
  write_words(0x06013E5C, {12});
  write_words(0x06013F44, {12});
  jump_table_entry(0x06013290, 0, 0x06013288, 0x06013300);
  write_longs(kBlock, {0, 0});
  EXPECT_EQ(fatal_text([] { f_0601310c(kCar, kBlock, kSignalAt); }), "reached unported function f_06013124 (field 0)");
  EXPECT_EQ(fatal_text([] { f_06013e50(kCar, kBlock); }), "reached unported function f_06013e66 (field 0)");
  EXPECT_EQ(fatal_text([] { f_06013f30(kCar, kBlock, kSignalAt); }), "reached unported function f_06013f48 (field 0)");
  EXPECT_EQ(fatal_text([] { f_0601327c(kCar, kBlock, kSignalAt); }), "reached unported function f_06013300 (field 0)");
}

}  // namespace
}  // namespace kelvarn::game
