// The two-player menu's slides: player 2's panel on its own words, the shared slides between the
// players' panels and the shared choices, and the re-entry after a race; by their effect on the
// line-scroll tables, the sprite words and the menu's words.
#include <gmock/gmock.h>

#include <array>
#include <utility>
#include <vector>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_06029000.h"
#include "game/port/page_0602a000.h"
#include "game/port/page_0602b000.h"
#include "game/two_player_menu.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The texts and clears the slides call, recorded.
constexpr std::array<uint32_t, 12> kSlideWriters = {
    0x0602AECC, 0x0602ACF8, 0x0602AB9C, 0x0602B052, 0x0602B1CC, 0x0602B240,
    0x0602B2CA, 0x0602B506, 0x0602B5BE, 0x0602B60A, 0x0602B65C, 0x0602AA0C,
};

template <size_t... I>
constexpr std::array<orv::GuestFunction, sizeof...(I)> writer_stubs(std::index_sequence<I...>) {
  return {&keeping_stub<kSlideWriters[I]>...};
}

class TwoPlayerSlides : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    static constexpr auto stubs = writer_stubs(std::make_index_sequence<kSlideWriters.size()>{});
    for (size_t i = 0; i < stubs.size(); ++i) stub(kSlideWriters[i], stubs[i]);
    m.write16(MenuWork::kRepeats, 1);
    m.write16(TwoPlayerWork::kPanelRepeats2, 1);
  }

  int16_t nbg0(uint32_t e) const { return int16_t(m.read16(kNbg0LineScroll + 4 * e)); }
  int16_t nbg1(uint32_t e) const { return int16_t(m.read16(kNbg1LineScroll + 4 * e)); }
  void set_nbg1(uint32_t first, uint32_t last, int16_t v) {
    for (uint32_t e = first; e <= last; ++e) m.write16(kNbg1LineScroll + 4 * e, uint16_t(v));
  }
  int16_t word(uint32_t a) const { return int16_t(m.read16(a)); }
  int16_t x_of(uint32_t sprite) const { return int16_t(m.read32(sprite) >> 16); }

  // Runs the routine in a state word until the word changes; the frames it took.
  int run_slide(uint32_t state_word) {
    const uint32_t state = m.read32(state_word);
    int frames = 0;
    while (m.read32(state_word) == state && frames < 80) {
      call_guest(state);
      ++frames;
    }
    return frames;
  }
  // The writers called, oldest first.
  static std::vector<uint32_t> writers() {
    std::vector<uint32_t> out;
    for (const ScreenCall& c : screen_calls())
      if (std::find(kSlideWriters.begin(), kSlideWriters.end(), c.address) != kSlideWriters.end()) out.push_back(c.address);
    screen_calls().clear();
    return out;
  }
  // The shared slide begins as the steps begin it: player 1's rows 1, step -25.
  void begin_shared(uint32_t slide, int16_t confirm) {
    m.write16(MenuWork::kConfirm, uint16_t(confirm));
    m.write16(MenuWork::kActiveRows, 1);
    m.write16(MenuWork::kPanelStep, uint16_t(-25));
    m.write32(MenuWork::kState, slide);
  }
};

// Player 2's panel: NBG1 pairs (14, 13), (16, 15), ... down by 25, each row 2 slower, one more row
// a frame and from the third on the step 1 more a frame while none arrived; on player 2's words
// only (player 1's step, rows and repeats are different and stay as they are).
TEST_F(TwoPlayerSlides, PlayerTwoPanelSlidesOnItsOwnWords) {
  for (int16_t confirm : {1, -1}) {
    SCOPED_TRACE(confirm);
    for (uint32_t e = 0; e < 32; ++e) {
      m.write16(kNbg0LineScroll + 4 * e, 0);
      m.write16(kNbg1LineScroll + 4 * e, 0);
    }
    m.write16(MenuWork::kActiveRows, 7);
    m.write16(MenuWork::kPanelStep, 99);
    m.write16(MenuWork::kRepeats, 2);
    m.write16(MenuWork::kConfirm2, uint16_t(confirm));
    m.write8(MenuMemory::kSlot2, 1);
    m.write8(MenuWork::kLastCarEntry, 3);
    m.write16(TwoPlayerWork::kPrevCursor2, 2);
    f_060298a0();
    EXPECT_EQ(m.read32(MenuWork::kState2), 0x06029E42u);
    const std::vector<std::array<int16_t, 4>> rows = {
        {-25, 0, 0, 0}, {-50, -23, 0, 0}, {-75, -46, -21, 0}, {-101, -70, -43, -20}};
    for (size_t f = 0; f < rows.size(); ++f) {
      SCOPED_TRACE(f);
      f_06029e42();
      for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(nbg1(14 + 2 * k), rows[f][k]);
        EXPECT_EQ(nbg1(13 + 2 * k), rows[f][k]);
      }
    }
    EXPECT_EQ(word(MenuWork::kPanelStep2), -27);
    writers();
    run_slide(MenuWork::kState2);
    for (uint32_t e = 13; e <= 20; ++e) EXPECT_EQ(nbg1(e), -160) << e;
    EXPECT_EQ(m.read32(MenuWork::kState2), 0x06029F34u);
    EXPECT_EQ(word(MenuWork::kCursor2), confirm == 1 ? 1 : 3);  // the slot, or the setups entry
    EXPECT_EQ(word(TwoPlayerWork::kPrevCursor2), 0);
    EXPECT_THAT(writers(), ElementsAre(0x0602AECC, 0x0602ACF8));
    EXPECT_EQ(word(MenuWork::kActiveRows2), 1);
    EXPECT_GT(word(MenuWork::kPanelStep2), 0);
    run_slide(MenuWork::kState2);
    for (uint32_t e = 13; e <= 20; ++e) EXPECT_EQ(nbg1(e), 0) << e;
    EXPECT_EQ(m.read32(MenuWork::kState2), confirm == 1 ? 0x06028FFAu : 0x06028D18u);
    EXPECT_EQ(word(MenuWork::kConfirm2), 0);
    // Player 1's words and panel untouched.
    EXPECT_EQ(word(MenuWork::kActiveRows), 7);
    EXPECT_EQ(word(MenuWork::kPanelStep), 99);
    for (uint32_t e = 0; e < 32; ++e) EXPECT_EQ(nbg0(e), 0) << e;
    for (uint32_t e : {11u, 12u, 21u, 22u}) EXPECT_EQ(nbg1(e), 0) << e;
  }
}

// The shared slides' first frames by hand: head (9, 8) and rows from 12 down by 25, each row 2
// slower; the lap slide moves at most four two-entry rows, the handicap slide back five of three
// entries, and from the fourth row on the step grows while none arrived. The handicap slide's
// head is stepped once a frame however many repeats the rows get.
TEST_F(TwoPlayerSlides, SharedSlidesFirstFrames) {
  struct Case {
    const char* name;
    uint32_t slide;
    int16_t confirm;
    uint32_t width;
    std::vector<std::vector<int16_t>> frames;  // head, then each row
    int16_t step_after;
  };
  const std::vector<Case> cases = {
      {"laps forward", 0x0602A39C, 1, 2,
       {{-25, -25}, {-50, -50, -23}, {-75, -75, -46, -21}, {-100, -100, -69, -42, -19}, {-126, -126, -93, -64, -39}},
       -27},
      {"handicap back", 0x0602A566, -1, 3,
       {{-25, -25},
        {-50, -50, -23},
        {-75, -75, -46, -21},
        {-100, -100, -69, -42, -19},
        {-126, -126, -93, -64, -39, -18}},
       -27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_nbg1(0, 31, 0);
    begin_shared(c.slide, c.confirm);
    for (size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE(f);
      call_guest(c.slide);
      const auto& v = c.frames[f];
      EXPECT_EQ(nbg1(9), v[0]);
      EXPECT_EQ(nbg1(8), v[0]);
      for (uint32_t k = 0; k < 5; ++k) {
        const int16_t expected = k + 1 < v.size() ? v[k + 1] : 0;
        for (uint32_t i = 0; i < c.width; ++i) EXPECT_EQ(nbg1(12 + k * c.width - i), expected) << k << " " << i;
      }
    }
    EXPECT_EQ(word(MenuWork::kPanelStep), c.step_after);
    EXPECT_EQ(m.read32(MenuWork::kState), c.slide);
  }
  for (auto [slide, head] : {std::pair{0x0602A39Cu, -50}, std::pair{0x0602A566u, -25}}) {
    SCOPED_TRACE(slide);
    set_nbg1(0, 31, 0);
    begin_shared(slide, 1);
    m.write16(MenuWork::kRepeats, 2);
    call_guest(slide);
    EXPECT_EQ(nbg1(9), head);
    EXPECT_EQ(nbg1(12), -50);
  }
}

// Each shared slide out and back in, to the end: the stage, cursor and texts of the side coming
// in, where the rows end, and the choice state it hands over to.
TEST_F(TwoPlayerSlides, SharedSlidesArriveAtTheirChoices) {
  struct Case {
    const char* name;
    uint32_t slide;
    int16_t confirm;
    uint32_t in_slide;
    uint16_t stage, cursor;
    std::vector<uint32_t> texts;
    uint32_t out_first, out_last;   // NBG1 entries at -160 once out
    uint32_t in_first, in_last;     // back at 0 once in
    uint32_t choice;
    bool wide_lines_out;  // the three-entry rows' own lines (10, 21-24) left out by the way here
  };
  const std::vector<Case> cases = {
      {"course to laps", 0x0602A39C, 1, 0x0602A4EA, 5, 2, {0x0602B1CC, 0x0602AB9C}, 11, 18, 11, 18, 0x060294A8, false},
      {"laps to course", 0x0602A39C, -1, 0x0602A4EA, 4, 1, {0x0602B1CC, 0x0602AB9C}, 11, 18, 11, 18, 0x06029414, false},
      {"laps to handicap", 0x0602A566, 1, 0x0602A668, 6, 0, {0x0602B240}, 10, 24, 10, 24, 0x06029600, false},
      {"handicap to laps", 0x0602A566, -1, 0x0602A668, 5, 2, {0x0602B240, 0x0602AB9C}, 10, 24, 11, 20, 0x060294A8, false},
      {"handicap to last", 0x0602A6E0, 1, 0x0602A794, 7, 1, {0x0602B2CA, 0x0602AB9C}, 10, 24, 11, 20, 0x060296B6, false},
      {"last to handicap", 0x0602A6E0, -1, 0x0602A794, 6, 0, {0x0602B2CA}, 11, 20, 10, 24, 0x06029600, true},
  };
  m.write8(MenuMemory::kCourse, 1);
  m.write8(MenuMemory::kRaceLength, 2);
  m.write8(MenuMemory::kLastChoice, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_nbg1(0, 31, 0);
    if (c.wide_lines_out) {
      set_nbg1(10, 10, -160);
      set_nbg1(21, 24, -160);
    }
    m.write16(MenuWork::kPrevCursor, 3);
    m.write16(kCourseNumber, 0);
    begin_shared(c.slide, c.confirm);
    writers();
    run_slide(MenuWork::kState);
    ASSERT_EQ(m.read32(MenuWork::kState), c.in_slide);
    for (uint32_t e = c.out_first; e <= c.out_last; ++e) EXPECT_EQ(nbg1(e), -160) << e;
    EXPECT_EQ(word(TwoPlayerWork::kStage), c.stage);
    EXPECT_EQ(word(MenuWork::kCursor), c.cursor);
    EXPECT_EQ(word(MenuWork::kPrevCursor), 0);
    EXPECT_EQ(m.read16(kCourseNumber), c.stage == kStageCourse ? 1u : 0u);
    EXPECT_EQ(writers(), c.texts);
    EXPECT_EQ(word(MenuWork::kActiveRows), 1);
    EXPECT_GT(word(MenuWork::kPanelStep), 0);
    run_slide(MenuWork::kState);
    EXPECT_EQ(m.read32(MenuWork::kState), c.choice);
    for (uint32_t e = c.in_first; e <= c.in_last; ++e) EXPECT_EQ(nbg1(e), 0) << e;
    for (uint32_t e = 8; e <= 9; ++e) EXPECT_EQ(nbg1(e), 0) << e;
    EXPECT_EQ(word(MenuWork::kConfirm), 0);
    EXPECT_THAT(writers(), IsEmpty());
  }
}

// The first frame of the slide to and from the course stage and of its way in: which sprites move
// which way by the step, the head and both panels' rows.
TEST_F(TwoPlayerSlides, CourseSlidesMoveTheirSpritesByDirection) {
  struct Sprite {
    uint32_t word;
    int16_t from, to;
  };
  struct Case {
    const char* name;
    uint32_t slide;
    int16_t confirm, step;
    int16_t head_from, nbg0_from, nbg1_from;
    std::vector<Sprite> sprites;
    int16_t head, nbg0, nbg1;
  };
  const std::vector<Case> cases = {
      {"out to the course",
       0x06029F9E, 1, -25, 0, 0, 0,
       {{MenuWork::kNameSprite, -160, -185}, {MenuWork::kSideSprite, -130, -155}, {MenuWork::kNameSprite2, 8, 33},
        {MenuWork::kSideSprite2, 38, 63}, {MenuWork::kModelSprite, -84, -109}, {MenuWork::kModelSprite2, 84, 109},
        {MenuWork::kCourseSprite, -128, -128}, {MenuWork::kChoiceSprite, 0, 0}},
       -25, 25, -25},
      {"out from the course",
       0x06029F9E, -1, -25, 0, 0, 0,
       {{MenuWork::kCourseSprite, -128, -153}, {MenuWork::kChoiceSprite, 0, 25}, {MenuWork::kNameSprite, -340, -340},
        {MenuWork::kNameSprite2, 188, 188}, {MenuWork::kModelSprite, -84, -109}, {MenuWork::kModelSprite2, 84, 109}},
       -25, 25, -25},
      {"the course comes in",
       0x0602A258, 1, 26, -240, 157, -160,
       {{MenuWork::kCourseSprite, -300, -274}, {MenuWork::kChoiceSprite, 180, 154},
        {MenuWork::kModelSprite, -350, -324}, {MenuWork::kModelSprite2, 355, 329}, {MenuWork::kNameSprite, -340, -340},
        {MenuWork::kSideSprite2, 218, 218}},
       -214, 131, -134},
      {"the players' panels come back",
       0x0602A258, -1, 26, -240, 157, -160,
       {{MenuWork::kNameSprite, -340, -314}, {MenuWork::kSideSprite, -310, -284}, {MenuWork::kNameSprite2, 188, 162},
        {MenuWork::kSideSprite2, 218, 192}, {MenuWork::kModelSprite, -350, -324}, {MenuWork::kModelSprite2, 355, 329},
        {MenuWork::kCourseSprite, -300, -300}},
       -214, 131, -134},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin_shared(c.slide, c.confirm);
    m.write16(MenuWork::kPanelStep, uint16_t(c.step));
    for (uint32_t e = 8; e <= 9; ++e) m.write16(kNbg1LineScroll + 4 * e, uint16_t(c.head_from));
    for (uint32_t e = 13; e <= 14; ++e) m.write16(kNbg0LineScroll + 4 * e, uint16_t(c.nbg0_from));
    for (uint32_t e = 11; e <= 12; ++e) m.write16(kNbg1LineScroll + 4 * e, uint16_t(c.nbg1_from));
    for (const Sprite& s : c.sprites) m.write32(s.word, uint32_t(uint16_t(s.from)) << 16 | 0x0042);
    call_guest(c.slide);
    for (const Sprite& s : c.sprites) {
      EXPECT_EQ(x_of(s.word), s.to) << std::hex << s.word;
      EXPECT_EQ(m.read32(s.word) & 0xFFFF, 0x0042u) << std::hex << s.word;
    }
    EXPECT_EQ(nbg1(9), c.head);
    EXPECT_EQ(nbg1(8), c.head);
    EXPECT_EQ(nbg0(14), c.nbg0);
    EXPECT_EQ(nbg0(13), c.nbg0);
    EXPECT_EQ(nbg1(12), c.nbg1);
    EXPECT_EQ(nbg1(11), c.nbg1);
    EXPECT_EQ(m.read32(MenuWork::kState), c.slide);
  }
}

// When the NBG1 rows are out, the slide to the course sets the stages and cursors of the side
// coming in: the course forward; back, each player's remembered car or setup (player 2's only on
// a cancel), and each player's rows cleared by its stage.
TEST_F(TwoPlayerSlides, CourseSlideOutSetsTheSideComingIn) {
  struct Case {
    const char* name;
    int16_t confirm;
    uint8_t on_setup, on_setup2;
    uint16_t stage, stage2;
    int16_t cursor, cursor2;
    std::vector<uint32_t> writers;
  };
  const std::vector<Case> cases = {
      {"forward", 1, 1, 1, 4, 3, 2, 7, {0x0602B052, 0x0602AB9C, 0x0602ACF8}},
      {"back to setup and car", -1, 1, 0, 1, 0, 3, 1, {0x0602B052, 0x0602AB9C, 0x0602ACF8, 0x0602B60A, 0x0602B5BE}},
      {"back to car and setup", -1, 0, 1, 0, 1, 2, 0, {0x0602B052, 0x0602AB9C, 0x0602ACF8, 0x0602B506, 0x0602B65C}},
      {"back without a cancel", 0, 0, 0, 0, 3, 2, 7, {0x0602B052, 0x0602AB9C, 0x0602ACF8, 0x0602B506, 0x0602B65C}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m.write8(MenuMemory::kCourse, 2);
    m.write8(MenuMemory::kOnSetup, c.on_setup);
    m.write8(MenuMemory::kOnSetup2, c.on_setup2);
    m.write8(MenuMemory::kSlot, 3);
    m.write8(MenuMemory::kCarEntry, 2);
    m.write8(MenuMemory::kSlot2, 0);
    m.write8(MenuMemory::kCarEntry2, 1);
    m.write16(TwoPlayerWork::kStage, 3);
    m.write16(TwoPlayerWork::kStage2, 3);
    m.write16(MenuWork::kCursor2, 7);
    m.write16(MenuWork::kPrevCursor, 5);
    m.write16(TwoPlayerWork::kPrevCursor2, 5);
    set_nbg1(11, 12, -160);  // the one moving row already out
    begin_shared(0x06029F9E, c.confirm);
    writers();
    f_06029f9e();
    EXPECT_EQ(m.read32(MenuWork::kState), 0x0602A258u);
    EXPECT_EQ(word(TwoPlayerWork::kStage), c.stage);
    EXPECT_EQ(word(TwoPlayerWork::kStage2), c.stage2);
    EXPECT_EQ(word(MenuWork::kCursor), c.cursor);
    EXPECT_EQ(word(MenuWork::kCursor2), c.cursor2);
    if (c.confirm == 1) EXPECT_EQ(m.read16(kCourseNumber), 2u);
    EXPECT_EQ(word(MenuWork::kPrevCursor), 0);
    EXPECT_EQ(word(TwoPlayerWork::kPrevCursor2), 0);
    EXPECT_EQ(writers(), c.writers);
    EXPECT_EQ(word(MenuWork::kPanelStep), 26);  // 1 - step
    EXPECT_EQ(word(MenuWork::kActiveRows), 1);
  }
}

// The way in ends on the course choice, or back on each player's own choice (player 2's only on a
// cancel; otherwise it stays idle).
TEST_F(TwoPlayerSlides, CourseSlideInHandsBackTheChoices) {
  struct Case {
    int16_t confirm;
    uint8_t on_setup, on_setup2;
    uint32_t state, state2;
  };
  for (const Case& c : {Case{1, 1, 1, 0x06029414, 0x0602AA08}, Case{-1, 1, 0, 0x06028E84, 0x06028D18},
                        Case{-1, 0, 1, 0x06028BB0, 0x06028FFA}, Case{0, 1, 1, 0x06028E84, 0x0602AA08}}) {
    SCOPED_TRACE(testing::Message() << c.confirm << int(c.on_setup) << int(c.on_setup2));
    m.write8(MenuMemory::kOnSetup, c.on_setup);
    m.write8(MenuMemory::kOnSetup2, c.on_setup2);
    m.write32(MenuWork::kState2, 0x0602AA08);
    set_nbg1(11, 12, 0);  // the one moving row already in
    begin_shared(0x0602A258, c.confirm);
    m.write16(MenuWork::kPanelStep, 26);
    f_0602a258();
    EXPECT_EQ(m.read32(MenuWork::kState), c.state);
    EXPECT_EQ(m.read32(MenuWork::kState2), c.state2);
    EXPECT_EQ(word(MenuWork::kConfirm), c.confirm);
  }
}

// After a two-player race: the planes and both cars set up, the music and the menu's graphics,
// a fade in from white while both cars turn, then the menu's loop as the next mode.
TEST_F(TwoPlayerSlides, ReentryFadesInAndHandsOverToTheMenuLoop) {
  m.write16(MenuWork::kExit, 2);     // nothing to rebuild
  m.write16(0x060AAAD8, 1);          // the main menu's pictures stand
  m.write8(TwoPlayerRace::kCar, 1);
  m.write8(TwoPlayerRace::kCar2, 2);
  m.write16(MenuWork::kConfirm, 1);
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x0602BAB8 + 2 * i, 0x1100 + i);
  pad_script({{0, 0}});
  f_06005310();
  ASSERT_TRUE(run_screen(200, f_0602b7e4));
  EXPECT_EQ(m.read32(kModePointer), 0x06028A10u);
  EXPECT_EQ(m.read16(MenuWork::kExit), 0u);
  EXPECT_EQ(m.read16(MenuWork::kConfirm), 0u);
  EXPECT_EQ(m.read8(CarModelView::kMenuPlayer1 + CarModelView::kCar), 1u);
  EXPECT_EQ(m.read8(CarModelView::kMenuPlayer2 + CarModelView::kCar), 2u);
  EXPECT_EQ(m.read16(kKex2PlaneEnable), 31u);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 31u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(m.read16(0x25F80050 + 2 * i), 0x1100 + i);
  EXPECT_EQ(m.read16(0x060AA868), 256u);
  EXPECT_FALSE(m.read8(kSceneFlags) & (kSceneFade | kSceneEnd));
  EXPECT_EQ(m.read32(MenuWork::kModelSprite), 0xFFAC0016u);
  EXPECT_EQ(m.read32(MenuWork::kModelSprite2), 0x00540016u);
  EXPECT_EQ(m.read32(MenuWork::kNameSprite2), 0x0008003Cu);
  const auto songs = calls_to(0x060173AC);
  ASSERT_EQ(songs.size(), 1u);
  EXPECT_EQ(songs[0][0], 3u);
  EXPECT_EQ(songs[0][1], 71u);
  EXPECT_EQ(calls_to(0x0602AA0C).size(), 1u);
  const size_t frames = calls_to(0x0601B284).size();
  EXPECT_GT(frames, 10u);
  EXPECT_EQ(int32_t(m.read32(CarModelView::kMenuPlayer1 + CarModelView::kTurn)), int32_t(128 * frames));
  EXPECT_EQ(int32_t(m.read32(CarModelView::kMenuPlayer2 + CarModelView::kTurn)), int32_t(0x8000 - 128 * frames));
}

}  // namespace
}  // namespace kelvarn::game
