// The two-player menu: both players' choices, the ready rule, the shared choices and what the
// menu leaves for the race, by the states run on their own and by pad scripts through the loop.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06028000.h"
#include "game/port/page_06029000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602a000.h"
#include "game/port/page_0602b000.h"
#include "game/two_player_menu.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Tests the two-player menu at three levels that share one fixture. State routines are called
// directly after the pad words are written, and are judged by the state, stage and cursor words,
// the remembered choices and the queued sounds. Text and panel writers run over sentinel-filled
// memory, so that each cell they touch shows up. Whole menus are then played from pad scripts
// through the menu's loop, down to the words the race reads. A state word holds the address of the
// player's next routine, and a call made here does not depend on it, so tests may enter at any
// state.
constexpr uint16_t kUp = 0x1000, kDown = 0x2000, kA = 0x0400, kB = 0x0100;

// The menu's own writers and animations not under test here, and the one-player menu's colour
// set-up.
constexpr std::array<uint32_t, 25> kMenuStubbed = {
    0x06025718, 0x0602AB06, 0x0602AB9C, 0x0602ACF8, 0x0602AE38, 0x0602ADBC, 0x0602ADD4, 0x0602AF64, 0x0602AF78, 0x0602AF8C, 0x0602AFF6, 0x0602B052, 0x0602B1CC, 0x0602B240, 0x0602B2CA, 0x0602B346, 0x0602B362,
    0x0602B3DC, 0x0602B490, 0x0602B506, 0x0602B5BE, 0x0602B60A, 0x0602B65C, 0x0601D5C0, 0x06017B90,
};

// The address is a template argument of keeping_stub, so a loop at run time could not create the
// stubs; the index pack makes one for each table entry.
template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> menu_stubs(std::index_sequence<I...>) {
  return {&keeping_stub<kMenuStubbed[I]>...};
}

class TwoPlayerMenu : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    static constexpr auto stubs = menu_stubs(std::make_index_sequence<kMenuStubbed.size()>{});
    // Stubbed writers leave memory alone and only record the call. The value and panel tests
    // further down call routines from this same table as functions, which bypasses the stubs.
    for (size_t i = 0; i < stubs.size(); ++i) stub(kMenuStubbed[i], stubs[i]);
    m.write8(0x06040063, 0x03);  // two saved setups
    f_06029a00();
    f_06029a28();
    f_06029a50();
    // Slot 0: transmission 1, car 3; slot 1: transmission 0, car 2; the other bytes by slot.
    for (uint32_t s = 0; s < 2; ++s)
      for (uint32_t i = 0; i < 8; ++i) m.write8(MenuMemory::kCarSetups + 8 * s + i, 0x10 * (s + 1) + i);
    // Byte 4 of a slot is the transmission and byte 5 the car. The filler bytes around them tell
    // slot and position apart: 0x26 can only be byte 6 of slot 1.
    m.write8(MenuMemory::kCarSetups + 4, 1);
    m.write8(MenuMemory::kCarSetups + 5, 3);
    m.write8(MenuMemory::kCarSetups + 8 + 4, 0);
    m.write8(MenuMemory::kCarSetups + 8 + 5, 2);
  }

  // One pass of a player's pad: held directions (new this pass) and pressed buttons.
  void pad(uint32_t player, uint16_t held, uint16_t pressed = 0) {
    m.write16(player == 0 ? kPadHeld1 : kPadHeld2, held);
    m.write16(player == 0 ? kPadPressed1 : kPadPressed2, pressed);
    // Forgetting the last direction makes the held one count as new, so each call moves the cursor
    // once even if the test holds the same direction again.
    m.write16((player == 0 ? PadRepeat::kPlayer1 : PadRepeat::kPlayer2) + PadRepeat::kLast, 0);
  }
  void both_idle() {
    pad(0, 0);
    pad(1, 0);
  }

  uint32_t state() const { return m.read32(MenuWork::kState); }
  uint32_t state2() const { return m.read32(MenuWork::kState2); }
  int16_t word(uint32_t a) const { return int16_t(m.read16(a)); }
  // Reading also empties the call record, so the next check sees only later sounds. Any calls_to()
  // check on the same calls has to come before it.
  static std::vector<uint32_t> queued() {
    std::vector<uint32_t> s = sounds();
    screen_calls().clear();
    return s;
  }
};

TEST_F(TwoPlayerMenu, CarChoiceConfirmsToTransmissionOrSetupsAndOnlyPlayerOneLeaves) {
  f_060286e8();
  EXPECT_EQ(state(), 0x06028BB0u);
  EXPECT_EQ(state2(), 0x06028D18u);
  // Player 1 on car entry 1 confirms: the transmission remembered for entries other than 0.
  m.write8(MenuMemory::kCarTransmissions + 1, 1);
  // Each cursor position owns two words in each table, so cursor 1 reads words 2 and 3. The marker
  // group interleaves the tables: 0x0011 and 0x0033 first, then 0x0022 and 0x0044.
  write_words(0x06029AD4, {0, 0, 0x0011, 0x0022});  // marker positions by car cursor
  write_words(0x06029B4C, {0, 0, 0x0033, 0x0044});
  pad(0, kDown);
  f_06028bb0();
  EXPECT_EQ(word(MenuWork::kCursor), 1);
  EXPECT_EQ(m.read8(TwoPlayerRace::kCar), 1u);
  pad(0, 0, kA);
  f_06028bb0();
  EXPECT_EQ(state(), 0x060290EAu);
  EXPECT_EQ(word(TwoPlayerWork::kStage), 2);
  EXPECT_EQ(m.read8(TwoPlayerRace::kTransmission), 1u);
  EXPECT_EQ(word(MenuWork::kSecondCursor), 1);
  for (uint32_t group : {TwoPlayerRace::kMarkers, TwoPlayerWork::kMarkerCopies}) {
    EXPECT_EQ(m.read16(group + 0), 0x0011u);
    EXPECT_EQ(m.read16(group + 2), 0x0033u);
    EXPECT_EQ(m.read16(group + 4), 0x0022u);
    EXPECT_EQ(m.read16(group + 6), 0x0044u);
  }
  EXPECT_EQ(m.read16(TwoPlayerRace::kSharedMarkers), 0x0A0Au);
  // Sound 72 belongs to the cursor move and 73 to the confirm.
  EXPECT_THAT(queued(), ElementsAre(72, 73));
  // Player 2 moves up from entry 0 onto the setups entry (wrap-around): the slot's car shows.
  m.write8(MenuMemory::kSlot2, 1);
  pad(1, kUp);
  f_06028d18();
  EXPECT_EQ(word(MenuWork::kCursor2), 2);
  EXPECT_EQ(m.read8(MenuMemory::kOnSetup2), 1u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kCar2), 2u);
  pad(1, 0, kA);
  f_06028d18();
  EXPECT_EQ(state2(), 0x060298A0u);
  EXPECT_EQ(word(TwoPlayerWork::kStage2), 1);
  EXPECT_EQ(word(MenuWork::kCursor2), 0);
  queued();
  // A cancel: player 2 nothing; player 1 leaves for the main menu.
  m.write32(MenuWork::kState2, 0x06028D18);
  pad(1, 0, kB);
  f_06028d18();
  EXPECT_EQ(state2(), 0x06028D18u);
  EXPECT_THAT(queued(), IsEmpty());
  m.write32(MenuWork::kState, 0x06028BB0);
  pad(0, 0, kB);
  f_06028bb0();
  EXPECT_EQ(state(), 0x060297C8u);
  EXPECT_THAT(queued(), ElementsAre(77));
}

TEST_F(TwoPlayerMenu, SetupListTakesTheSlotAndCancelsBackWithEachPlayersSound) {
  f_060286e8();
  // Skips the slide that leads to the setup list; only the state word has to name the list's
  // routine.
  m.write32(MenuWork::kState2, 0x06028FFA);
  pad(1, kDown);
  f_06028ffa();
  EXPECT_EQ(m.read8(MenuMemory::kSlot2), 1u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kCar2), 2u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kTransmission2), 0u);
  pad(1, 0, kA);
  f_06028ffa();
  EXPECT_EQ(state2(), 0x0602938Eu);
  EXPECT_EQ(word(TwoPlayerWork::kStage2), 3);
  EXPECT_EQ(m.read8(TwoPlayerRace::kFromSetup2), 1u);
  EXPECT_EQ(m.read8(MenuMemory::kOnSetup2), 1u);
  queued();
  // After player 2's confirm both lists are cancelled. Player 1 gets sound 77 and player 2 sound
  // 78, and each goes to the player's own slide with the cursor back on entry 2.
  for (auto [player, sound] : {std::pair{0u, 77u}, std::pair{1u, 78u}}) {
    SCOPED_TRACE(player);
    pad(player, 0, kB);
    if (player == 0) f_06028e84();
    else f_06028ffa();
    EXPECT_EQ(player == 0 ? state() : state2(), player == 0 ? 0x060297E2u : 0x060298A0u);
    EXPECT_EQ(word(player == 0 ? MenuWork::kCursor : MenuWork::kCursor2), 2);  // the setups entry
    EXPECT_EQ(m.read8(player == 0 ? TwoPlayerRace::kFromSetup : TwoPlayerRace::kFromSetup2), 0u);
    EXPECT_THAT(queued(), ElementsAre(sound));
  }
}

TEST_F(TwoPlayerMenu, TransmissionIsRememberedPerCarAndEitherExitClearsTheMarks) {
  f_060286e8();
  // Entry 0 makes the choice land in the first byte of the table of transmissions per car.
  m.write8(MenuMemory::kCarEntry, 0);
  // A confirm goes on to the ready state at stage 3, a cancel back to the car choice at stage 0.
  // Both have to clear the same marks, so cursor, marks and cells are filled again for each.
  for (auto [pressed, next, stage] : {std::tuple{kA, 0x06029308u, 3}, std::tuple{kB, 0x06028BB0u, 0}}) {
    m.write32(MenuWork::kState, 0x060290EA);
    m.write16(MenuWork::kSecondCursor, 0);
    sentinel(0x25E3C71C, 8 * 128);
    m.write16(TwoPlayerRace::kMarkers + 2, 0x1234);
    m.write16(TwoPlayerWork::kMarkerCopies + 6, 0x1234);
    pad(0, kDown);
    f_060290ea();
    EXPECT_EQ(m.read8(MenuMemory::kCarTransmissions), 1u);  // car entry 0's
    EXPECT_EQ(m.read8(MenuMemory::kLastTransmission), 1u);
    EXPECT_EQ(m.read8(TwoPlayerRace::kTransmission), 1u);
    pad(0, 0, pressed);
    f_060290ea();
    EXPECT_EQ(state(), next);
    EXPECT_EQ(word(TwoPlayerWork::kStage), stage);
    EXPECT_EQ(m.read16(TwoPlayerRace::kMarkers + 2), 0u);
    EXPECT_EQ(m.read16(TwoPlayerWork::kMarkerCopies + 6), 0u);
    EXPECT_EQ(m.read16(0x25E3C71C), 0u);
    EXPECT_EQ(m.read16(0x25E3C71C + 7 * 128 + 8), 0u);   // the last of 5 x 8 cells
    // The cleared block is five 16-bit cells wide, bytes 0 to 9 of a 128-byte row, so byte 10 must
    // still hold the sentinel.
    EXPECT_EQ(m.read16(0x25E3C71C + 7 * 128 + 10), 0xA5A5u);
  }
}

// Player 2 already waits; player 1 becomes ready: in that frame player 2's ready state sees both
// stages at 3 and hands the shared choices to player 1's state word; the next frame starts the
// slide to the course.
TEST_F(TwoPlayerMenu, LastPlayerReadyHandsOverInTheSameFrame) {
  f_060286e8();
  // Stage 3 means ready. Player 2 is there already and player 1 is one confirm away at stage 2.
  m.write16(TwoPlayerWork::kStage2, 3);
  m.write32(MenuWork::kState2, 0x0602938E);
  m.write32(MenuWork::kState, 0x060290EA);
  m.write16(TwoPlayerWork::kStage, 2);
  pad(0, 0, kA);
  pad(1, 0);
  // The order is that of a frame: player 1's routine raises the stage first, so player 2's routine
  // already finds both at 3. Called the other way round, the hand-over would wait for the next
  // frame.
  f_060290ea();
  EXPECT_EQ(state(), 0x06029308u);
  f_0602938e();
  EXPECT_EQ(state(), 0x060298C4u);
  EXPECT_EQ(state2(), 0x0602AA08u);
  EXPECT_EQ(word(MenuWork::kConfirm), 1);
  // One sound comes from player 1's confirm and one from the hand-over.
  EXPECT_THAT(queued(), ElementsAre(73, 73));
  f_060298c4();
  EXPECT_EQ(state(), 0x06029F9Eu);
  EXPECT_EQ(word(MenuWork::kActiveRows), 1);
  EXPECT_EQ(word(MenuWork::kPanelStep), -25);
}

TEST_F(TwoPlayerMenu, ReadyCancelGoesBackToTheSetupsOrTheCar) {
  f_060286e8();
  // Player 2 is kept below stage 3, so the ready state has no reason to hand over and only handles
  // the cancel.
  m.write16(TwoPlayerWork::kStage2, 2);
  // A player who came from a saved setup returns to the setup list with sound 77; the other
  // returns to the car choice without a sound from this routine.
  for (auto [on_setup, next, stage, sound] :
       {std::tuple{1, 0x06028E84u, 1, std::vector<uint32_t>{77}}, std::tuple{0, 0x06028BB0u, 0, std::vector<uint32_t>{}}}) {
    m.write8(MenuMemory::kOnSetup, on_setup);
    m.write16(TwoPlayerWork::kStage, 3);
    pad(0, 0, kB);
    f_06029308();
    EXPECT_EQ(state(), next);
    EXPECT_EQ(word(TwoPlayerWork::kStage), stage);
    EXPECT_EQ(queued(), sound);
  }
}

// The handicap and the gap seconds stop at their ends without a sound; other values move with one.
TEST_F(TwoPlayerMenu, HandicapAndGapStopAtTheirEnds) {
  // The handicap is a signed byte from -30 to 30, the gap runs from 1 to 9. Each end is tried in
  // the direction that would leave the range, and one value inside shows the normal move.
  struct Case {
    void (*state)();
    uint32_t memory;
    int8_t from;
    uint16_t held;
    int8_t to;
    bool at_end;
  };
  for (const Case& c : {Case{f_06029600, MenuMemory::kHandicap, 30, kUp, 30, true},
                        Case{f_06029600, MenuMemory::kHandicap, -30, kDown, -30, true},
                        Case{f_06029600, MenuMemory::kHandicap, 0, kDown, -1, false},
                        Case{f_06029734, MenuMemory::kGapSeconds, 9, kUp, 9, true},
                        Case{f_06029734, MenuMemory::kGapSeconds, 1, kDown, 1, true},
                        Case{f_06029734, MenuMemory::kGapSeconds, 6, kUp, 7, false}}) {
    SCOPED_TRACE(int(c.from));
    m.write8(c.memory, uint8_t(c.from));
    pad(0, c.held);
    c.state();
    EXPECT_EQ(int8_t(m.read8(c.memory)), c.to);
    EXPECT_EQ(m.read16(TwoPlayerWork::kAtEnd), c.at_end ? 1u : 0u);
    EXPECT_EQ(queued(), c.at_end ? std::vector<uint32_t>{} : std::vector<uint32_t>{72});
  }
  // Holds because the last case moves the gap from 6 to 7: the race's copy follows the remembered
  // value at once.
  EXPECT_EQ(m.read8(TwoPlayerRace::kGapSeconds), 7u);
}

TEST_F(TwoPlayerMenu, CourseAndRaceLengthCancelsClearTheMirror) {
  m.write8(MenuMemory::kCourse, 1);
  m.write8(MenuMemory::kRaceLength, 2);
  // The local name state hides the fixture's state(), which is why the check below goes through
  // this->.
  for (auto [state, back] : {std::pair{&f_06029414, 0x060298C4u}, std::pair{&f_060294a8, 0x060298D8u}}) {
    m.write8(kMirrorFlag, 1);
    pad(0, 0, kB);
    state();
    EXPECT_EQ(m.read8(kMirrorFlag), 0u);
    EXPECT_EQ(this->state(), back);
  }
  EXPECT_EQ(word(MenuWork::kCursor), 1);  // back on the remembered course
  // One step down from course 1 updates both the remembered course and the course number, and
  // starts the course sprite's animation.
  pad(0, kDown);
  f_06029414();
  EXPECT_EQ(m.read8(MenuMemory::kCourse), 2u);
  EXPECT_EQ(m.read16(kCourseNumber), 2u);
  EXPECT_EQ(m.read32(MenuWork::kAnimation), 0x0602A862u);
}

TEST_F(TwoPlayerMenu, StartAppliesBothSavedSetups) {
  // The slots are crossed, player 1 on slot 1 and player 2 on slot 0, so mixing up the players
  // would show in every value below.
  m.write8(MenuMemory::kOnSetup, 1);
  m.write8(MenuMemory::kSlot, 1);
  m.write8(MenuMemory::kOnSetup2, 1);
  m.write8(MenuMemory::kSlot2, 0);
  f_06029950();
  EXPECT_EQ(m.read8(TwoPlayerRace::kCar), 2u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kTransmission), 0u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kCar2), 3u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kTransmission2), 1u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kFromSetup), 1u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kFromSetup2), 1u);
  // A slot's bytes 0 to 3 keep their places in the race's values. Bytes 4 and 5 went to
  // transmission and car, so value 4 comes from byte 6: 0x26 for player 1 and 0x16 for player 2.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.read8(TwoPlayerRace::kSetupValues + i), 0x20 + i);
    EXPECT_EQ(m.read8(TwoPlayerRace::kSetupValues2 + i), 0x10 + i);
  }
  EXPECT_EQ(m.read8(TwoPlayerRace::kSetupValues + 4), 0x26u);
  EXPECT_EQ(m.read8(TwoPlayerRace::kSetupValues2 + 4), 0x16u);
  EXPECT_EQ(state(), 0x0602769Cu);
}

// Each sprite animation goes out and comes back to where it started, its y kept, and counts one
// pending animation done on arrival.
TEST_F(TwoPlayerMenu, SpriteAnimationsReturnAndCountDown) {
  // A sprite word has x in its upper half and y in the lower. The first name sprite goes from -160
  // (0xFF60) to -350 (0xFEA2), the second from 8 to 198, both 190 away; course and lap sprites go
  // 200, from -128 to -328.
  struct Case {
    uint32_t first, sprite, pending, animation, start;
    int frames;
    uint32_t turn_word;  // the word after the outward move's arrival
  };
  for (const Case& c : {Case{0x06029BE4, MenuWork::kNameSprite, MenuWork::kAnimating, MenuWork::kAnimation, 0xFF60003C, 8, 0xFEA2003C},
                        Case{0x06029C2E, MenuWork::kNameSprite2, MenuWork::kAnimating2, MenuWork::kAnimation2, 0x0008003C, 8, 0x00C6003C},
                        Case{0x0602A862, MenuWork::kCourseSprite, MenuWork::kAnimating, MenuWork::kAnimation, 0xFF800049, 10, 0xFEB80049},
                        Case{0x0602A8B0, MenuWork::kLapSprite, MenuWork::kAnimating, MenuWork::kAnimation, 0xFF800059, 10, 0xFEB80059}}) {
    SCOPED_TRACE(c.first);
    m.write32(c.sprite, c.start);
    m.write32(c.animation, c.first);
    // Two are pending so that the loop can stop when this animation counts itself off, while the
    // other is still open.
    m.write16(c.pending, 2);
    int frames = 0;
    bool turned = false;
    while (m.read16(c.pending) == 2 && frames < 40) {
      // The routine is read again each frame because the animation changes its own word when it
      // turns round.
      call_guest(m.read32(c.animation));
      ++frames;
      turned = turned || m.read32(c.sprite) == c.turn_word;
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_TRUE(turned);
    EXPECT_EQ(m.read32(c.sprite), c.start);
    EXPECT_NE(m.read32(c.animation), c.first);
  }
}

// Player 1's panel: NBG0 rows (14, 13), (16, 15), ... step 27, each row 2 faster; one more row a
// frame, and from the third row on the step slows by 1 while no row has arrived.
TEST_F(TwoPlayerMenu, PlayerOnePanelSlidesOutAndBackToTheSetupsList) {
  // An entry of the line scroll table takes four bytes, and the upper 16 bits, read as signed, are
  // the position compared here.
  auto nbg0 = [&](uint32_t e) { return int16_t(m.read16(kNbg0LineScroll + 4 * e)); };
  m.write16(MenuWork::kRepeats, 1);
  m.write16(MenuWork::kConfirm, 1);
  m.write8(MenuMemory::kSlot, 1);
  f_060297e2();
  EXPECT_EQ(state(), 0x06029C7Au);
  // Row k moves by the step plus 2 * k. The step is 27 for three frames and then 26, so the fourth
  // frame gives 81 + 26 = 107, 58 + 28 = 86, 31 + 30 = 61 and a first 26 + 6 = 32.
  const std::vector<std::array<int16_t, 4>> rows = {{27, 0, 0, 0}, {54, 29, 0, 0}, {81, 58, 31, 0}, {107, 86, 61, 32}};
  for (size_t f = 0; f < rows.size(); ++f) {
    SCOPED_TRACE(f);
    f_06029c7a();
    for (uint32_t k = 0; k < 4; ++k) {
      EXPECT_EQ(nbg0(14 + 2 * k), rows[f][k]);
      EXPECT_EQ(nbg0(13 + 2 * k), rows[f][k]);
    }
  }
  EXPECT_EQ(word(MenuWork::kPanelStep), 25);
  int frames = 0;
  while (state() == 0x06029C7A && frames < 40) {
    f_06029c7a();
    ++frames;
  }
  for (uint32_t e = 13; e <= 20; ++e) EXPECT_EQ(nbg0(e), 160) << e;
  EXPECT_EQ(state(), 0x06029DD8u);
  EXPECT_EQ(word(MenuWork::kCursor), 1);  // the slot
  EXPECT_EQ(word(MenuWork::kActiveRows), 1);
  // The sign of the step is the direction, so a negative one now brings the rows back from 160 to
  // 0.
  EXPECT_LT(word(MenuWork::kPanelStep), 0);
  // The list's text is written exactly once, and has been by the time the panel is out.
  EXPECT_EQ(calls_to(0x0602AE38).size(), 1u);
  frames = 0;
  while (state() == 0x06029DD8 && frames < 40) {
    f_06029dd8();
    ++frames;
  }
  for (uint32_t e = 13; e <= 20; ++e) EXPECT_EQ(nbg0(e), 0) << e;
  EXPECT_EQ(state(), 0x06028E84u);
  EXPECT_EQ(word(MenuWork::kConfirm), 0);
}

// The handicap and gap seconds' values: every 16-bit cell they change, from synthetic digit
// tables and one-entry lists that each mark their own scratch cell, from memory and from disc.
class TwoPlayerValues : public TwoPlayerMenu {
 protected:
  // Modulo 2^32, subtracting kDiscLists equals adding kDiscDigits, since 0x100000000 - 0xFD9D5C20
  // = 0x0262A3E0. Both kinds of disc pointer thus lie the same distance above the real block:
  // 0x06078000 is stored as 0x086A23E0.
  static constexpr uint32_t kBlocks = 0x06078000, kScratch = 0x25E40000, kDiscLists = 0xFD9D5C20;
  static constexpr uint32_t kDiscDigits = 0x0262A3E0;
  // The lists the writers may run, each marking scratch cell k with the cell k + 1.
  static constexpr std::array<uint32_t, 13> kLists = {0x0602C434, 0x0602C444, 0x0602C5C4, 0x0602C5D4, 0x0602C660,
                                                      0x0602C670, 0x0602C6A0, 0x0602C6B0, 0x0602C054, 0x0602C238,
                                                      0x0602C290, 0x0602C2AC, 0x0602C2D4};
  using Cells = std::vector<std::pair<uint32_t, uint16_t>>;

  void build(bool disc) {
    // With the flag set, the routines must map the stored pointers back to memory. The expected
    // cells are the same in both modes.
    m.write8(kSceneFlags, disc ? kSceneDiscFiles : 0);
    // Digit blocks of one cell: 0x100 + d (digits), 0x200 + d (units), 0x300 + d (tens).
    for (uint32_t t = 0; t < 3; ++t)
      for (uint32_t d = 0; d < 10; ++d) {
        // Tables lie 0x100 apart and digits 8 bytes apart, which leaves room for each one-cell
        // block without overlap.
        const uint32_t block = kBlocks + 0x100 * t + 8 * d;
        cell_block(block, 1, 1, 0x100 * (t + 1) + d, 2);
        if (t == 2 && (d == 0 || d > 3)) continue;  // tens 0 is units 9; tens run into the lists
        // The tables overlap: units 9 is at 0x0602C62C + 36 = 0x0602C650, where the tens begin,
        // and tens 4 would be 0x0602C660, the address of an arrow list.
        m.write32((t == 0 ? 0x0602C604 : t == 1 ? 0x0602C62C : 0x0602C650) + 4 * d, block + (disc ? kDiscDigits : 0));
      }
    // The shared block holds a cell of 0 and each list adds its own k + 1, so the value in scratch
    // shows which list was drawn.
    const uint32_t mark = kBlocks + 0x400;
    cell_block(mark, 1, 1, 0, 2);
    for (uint32_t k = 0; k < kLists.size(); ++k) placement_list(kLists[k], {{mark - (disc ? kDiscLists : 0), kScratch + 2 * k, k + 1}});
  }

  Cells run(void (*routine)()) {
    // Only cells that differ from the sentinel are reported, so a cleared cell counts as a change
    // with the value 0. The screen range lies below the scratch range, which keeps the result in
    // the order that sorted() produces.
    sentinel(0x25E38000, 0x2000);
    sentinel(kScratch, 0x20);
    routine();
    Cells out;
    for (uint32_t from : {0x25E38000u, kScratch})
      for (uint32_t a : changed_cells(from, from == kScratch ? 0x20 : 0x2000, 2)) out.push_back({a, m.read16(a)});
    return out;
  }
  static std::pair<uint32_t, uint16_t> list(uint32_t address) {
    // The position in kLists gives both the scratch cell and its value, so a list must be entered
    // there before a test can expect it.
    const uint32_t k = uint32_t(std::find(kLists.begin(), kLists.end(), address) - kLists.begin());
    return {kScratch + 2 * k, uint16_t(k + 1)};
  }
  // The 4 x 2 cells of the handicap's digits, cleared, with the given digit cells over them.
  static Cells digits(Cells shown) {
    Cells out;
    for (uint32_t y = 0; y < 2; ++y)
      for (uint32_t x = 0; x < 4; ++x) out.push_back({0x25E3873E + 128 * y + 2 * x, 0});
    // The address must be one of the eight cells above, because the search result is used without
    // a check.
    for (const auto& [at, cell] : shown) std::find_if(out.begin(), out.end(), [&](auto& c) { return c.first == at; })->second = cell;
    return out;
  }
  static Cells sorted(Cells c) {
    std::sort(c.begin(), c.end());
    return c;
  }
};

TEST_F(TwoPlayerValues, HandicapDigitsAreItsSize) {
  // The writer adds 0x7000 to a digit block's cell. A single digit stands in the second column;
  // from 10 on, the tens go to the first and the units to the third. For -30 that is 0x7303 and
  // 0x7200, the sign being left out.
  const std::vector<std::tuple<int8_t, Cells>> cases = {
      {0, digits({{0x25E38740, 0x7100}})},
      {-7, digits({{0x25E38740, 0x7107}})},
      {9, digits({{0x25E38740, 0x7109}})},
      {10, digits({{0x25E3873E, 0x7301}, {0x25E38742, 0x7200}})},
      {-30, digits({{0x25E3873E, 0x7303}, {0x25E38742, 0x7200}})},
      {27, digits({{0x25E3873E, 0x7302}, {0x25E38742, 0x7207}})},
  };
  for (bool disc : {false, true}) {
    build(disc);
    for (const auto& [v, expected] : cases) {
      SCOPED_TRACE(testing::Message() << "handicap " << int(v) << (disc ? " from disc" : ""));
      m.write8(MenuMemory::kHandicap, uint8_t(v));
      EXPECT_EQ(run(f_0602b362), expected);
    }
  }
}

// The side marks name whose handicap it is; at an end the outer arrow is cleared, not drawn.
TEST_F(TwoPlayerValues, HandicapMarksAndArrowsByValue) {
  // 0x0602C660 is the arrow that goes at 30 and 0x0602C670 the one that goes at -30, each replaced
  // by two cleared cells. At 0 both side marks are drawn and the arrows are neither drawn nor
  // cleared.
  const std::vector<std::tuple<int8_t, Cells>> cases = {
      {0, {list(0x0602C5C4), list(0x0602C5D4)}},
      {-1, {list(0x0602C444), list(0x0602C5C4), list(0x0602C660), list(0x0602C670)}},
      {-30, {{0x25E38840, 0}, {0x25E38842, 0}, list(0x0602C444), list(0x0602C5C4), list(0x0602C660)}},
      {29, {list(0x0602C434), list(0x0602C5D4), list(0x0602C660), list(0x0602C670)}},
      {30, {{0x25E386C0, 0}, {0x25E386C2, 0}, list(0x0602C434), list(0x0602C5D4), list(0x0602C670)}},
  };
  for (bool disc : {false, true}) {
    build(disc);
    for (const auto& [v, expected] : cases) {
      SCOPED_TRACE(testing::Message() << "handicap " << int(v) << (disc ? " from disc" : ""));
      m.write8(MenuMemory::kHandicap, uint8_t(v));
      EXPECT_EQ(run(f_0602b3dc), sorted(expected));
    }
  }
}

TEST_F(TwoPlayerValues, GapSecondsDigitAndArrowsByValue) {
  // The digit is drawn at every value. At 1 the lower arrow is cleared, at 9 the upper one, and 5
  // shows both.
  const std::vector<std::tuple<uint8_t, Cells>> cases = {
      {1, {{0x25E38940, 0x7101}, {0x25E38A40, 0}, {0x25E38A42, 0}, list(0x0602C6A0)}},
      {5, {{0x25E38940, 0x7105}, list(0x0602C6A0), list(0x0602C6B0)}},
      {9, {{0x25E388C0, 0}, {0x25E388C2, 0}, {0x25E38940, 0x7109}, list(0x0602C6B0)}},
  };
  for (bool disc : {false, true}) {
    build(disc);
    for (const auto& [seconds, expected] : cases) {
      SCOPED_TRACE(testing::Message() << "gap " << int(seconds) << (disc ? " from disc" : ""));
      m.write8(MenuMemory::kGapSeconds, seconds);
      EXPECT_EQ(run(f_0602b490), sorted(expected));
    }
  }
}

// The shared panel's texts: the rows cleared, then by the slide's direction the stage's list, and
// the handicap's value and marks where its stage is shown.
TEST_F(TwoPlayerValues, SharedPanelTextsByDirection) {
  struct Rect {
    uint32_t at, w, h;
  };
  struct Case {
    const char* name;
    void (*routine)();
    // The slide's direction: 1 is forward, while -1 and 0 both count as going back.
    int16_t confirm;
    uint8_t extra_course;
    std::vector<uint32_t> lists;
    std::vector<Rect> cleared;
    std::vector<std::pair<uint32_t, uint16_t>> probes;
  };
  constexpr Rect kTitle = {0x25E38414, 26, 3};
  constexpr uint32_t kDigit = 0x25E38740, kCourseRow = 0x25E388B6;
  // A handicap of +5 gives the first player's pair of side marks and, being inside the range, both
  // arrows.
  const std::vector<uint32_t> marks = {0x0602C434, 0x0602C5D4, 0x0602C660, 0x0602C670};  // of handicap +5
  auto with_marks = [&](uint32_t list) {
    std::vector<uint32_t> l = marks;
    l.push_back(list);
    return l;
  };
  // The list is ninth in kLists, so its mark is 9. The same value is used when the list is moved
  // onto the course row.
  const uint16_t course_mark = uint16_t(list(0x0602C054).second);
  const std::vector<Case> cases = {
      {"laps forward", f_0602b1cc, 1, 0, {0x0602C238}, {kTitle, {0x25E38536, 14, 11}}, {{kCourseRow, 0}}},
      {"laps back, course locked", f_0602b1cc, -1, 0, {}, {kTitle, {0x25E38536, 14, 11}}, {{kCourseRow, 0}}},
      {"laps back, course open", f_0602b1cc, 0, 1, {}, {kTitle, {0x25E38536, 14, 11}}, {{kCourseRow, course_mark}}},
      {"handicap forward", f_0602b240, 1, 0, with_marks(0x0602C290), {kTitle, {0x25E384B6, 14, 13}}, {{kDigit, 0x7105}}},
      {"handicap back", f_0602b240, -1, 0, {0x0602C238}, {kTitle, {0x25E384B6, 14, 13}}, {{kDigit, 0}}},
      {"last forward", f_0602b2ca, 1, 0, {0x0602C2AC}, {kTitle, {0x25E38536, 14, 13}}, {{kDigit, 0}}},
      {"last back", f_0602b2ca, -1, 0, with_marks(0x0602C290), {kTitle, {0x25E38536, 14, 13}}, {{kDigit, 0x7105}}},
      {"gap title", f_0602b346, 1, 0, {0x0602C2D4}, {}, {}},
  };
  build(false);
  // The course stage's list draws into the locked course's row, which going back clears after it.
  placement_list(0x0602C054, {{kBlocks + 0x400, kCourseRow, course_mark}});
  m.write8(MenuMemory::kHandicap, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.write16(MenuWork::kConfirm, uint16_t(c.confirm));
    m.write8(MenuWork::kExtraCourse, c.extra_course);
    Cells expected_marks;
    for (uint32_t l : c.lists) expected_marks.push_back(list(l));
    Cells changed_marks, outside;
    // Cells in scratch tell which lists ran. The rest must lie in the cleared rectangles, whatever
    // their value, because a value or mark may be drawn over a cleared cell.
    for (const auto& [at, cell] : run(c.routine)) {
      if (at >= kScratch) {
        changed_marks.push_back({at, cell});
        continue;
      }
      // A row is 128 bytes, so the remainder gives the column and the quotient the row. The digit
      // at 0x25E38740 is 650 bytes past 0x25E384B6: row 5, byte 10, inside 14 by 13 cells. Testing
      // at >= r.at first keeps the unsigned difference from wrapping.
      const bool inside = std::any_of(c.cleared.begin(), c.cleared.end(), [&](const Rect& r) {
        return at >= r.at && (at - r.at) % 128 < 2 * r.w && (at - r.at) / 128 < r.h;
      });
      if (!inside) outside.push_back({at, cell});
    }
    EXPECT_EQ(changed_marks, sorted(expected_marks));
    EXPECT_THAT(outside, IsEmpty());
    for (const Rect& r : c.cleared) {
      // The first and the last cell together show that the rectangle was cleared in its full size;
      // the check above bounds it from outside.
      EXPECT_EQ(m.read16(r.at), 0) << std::hex << r.at;
      EXPECT_EQ(m.read16(r.at + 128 * (r.h - 1) + 2 * (r.w - 1)), 0) << std::hex << r.at;
    }
    for (const auto& [at, cell] : c.probes) EXPECT_EQ(m.read16(at), cell) << std::hex << at;
  }
}

// A player's list panel: cleared 12 x 8, the list of the ready player or of the car entries (with
// or without the extra car), then the empty setup rows or the setups entry cleared.
TEST_F(TwoPlayerValues, PlayerListPanels) {
  struct Case {
    const char* name;
    void (*routine)();
    uint32_t word;  // the confirm word or the stage that picks the list
    int16_t value;
    uint8_t extra_car, setups, count;
    uint32_t list;
    std::vector<std::pair<uint32_t, uint32_t>> cleared;  // a cell cleared, and its width
  };
  // One range spans both players' planes, so a write to the other player's panel would be noticed
  // too.
  constexpr uint32_t kFrom = 0x25E2E000, kBytes = 0xC000;
  const std::vector<Case> cases = {
      {"player 1 ready", f_0602ae38, MenuWork::kConfirm, 1, 0, 1, 3, 0x0602BED4, {{0x25E2ED18, 4}, {0x25E30C00, 4}}},
      {"player 1 back, extra car, no setups", f_0602ae38, MenuWork::kConfirm, -1, 1, 0, 0, 0x0602BF60,
       {{0x25E2ED18 + 256 * 7 + 4 * 11, 4}, {0x25E2F118 + 512, 4}}},
      {"player 2 ready", f_0602aecc, MenuWork::kConfirm2, 1, 1, 1, 2, 0x0602BF94,
       {{0x25E386B6, 2}, {0x25E38400, 2}, {0x25E38600, 2}}},
      {"player 2 car list, no setups", f_0602aecc, MenuWork::kConfirm2, 0, 0, 0, 0, 0x0602BFF8,
       {{0x25E386B6 + 128 * 7 + 2 * 11, 2}, {0x25E388B6, 2}}},
      {"player 1's list on the setups stage", f_0602af8c, TwoPlayerWork::kStage, 1, 1, 1, 0, 0x0602BED4, {}},
      {"player 1's list on the car stage", f_0602af8c, TwoPlayerWork::kStage, 0, 0, 1, 0, 0x0602BF38, {}},
      {"player 2's list on the car stage, extra car", f_0602aff6, TwoPlayerWork::kStage2, 0, 1, 1, 0, 0x0602C020, {}},
      {"player 2's list when ready", f_0602aff6, TwoPlayerWork::kStage2, 3, 0, 1, 0, 0x0602BF94, {}},
  };
  // Each player's four setup rows start at these addresses. With three setups only the fourth row,
  // 0x25E30C00, is empty and cleared; with two, the third and the fourth are.
  write_longs(0x0602B64C, {0x25E30000, 0x25E30400, 0x25E30800, 0x25E30C00});
  write_longs(0x0602B694, {0x25E38000, 0x25E38200, 0x25E38400, 0x25E38600});
  // The first three lists are player 1's and the last three player 2's, which is what k < 3 stands
  // for below.
  const std::array<uint32_t, 6> lists = {0x0602BED4, 0x0602BF38, 0x0602BF60, 0x0602BF94, 0x0602BFF8, 0x0602C020};
  cell_block(kBlocks, 1, 1, 0, 4);  // player 1's lists are of 32-bit cells
  cell_block(kBlocks + 8, 1, 1, 0, 2);
  for (uint32_t k = 0; k < lists.size(); ++k)
    placement_list(lists[k], {{kBlocks + (k < 3 ? 0 : 8), kScratch + 4 * k, k + 1}});
  for (bool disc : {false, true}) {
    m.write8(kSceneFlags, disc ? kSceneDiscFiles : 0);
    // The block pointer is the second long of a list, so rewriting that word is enough to switch
    // between memory and disc.
    for (uint32_t k = 0; k < lists.size(); ++k) m.write32(lists[k] + 4, kBlocks + (k < 3 ? 0 : 8) - (disc ? kDiscLists : 0));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (disc ? " from disc" : ""));
      m.write16(c.word, uint16_t(c.value));
      m.write8(MenuWork::kExtraCar, c.extra_car);
      m.write8(MenuWork::kSetupsExist, c.setups);
      m.write8(MenuMemory::kSetupCount, c.count);
      sentinel(kFrom, kBytes);
      sentinel(kScratch, 0x20);
      c.routine();
      const uint32_t k = uint32_t(std::find(lists.begin(), lists.end(), c.list) - lists.begin());
      std::vector<uint32_t> marked = changed_cells(kScratch, 0x20, 4);
      // Exactly one scratch cell changes, so one list ran and none of the other five.
      EXPECT_THAT(marked, ElementsAre(kScratch + 4 * k));
      EXPECT_EQ(k < 3 ? m.read32(kScratch + 4 * k) : uint32_t(m.read16(kScratch + 4 * k)), k + 1);
      for (const auto& [at, width] : c.cleared) EXPECT_EQ(width == 4 ? m.read32(at) : m.read16(at), 0u) << std::hex << at;
      // The routines without expected clears only draw their list and must leave the panels
      // themselves untouched.
      if (c.cleared.empty()) EXPECT_THAT(changed_cells(kFrom, kBytes, 2), IsEmpty());
    }
  }
}

// The panel clears: exactly the cells of their rows, and only when the row has nothing to show.
TEST_F(TwoPlayerMenu, PanelClearsWriteOnlyTheirRows) {
  // Width and height count cells, and cell is the size of one in bytes: 4 on player 1's plane and
  // 2 on player 2's.
  struct Region {
    uint32_t at, w, h, cell;
  };
  struct Case {
    const char* name;
    void (*routine)();
    uint8_t setups, extra_car, extra_course, count;
    std::vector<Region> cleared;
  };
  constexpr uint32_t kFrom = 0x25E2E000, kBytes = 0xC000;
  write_longs(0x0602B64C, {0x25E30000, 0x25E30400, 0x25E30800, 0x25E30C00});
  write_longs(0x0602B694, {0x25E38000, 0x25E38200, 0x25E38400, 0x25E38600});
  // The setups entry is four rows below the top of the list and two further down when the extra
  // car is shown, hence the 512 bytes, two rows of 256, in player 1's case.
  const std::vector<Case> cases = {
      {"player 1's list", f_0602af64, 1, 0, 0, 2, {{0x25E2ED18, 15, 8, 4}}},
      {"player 2's list", f_0602af78, 1, 0, 0, 2, {{0x25E386B6, 15, 8, 2}}},
      {"setups entry with setups", f_0602b506, 1, 1, 0, 2, {}},
      {"player 1's setups entry, extra car", f_0602b506, 0, 1, 0, 0, {{0x25E2F118 + 512, 14, 2, 4}}},
      {"player 2's setups entry", f_0602b5be, 0, 0, 0, 0, {{0x25E388B6, 14, 2, 2}}},
      {"player 1's two empty slots", f_0602b60a, 1, 0, 0, 2, {{0x25E30800, 14, 2, 4}, {0x25E30C00, 14, 2, 4}}},
      {"player 2's no empty slot", f_0602b65c, 1, 0, 0, 4, {}},
      {"player 2's three empty slots", f_0602b65c, 1, 0, 0, 1,
       {{0x25E38200, 14, 2, 2}, {0x25E38400, 14, 2, 2}, {0x25E38600, 14, 2, 2}}},
      {"locked course", f_0602b6a4, 1, 0, 0, 2, {{0x25E388B6, 14, 3, 2}}},
      {"unlocked course", f_0602b6a4, 1, 0, 1, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.write8(MenuWork::kSetupsExist, c.setups);
    m.write8(MenuWork::kExtraCar, c.extra_car);
    m.write8(MenuWork::kExtraCourse, c.extra_course);
    m.write8(MenuMemory::kSetupCount, c.count);
    sentinel(kFrom, kBytes);
    c.routine();
    std::vector<uint32_t> expected;
    // Changes are reported in 16-bit units, so a 32-bit cell gives two addresses: 15 cells make 30
    // a row. Rows are 256 bytes apart on the plane with 32-bit cells and 128 on the other.
    for (const Region& r : c.cleared)
      for (uint32_t y = 0; y < r.h; ++y)
        for (uint32_t x = 0; x < r.w * r.cell; x += 2) expected.push_back(r.at + y * (r.cell == 4 ? 256 : 128) + x);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed_cells(kFrom, kBytes, 2), expected);
  }
}

// Whole menus by pad script, each press one frame followed by enough frames without it for the
// slides it starts to arrive.
class TwoPlayerMenuRun : public TwoPlayerMenu {
 protected:
  static constexpr size_t kSlideFields = 60;
  void SetUp() override {
    TwoPlayerMenu::SetUp();
    // The second pad has to be connected before the pad set-up runs, since these scripts also
    // press for player 2.
    m.pad_connected[1] = true;
    f_06005310();  // the pad set-up the main menu made
  }
  void play(const std::vector<std::pair<uint16_t, uint16_t>>& presses) {
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    for (const auto& p : presses) {
      fields.push_back(p);
      // Each press takes 61 fields in all. The empty fields also release the button, so the next
      // press is a new one.
      fields.insert(fields.end(), kSlideFields, {0, 0});  // time for a step and a whole slide
    }
    pad_script(fields);
  }
};

TEST_F(TwoPlayerMenuRun, ScriptsLeaveTheRaceWords) {
  // In each pair player 1's buttons come first and player 2's second.
  const std::pair<uint16_t, uint16_t> a1{kA, 0}, a2{0, kA}, b1{kB, 0}, down{kDown, 0}, up{kUp, 0};
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint16_t>> presses;
    uint32_t lap_count, gap_race, gap_seconds, catch_up, head_start, head_start2;
  };
  // Both players: car, transmission; player 2 first, then player 1. Handicap starts at -11,
  // the gap at 5.
  const std::vector<std::pair<uint16_t, uint16_t>> ready = {a2, a2, a1, a1};
  auto with = [&](std::vector<std::pair<uint16_t, uint16_t>> tail) {
    std::vector<std::pair<uint16_t, uint16_t>> all = ready;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // In the first case a1 takes the course and a1 three laps, down makes the handicap -12, a1
  // confirms it, and down and a1 pick last choice 1. The 12 becomes a head start of 12 * 30 = 360
  // for player 2. In the gap cases one up from race length 0 wraps round to the gap race.
  const std::vector<Case> cases = {
      {"three laps, handicap -12, last choice 1", with({a1, a1, down, a1, down, a1}), 3, 0, 0, 3, 0, 360},
      {"five laps, handicap up to 0 and back", with({a1, down, a1, up, up, up, up, up, up, up, up, up, up, up, a1, a1}),
       5, 0, 0, 2, 0, 0},
      {"gap of 7 seconds", with({a1, up, a1, up, up, a1}), 0, 1, 7, 0, 0, 0},
      // Back from the laps to the course and from the course to both players, who choose again.
      {"back twice, then a gap of 5", with({a1, b1, b1, a2, a2, a1, a1, a1, up, a1, a1}), 0, 1, 5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The menu remembers its choices between runs, so each case starts from the same ones.
    m.write8(MenuMemory::kHandicap, uint8_t(-11));
    m.write8(MenuMemory::kGapSeconds, 5);
    m.write8(MenuMemory::kRaceLength, 0);
    m.write8(MenuMemory::kLastChoice, 0);
    // Neither this value nor the race kind of 2 is an expected result, so the menu has to write
    // both words itself.
    m.write8(TwoPlayerRace::kGapRace, 0xEE);
    m.write8(kRaceKind, 2);
    play(c.presses);
    // The longest script has 20 presses of 61 fields, 1220 in all, so the limit of 2000 is reached
    // only if the menu does not leave.
    ASSERT_TRUE(run_screen(2000, f_06028a10));
    EXPECT_EQ(m.read32(kModePointer), 0x06015408u);
    EXPECT_EQ(m.read16(kGameMode), 10u);
    EXPECT_EQ(m.read8(kRaceKind), 0u);
    EXPECT_EQ(m.read16(kLapCount), c.lap_count);
    EXPECT_EQ(m.read8(TwoPlayerRace::kGapRace), c.gap_race);
    EXPECT_EQ(m.read8(TwoPlayerRace::kGapSeconds), c.gap_seconds);
    EXPECT_EQ(m.read8(TwoPlayerRace::kCatchUp), c.catch_up);
    EXPECT_EQ(m.read16(TwoPlayerRace::kHeadStart), c.head_start);
    EXPECT_EQ(m.read16(TwoPlayerRace::kHeadStart2), c.head_start2);
  }
}

TEST_F(TwoPlayerMenuRun, PlayerOneCancellingTheCarLeavesForTheMainMenu) {
  // Player 2's cancel in the car choice has no effect; player 1's follows 61 fields later and
  // leaves the menu.
  play({{0, kB}, {kB, 0}});
  ASSERT_TRUE(run_screen(400, f_06028a10));
  EXPECT_EQ(m.read32(kModePointer), 0x06022894u);
}

}  // namespace
}  // namespace kelvarn::game
