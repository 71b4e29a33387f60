// The course select: the step past the third course with and without the unlock, the list's
// slide at both rates, the countdown during a slide, a pad of kind 16 with its open case, the
// successors, the course frames and the pictures of page 0x06021.
#include <vector>

#include "game/menu_memory.h"
#include "game/port/page_06020000.h"
#include "game/port/page_06021000.h"
#include "select_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kHandlerTable = 0x060211AC, kPoison = 0x060F0F00;
constexpr uint32_t kCourseLists[4] = {0x0602122C, 0x060212CC, 0x0602136C, 0x0602140C};
constexpr uint32_t kDestinations[4] = {0x060B8600, 0x060B8800, 0x060B8A00, 0x060B8C00};
constexpr uint32_t kPictureChain = 0x06021ECC, kPictureEnd = kPictureChain + 240;
constexpr uint32_t kScroll = MenuWork::kPageScroll, kScrollNbg0 = 0x060AA864, kSlideReturn = 0x060A8808;
constexpr uint32_t kSlideState = 0x06021570, kChoosing = 0x06020FA8;
constexpr size_t kOpening = 40;  // fields of the set-up's pad waits and the opening fade

class CourseSelectTest : public SelectTest {
 protected:
  void SetUp() override {
    SelectTest::SetUp();
    write_longs(kHandlerTable, {0x060211BC, 0x06021260, 0x06021300, 0x060213A0, kPoison, kPoison, kPoison, kPoison});
    write_longs(0x06021138, {kDestinations[0], kDestinations[1], kDestinations[2], kDestinations[3]});
    write_longs(0x06022188, {0x06021E54, 0x06021E6C, 0x06021E88, 0x06021EA8});
    for (uint32_t c = 0; c < 4; ++c) course_marks_[c] = mark_chain(kCourseLists[c], {ListKind::entry16, ListKind::copy});
    head_ = picture_head(kPictureChain);
    mark_chain(kPictureChain + 160, {ListKind::copy, ListKind::unpack, ListKind::tile32, ListKind::unpack, ListKind::copy});
    for (uint32_t k = 0; k < 4; ++k) frames_[k] = mark_chain(kPictureEnd + 64 * k, {ListKind::entry16, ListKind::copy});
  }

  void enter(uint16_t course, bool unlocked) {
    m.write8(kProgressFlags, unlocked ? kExtraCourseFlag : 0);
    m.write16(MenuMemory::kCourse, course);
    f_06020d34();
  }

  // The set-up, then the loop under a script of player 1's pad words.
  bool run(uint16_t course, bool unlocked, const std::vector<uint16_t>& script) {
    std::vector<std::pair<uint16_t, uint16_t>> fields;
    for (uint16_t w : script) fields.push_back({w, 0});
    pad_script(fields);
    enter(course, unlocked);
    EXPECT_EQ(m.read32(kModePointer), 0x06020EA4u);
    return run_screen(600, [] { f_06020ea4(); });
  }

  // The choosing state once with a pressed word, as after the opening fade.
  void choose(uint16_t pressed) {
    m.write32(MenuWork::kState, kChoosing);
    m.write16(kPadPressed1, pressed);
    f_06020fa8();
  }

  int32_t scroll() { return int16_t(m.read16(kScroll)); }
  uint16_t course() { return uint16_t(m.read16(MenuMemory::kCourse)); }

  std::vector<uint32_t> course_marks_[4], frames_[4], head_;
};

std::vector<uint16_t> script(const std::vector<uint16_t>& words) {
  std::vector<uint16_t> s(kOpening, 0);
  for (uint16_t w : words) {
    s.push_back(w);
    s.insert(s.end(), 12, 0);
  }
  return s;
}

TEST_F(CourseSelectTest, RunsToTheRaceOrBackToTheCarSelect) {
  struct Case {
    const char* name;
    uint16_t entry;
    bool unlocked;
    std::vector<uint16_t> presses;
    uint16_t course;
    int32_t scroll;
    uint32_t successor;
  };
  const Case cases[] = {
      {"rightAt2Locked", 2, false, {kPadRight, 0x0400}, 2, 512, 0x06015408},
      {"rightAt2Unlocked", 2, true, {kPadRight, 0x0400}, 3, 608, 0x06015408},
      {"leftAt3", 3, true, {kPadLeft, 0x0400}, 2, 512, 0x06015408},
      {"leftAt0Stays", 0, false, {kPadLeft, 0x0200}, 0, 512, 0x06015408},
      {"rightFrom0", 0, false, {kPadRight, 0x0800}, 1, 512, 0x06015408},
      {"cancel", 1, false, {kPadCancel}, 1, 512, 0x06020010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kRaceKind, 2);
    ASSERT_TRUE(run(c.entry, c.unlocked, script(c.presses)));
    EXPECT_EQ(course(), c.course);
    EXPECT_EQ(int16_t(m.read16(MenuWork::kCursor)), c.course);
    EXPECT_EQ(scroll(), c.scroll);
    EXPECT_EQ(int16_t(m.read16(kScrollNbg0)), c.scroll);
    EXPECT_EQ(m.read16(kCourseNumber), c.course);
    EXPECT_EQ(m.read32(kModePointer), c.successor);
    const bool race = c.successor == 0x06015408;
    EXPECT_EQ(m.read8(kRaceKind), race ? 0u : 2u);
    EXPECT_EQ(sounds(), race ? std::vector<uint32_t>{42} : std::vector<uint32_t>{});
    EXPECT_EQ(blinks_started(), race ? 1 : 0);
    if (race) EXPECT_EQ(m.read32(MenuWork::kBase + 0x60), kDestinations[c.course]);
  }
}

TEST_F(CourseSelectTest, SetUpShowsTheListWhereTheKeptCourseIs) {
  for (uint16_t c : {0, 2, 3}) {
    SCOPED_TRACE(c);
    SetUp();
    enter(c, true);
    EXPECT_EQ(scroll(), c == 3 ? 608 : 512);
    EXPECT_EQ(int16_t(m.read16(kScrollNbg0)), scroll());
    EXPECT_EQ(m.read16(MenuWork::kCursor), c);
    EXPECT_EQ(m.read8(MenuWork::kBase + 0xF0), c);
    EXPECT_EQ(m.read16(0x25F800C4), 640u);
    EXPECT_EQ(m.read16(0x25F800D0), 3u);
    EXPECT_EQ(calls_to(0x0601F6E0).back()[0], 11u);
    EXPECT_EQ(calls_to(0x0601F6E0).back()[1], 60u);
  }
}

// The slide moves 32 a pass (16 a field at the 60 Hz rate) and ends exactly on the target; the
// done flag is set on the last step only and taken once.
TEST_F(CourseSelectTest, SlideStepsToTheTargetAtBothRates) {
  struct Case {
    const char* name;
    uint16_t entry;
    uint16_t press;
    bool halved;
    std::vector<int32_t> scrolls;
  };
  const Case cases[] = {
      {"toTheFourth", 2, kPadRight, false, {544, 576, 608}},
      {"toTheFourth60", 2, kPadRight, true, {528, 544, 560, 576, 592, 608}},
      {"back", 3, kPadLeft, false, {576, 544, 512}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    enter(c.entry, true);
    choose(c.press);
    EXPECT_EQ(m.read32(MenuWork::kState), kSlideState);
    EXPECT_EQ(m.read32(kSlideReturn), kChoosing);
    EXPECT_EQ(course(), c.press == kPadRight ? 3 : 2);
    m.tick = c.halved ? 60 : 30;
    m.one_field = c.halved;
    for (size_t i = 0; i < c.scrolls.size(); ++i) {
      f_06021570();
      EXPECT_EQ(scroll(), c.scrolls[i]) << i;
      EXPECT_EQ(int16_t(m.read16(kScrollNbg0)), c.scrolls[i]);
      EXPECT_EQ(take_course_slide_done(), i + 1 == c.scrolls.size()) << i;
      m.sub = !m.sub;
    }
    EXPECT_FALSE(take_course_slide_done());
  }
}

TEST_F(CourseSelectTest, CountdownEndDuringASlidePutsTheTargetAndConfirms) {
  enter(2, true);
  choose(kPadRight);
  f_06021570();
  EXPECT_EQ(scroll(), 544);
  select_countdown().ends_at = select_countdown().calls;
  f_06021570();
  EXPECT_EQ(scroll(), 608);
  EXPECT_EQ(int16_t(m.read16(kScrollNbg0)), 608);
  EXPECT_EQ(m.read32(MenuWork::kState), 0x0601FEA4u);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x60), kDestinations[3]);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x64), 0x3000u);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x68), 0x024133C8u);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x6C), 0x000C0011u);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x70), kSelectOffset);
  EXPECT_EQ(m.read32(MenuWork::kBase + 0x74), 0x060225DCu);
  EXPECT_EQ(sounds(), std::vector<uint32_t>{42});
  EXPECT_FALSE(take_course_slide_done());
}

// A pad of kind 16 sets the course from the course on entry and the axis offset. The open case
// (entry 3, cursor below 3, offset above 0) stays on the courses that exist and never calls the
// word after the handler table.
TEST_F(CourseSelectTest, AxisPadChoosesFromTheCourseOnEntry) {
  const int8_t offsets[8] = {-3, -2, -1, 0, 0, 1, 2, 3};
  struct Case {
    const char* name;
    uint16_t entry;
    int16_t cursor;
    uint8_t axis;
    bool unlocked;
    uint16_t course;
  };
  const Case cases[] = {
      {"down", 2, 2, 0x20, false, 0},       {"belowZero", 1, 1, 0x00, false, 0},
      {"upLocked", 1, 1, 0xFF, false, 2},   {"openUnlocked", 3, 2, 0xE0, true, 3},
      {"openLocked", 3, 2, 0xE0, false, 2}, {"stayOnFourth", 3, 3, 0x80, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    enter(c.entry, true);
    for (uint32_t i = 0; i < 8; ++i) m.write8(0x060210AC + i, uint8_t(offsets[i]));
    m.write8(kProgressFlags, c.unlocked ? kExtraCourseFlag : 0);
    m.write8(kSceneFlags, m.read8(kSceneFlags) | kScenePad1Axes);
    m.write16(MenuWork::kCursor, uint16_t(c.cursor));
    m.write8(0x060AA99C, c.axis);
    choose(kPadRight);  // Left and Right do nothing with this pad
    EXPECT_EQ(course(), c.course);
    EXPECT_EQ(m.read16(MenuWork::kCursor), c.course);
    EXPECT_EQ(m.read32(MenuWork::kPad), uint32_t(int16_t(kPadRight)));
  }
}

// A restart in the middle of a slide leaves its done flag behind; the next visit's set-up drops
// it, so the new loop never jumps to the stale return state.
TEST_F(CourseSelectTest, NewSetUpDropsASlideLeftBehind) {
  enter(2, true);
  choose(kPadRight);
  for (int i = 0; i < 3; ++i) f_06021570();
  m.write32(kSlideReturn, kPoison);
  ASSERT_TRUE(run(1, true, script({kPadCancel})));
  EXPECT_EQ(m.read32(kModePointer), 0x06020010u);
}

// Course 0 clears course 1's frame border and course 2's whole rectangle; the others clear two
// borders. Each keeps its course and draws its frame.
TEST_F(CourseSelectTest, CourseHandlersClearTheOtherFramesAndDrawTheirOwn) {
  constexpr uint32_t kFrames = 0x25E38388, kBytes = 17 * 128;
  uint32_t (*const handlers[4])() = {f_060211bc, f_06021260, f_06021300, f_060213a0};
  const size_t border = 2 * 12 + 2 * 15, whole = 12 * 17;
  const size_t counts[4][3] = {{0, border, whole}, {border, 0, border}, {border, border, 0}, {border, border, 0}};
  for (uint32_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    sentinel(kFrames, kBytes + 0x60);
    handlers[c]();
    EXPECT_EQ(course(), c);
    for (uint32_t f = 0; f < 3; ++f) {
      size_t n = 0;
      for (uint32_t row = 0; row < 17; ++row)
        for (uint32_t a : changed_cells(kFrames + 24 * f + 128 * row, 24, 2)) n += m.read16(a) == 0;
      EXPECT_EQ(n, counts[c][f]) << f;
    }
    EXPECT_TRUE(marked(course_marks_[c][0]));
    EXPECT_TRUE(marked(course_marks_[c][1]));
  }
}

TEST_F(CourseSelectTest, PicturesPickTheVariantAndTheCoursesFrame) {
  struct Case {
    const char* name;
    uint16_t course;
    uint8_t second_set;
    bool axis_pad;
    uint32_t variant;
  };
  const Case cases[] = {
      {"plain", 0, 0, false, 1}, {"axisPad", 1, 0, true, 0}, {"secondSet", 2, 1, false, 3}, {"both", 3, 7, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write16(MenuMemory::kCourse, c.course);
    m.write8(MenuMemory::kPictureVariant, c.second_set);
    if (c.axis_pad) m.write8(kSceneFlags, m.read8(kSceneFlags) | kScenePad1Axes);
    EXPECT_EQ(f_06021da0(), 0u);
    for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(marked(head_[6 + v]), v == c.variant) << v;
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(marked(frames_[k][1]), k == c.course) << k;
  }
  m.write32(0x06022188, 0x06021E58);
  m.write16(MenuMemory::kCourse, 0);
  EXPECT_EQ(fatal_text([] { f_06021da0(); }), "reached unported function f_06021e58 (field 0)");
}

// The frame picture and the title pictures: the load list only with pictures from disc files,
// the picture-set variant by 0x0604000D and the last variant by the title choice.
TEST_F(CourseSelectTest, TitlePicturesChooseTheirVariants) {
  uint32_t end = 0;
  const auto frame = mark_chain(0x06021610, {ListKind::unpack, ListKind::copy}, &end);
  EXPECT_EQ(f_060215dc(), end);
  EXPECT_TRUE(marked(frame[1]));
  struct Case {
    const char* name;
    bool disc;
    uint8_t second_set;
    uint16_t title_choice;
  };
  const Case cases[] = {{"first", true, 0, 0}, {"second", false, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    stub(0x0600F550, &keeping_stub<0x0600F550>);
    using K = ListKind;
    constexpr uint32_t kTitle = 0x06021794;
    source_offset_ = c.disc ? kSelectOffset : 0;
    m.write8(kSceneFlags, c.disc ? kSceneDiscFiles : 0);
    picture_head(kTitle);
    mark_chain(kTitle + 160, {K::copy, K::unpack});
    const auto set0 = mark_chain(kTitle + 192, {K::unpack, K::tile32});
    const auto set1 = mark_chain(kTitle + 192 + 56, {K::unpack, K::tile32});
    mark_chain(kTitle + 192 + 112, {K::copy});
    uint32_t ends[2] = {};
    const auto choice0 = mark_chain(kTitle + 320, {K::border, K::copy}, &ends[0]);
    const auto choice1 = mark_chain(kTitle + 360, {K::border, K::copy}, &ends[1]);
    m.write8(MenuMemory::kPictureVariant, c.second_set);
    m.write16(MenuMemory::kTitleChoice, c.title_choice);
    EXPECT_EQ(f_0602169c(), ends[c.title_choice == 0 ? 0 : 1]);
    EXPECT_EQ(calls_to(0x0600F550).size(), c.disc ? 1u : 0u);
    EXPECT_EQ(marked(set0[1]), c.second_set == 0);
    EXPECT_EQ(marked(set1[1]), c.second_set != 0);
    EXPECT_EQ(marked(choice0[1]), c.title_choice == 0);
    EXPECT_EQ(marked(choice1[1]), c.title_choice != 0);
  }
}

}  // namespace
}  // namespace kelvarn::game
