// The options screen run by a scripted player from its set-up to leaving: the value rows of both
// pages, the second page's locked row, the sound test, the pad page and the save on leaving; and
// the line scroll, the page drawings and the font writer on their own.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/menu_work.h"
#include "game/options_screen.h"
#include "game/port/page_06032000.h"
#include "game/port/page_06033000.h"
#include "game/port/page_06034000.h"
#include "game/save_image.h"
#include "game/sound_requests.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint16_t kUp = 0x1000, kDown = 0x2000, kLeft = 0x4000, kRight = 0x8000, kA = 0x0400, kB = 0x0100;
constexpr uint32_t kBlock16 = 0x060F0000, kBlock32 = 0x060F0010;  // 1 x 1 blocks of cell 1
constexpr uint32_t kFirstCells = 0x25E20000, kSecondCells = 0x25E24000, kPadCells = 0x25E27000;
constexpr uint32_t kStrings = 0x06051000;
constexpr uint32_t kDiscBase = 0x038A3800;  // the pictures' offset when they come from disc files
constexpr uint32_t kWriteSave = 0x06034D68, kRaceSounds = 0x06017418, kSong = 0x060173AC;
constexpr int8_t kFirstCounts[8] = {4, -1, 0, 2, 1, 1, 0, 0};
constexpr int8_t kSecondCounts[2] = {2, 3};

class OptionsScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    for (uint32_t a : {0x06017080u, 0x06016F10u, 0x060175A4u, 0x06016FA4u, 0x0600F756u}) stub(a, keeping(a));
    stub(kRaceSounds, keeping_stub<kRaceSounds>);
    stub(kWriteSave, keeping_stub<kWriteSave>);
    m.write8(kSceneFlags, kSceneDiscFiles);
    m.write16(0x060339A4, 0xFFFF);  // an empty load list
    m.write32(OptionsWork::kPictureBase, kDiscBase);  // for the drawings run alone
    cell_block(kBlock16, 1, 1, 1, 2);
    cell_block(kBlock32, 1, 1, 1, 4);
    cell_block(kDiscBase + 0x0284846C, 1, 1, 0x10, 4);  // the two pad pictures
    cell_block(kDiscBase + 0x028486F0, 1, 1, 0x20, 4);
    write_longs(0x06033958, {0});     // no KEX2 registers
    write_longs(0x06033908, {0, 0});  // no picture blocks, no colours
    for (uint32_t r = 0; r < 8; ++r) m.write8(OptionsTables::kFirstCounts + r, uint8_t(kFirstCounts[r]));
    for (uint32_t r = 0; r < 2; ++r) m.write8(OptionsTables::kSecondCounts + r, uint8_t(kSecondCounts[r]));
    // First page: per row a label and its values, one 32-bit cell each, side by side.
    for (uint32_t i = 0; i < 16; ++i) placement(OptionsTables::kFirstPage + 8 * i, kBlock32, kFirstCells + 4 * i);
    // Second page: rows 0 and 1 the same (7 placements), then entries 2-10 of a label and the
    // string of the chosen value (the string of value v is the letter 'A' + v).
    for (uint32_t i = 0; i < 7; ++i) placement(OptionsTables::kSecondPage + 8 * i, kBlock32, kSecondCells + 4 * i);
    for (uint32_t v = 0; v < 4; ++v) {
      m.write8(kStrings + 2 * v, 'A' + v);
      m.write8(kStrings + 2 * v + 1, 0);
      m.write32(kStrings + 0x20 + 4 * v, kStrings + 2 * v);
    }
    for (uint32_t e = 2; e <= 10; ++e) {
      const uint32_t p = OptionsTables::kSecondPage + 56 + 16 * (e - 2);
      placement(p, kBlock32, label_cells(e));
      write_longs(p + 8, {kStrings + 0x20, label_cells(e) + 8});
    }
    for (uint32_t i = 0; i < 16; ++i) placement(OptionsTables::kPadPage + 8 * i, kBlock16, kPadCells + 2 * i);
    for (uint32_t i = 0; i < 6; ++i) placement(OptionsTables::kRowMarks + 8 * i, kBlock16, kPadCells + 0x100 + 2 * i);
    m.write8(kSaveMode, 1);
    m.write8(kSaveDevice, 0);
  }

  static orv::GuestFunction keeping(uint32_t address) {
    switch (address) {
      case 0x06017080: return keeping_stub<0x06017080>;
      case 0x06016F10: return keeping_stub<0x06016F10>;
      case 0x060175A4: return keeping_stub<0x060175A4>;
      case 0x06016FA4: return keeping_stub<0x06016FA4>;
      default: return keeping_stub<0x0600F756>;
    }
  }
  void placement(uint32_t at, uint32_t picture, uint32_t cells) { write_longs(at, {picture - kDiscBase, cells}); }
  static uint32_t label_cells(uint32_t entry) { return kSecondCells + 0x1000 + 0x400 * entry; }

  uint32_t state() const { return m.read8(OptionsWork::kState); }
  uint32_t row() const { return m.read8(OptionsWork::kRow); }

  // A player who presses each pair of port words for one field whenever the screen waits on a
  // page (states 1, 2 and 6), and lets go once a page pass has taken it; the next press waits
  // for another page pass (the counter byte counts them).
  void play(std::vector<std::pair<uint16_t, uint16_t>> presses) {
    m.per_field_hook = [this, presses, next = size_t(0), held = false, seen = -1](orv::Machine& mm) mutable {
      const uint32_t s = mm.read8(OptionsWork::kState);
      const int counter = mm.read8(OptionsWork::kCounter);
      if (held && counter != seen) {
        held = false;
        seen = counter;
        mm.pads = {0, 0};
      } else if (!held && counter != seen && next < presses.size() && (s == 1 || s == 2 || s == 6)) {
        mm.pads = {presses[next].first, presses[next].second};
        ++next;
        held = true;
        seen = counter;
      } else if (!held) {
        seen = counter;
      }
      if (mm.read8(kSceneFlags) & kScenePads) f_06005a18();
    };
  }
  void play_port1(const std::vector<uint16_t>& presses) {
    std::vector<std::pair<uint16_t, uint16_t>> both;
    for (uint16_t p : presses) both.push_back({p, 0});
    play(both);
  }
  static std::vector<uint16_t> repeat(uint16_t key, int n) { return std::vector<uint16_t>(size_t(n), key); }
  static std::vector<uint16_t> join(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

TEST_F(OptionsScreen, FirstPageRowsWrapTheirValuesAndFixedRowsKeepThem) {
  struct Case {
    std::string name;
    uint32_t row;
    uint8_t start;
    uint16_t key;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"leftOnFirstValueWraps", 0, 0, kLeft, 3},   {"rightOnLastValueWraps", 0, 3, kRight, 0},
      {"rightSteps", 0, 1, kRight, 2},             {"leftWinsOverRight", 3, 1, kLeft | kRight, 0},
      {"countZeroKeepsItsByte", 2, 5, kRight, 5},  {"negativeCountKeepsItsByte", 1, 1, kLeft, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kFirstPageOptions + c.row, c.start);
    play_port1(join({repeat(kDown, int(c.row)), {c.key, kB}}));
    ASSERT_TRUE(run_screen(400, f_06032f60));
    EXPECT_EQ(m.read8(kFirstPageOptions + c.row), c.expected);
    // Each direction press sounds the cursor, the back button the leaving.
    std::vector<uint32_t> expected_sounds(c.row + 1, 72);
    expected_sounds.push_back(77);
    EXPECT_EQ(sounds(), expected_sounds);
  }
}

TEST_F(OptionsScreen, RowsWrapBothWaysOnTheFirstPage) {
  play_port1({kUp});
  run_screen(60, f_06032f60);
  EXPECT_EQ(row(), 8u);
  SetUp();
  play_port1(join({repeat(kDown, 9)}));
  run_screen(80, f_06032f60);
  EXPECT_EQ(row(), 0u);
}

TEST_F(OptionsScreen, LeavingFadesOutSavesAndReturnsToTheMainMenu) {
  m.write8(kSaveDevice, 1);
  play_port1({kRight, kB});
  ASSERT_TRUE(run_screen(400, f_06032f60));
  EXPECT_EQ(m.read32(kModePointer), 0x06022894u);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
  const auto saves = calls_to(kWriteSave);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0][0], kSaveImage);
  EXPECT_EQ(saves[0][1], 1u);
  EXPECT_EQ(m.read8(kImageOptions), 1);  // the changed option went into the save image
  EXPECT_EQ(m.read16(0x25F80114), 0);    // the fade level put back to 0 with the display off
  EXPECT_EQ(m.read16(kKex2TvMode) & 0x8000, 0);
}

TEST_F(OptionsScreen, ConfirmCutsTheFadeOutShort) {
  // B then A: the A in the fade out saves at once; the fade reached only 20 by then.
  std::vector<uint32_t> levels;
  play_port1({kB});
  const auto hook = m.per_field_hook;
  bool pressed = false;
  m.per_field_hook = [&](orv::Machine& mm) {
    hook(mm);
    if (mm.read8(OptionsWork::kState) == 3 && !pressed) {
      levels.push_back(mm.read16(0x25F80114));
      if (mm.read16(0x25F80114) == 20) {
        mm.pads = {kA, 0};
        f_06005a18();
        pressed = true;
      }
    }
  };
  ASSERT_TRUE(run_screen(400, f_06032f60));
  EXPECT_EQ(levels, (std::vector<uint32_t>{0, 20}));
  EXPECT_EQ(calls_to(kWriteSave).size(), 1u);
}

TEST_F(OptionsScreen, SecondPageNeverLandsOnTheLockedRow) {
  struct Case {
    std::string name;
    bool extra_course;
    std::vector<uint16_t> keys;
    uint32_t row;
  };
  const std::vector<Case> cases = {
      {"lockedDownFrom4", false, repeat(kDown, 5), 6},
      {"lockedUpFrom6", false, join({repeat(kDown, 5), {kUp}}), 4},
      {"lockedUpFrom0WrapsTo9", false, {kUp}, 9},
      {"lockedDownFrom9WrapsTo0", false, join({repeat(kDown, 9)}), 0},
      {"openDownFrom4", true, repeat(kDown, 5), 5},
      {"openUpFrom6", true, join({repeat(kDown, 6), {kUp}}), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kProgressFlags, c.extra_course ? 0x02 : 0);
    play_port1(join({repeat(kDown, 6), {kA}, c.keys}));
    run_screen(300, f_06032f60);
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(row(), c.row);
    // Only the first page sounds its direction presses.
    const auto queued = sounds();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), 72u), 6);
  }
}

TEST_F(OptionsScreen, SecondPageFirstRowSetsTheProgressAndSoundRamBits) {
  for (bool back_to_0 : {false, true}) {
    SCOPED_TRACE(back_to_0);
    SetUp();
    m.write8(kProgressFlags, 0x02);
    m.write8(0x25A00483, 0x01);
    play_port1(join({repeat(kDown, 6), {kA, kRight}, back_to_0 ? std::vector<uint16_t>{kLeft} : std::vector<uint16_t>{}}));
    run_screen(200, f_06032f60);
    ASSERT_EQ(state(), 2u);
    EXPECT_EQ(m.read8(kSecondPageOptions), back_to_0 ? 0 : 1);
    EXPECT_EQ(m.read8(kProgressFlags), back_to_0 ? 0x02 : 0x22);
    EXPECT_EQ(m.read8(0x25A00483), back_to_0 ? 0x01 : 0x81);
  }
}

TEST_F(OptionsScreen, SoundEntryChosenTwiceStartsOnceButQueuesItsEffectTwice) {
  struct Case {
    std::string name;
    uint8_t entry;
    std::vector<std::array<uint32_t, 4>> songs;
    size_t race_sound_starts;
    int16_t course;
  };
  const std::vector<Case> cases = {
      {"song", 5, {{5, 0, 0, 0}}, 0, 9},
      {"courseSounds", 0xFF, {}, 1, 1},  // -1 + 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kProgressFlags, 0x02);
    m.write16(kCourseNumber, 9);
    m.write8(kSecondPageOptions + 7, 1);
    m.write8(OptionsTables::kSounds + 2, c.entry);
    m.write8(OptionsTables::kSounds + 3, 33);
    play_port1(join({repeat(kDown, 6), {kA}, repeat(kDown, 7), {kA, kA}}));
    run_screen(300, f_06032f60);
    ASSERT_EQ(state(), 2u);
    EXPECT_EQ(calls_to(kSong), c.songs);
    EXPECT_EQ(calls_to(kRaceSounds).size(), c.race_sound_starts);
    const auto queued = sounds();
    EXPECT_EQ(std::count(queued.begin(), queued.end(), 33u), 2);
    EXPECT_EQ(m.read8(OptionsWork::kPlaying), c.entry);
    EXPECT_EQ(m.read16(kCourseNumber), uint16_t(c.course));
  }
}

TEST_F(OptionsScreen, SongRowPlaysASongOrACdTrack) {
  m.write8(kProgressFlags, 0x02);
  m.write8(kSecondPageOptions + 6, 2);
  m.write8(OptionsTables::kSongs + 4, 4);  // song 3
  m.write8(OptionsTables::kSongs + 6, 0);  // entry 3: CD track 7
  m.write8(OptionsTables::kSongs + 7, 7);
  m.write8(OptionsTables::kSecondCounts + 6, 4);
  play_port1(join({repeat(kDown, 6), {kA}, repeat(kDown, 6), {kA, kRight, kA}}));
  run_screen(300, f_06032f60);
  ASSERT_EQ(state(), 2u);
  EXPECT_EQ(calls_to(kSong), (std::vector<std::array<uint32_t, 4>>{{3, 1, 0, 0}}));
  EXPECT_EQ(m.read8(OptionsWork::kPlaying), 3);
  EXPECT_EQ(calls_to(0x0600F756), (std::vector<std::array<uint32_t, 4>>{{7, 15, 0, 0}}));
  EXPECT_EQ(calls_to(0x06016FA4), (std::vector<std::array<uint32_t, 4>>{{192, 0, 0, 0}}));
}

TEST_F(OptionsScreen, SettingRowRestoresTheMenuMusicAndSetsTheSoundSetting) {
  m.write8(kProgressFlags, 0x02);
  m.write8(kSecondPageOptions + 8, 1);
  m.write8(OptionsTables::kSoundSettings + 1, 0x5A);
  play_port1(join({repeat(kDown, 6), {kA}, repeat(kDown, 8), {kA, kA}}));
  run_screen(300, f_06032f60);
  ASSERT_EQ(state(), 2u);
  // The sound test set 0xF6 on the way in: the first confirm restarts song 1, the second not.
  EXPECT_EQ(calls_to(kSong), (std::vector<std::array<uint32_t, 4>>{{1, 0, 0, 0}}));
  EXPECT_EQ(m.read8(OptionsWork::kPlaying), kMenuMusic);
  EXPECT_EQ(m.read8(0x060AAA45), 0x5A);
}

TEST_F(OptionsScreen, BackFromTheSecondPageReturnsToItsRowOnTheFirstPage) {
  m.write8(kProgressFlags, 0x02);
  play_port1(join({repeat(kDown, 6), {kA, kB}}));
  run_screen(300, f_06032f60);
  EXPECT_EQ(state(), 1u);
  EXPECT_EQ(row(), 6u);
  EXPECT_EQ(calls_to(kSong), (std::vector<std::array<uint32_t, 4>>{{3, 71, 0, 0}}));
  EXPECT_EQ(m.read8(kMusicOn), 1);
  EXPECT_EQ(m.read8(SoundQueues::kEffectCount), 0);
}

TEST_F(OptionsScreen, PadPageLayoutNibblesWrapWithUpFirst) {
  struct Case {
    std::string name;
    uint8_t start;
    uint16_t port1, port2;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"upFrom0Wraps", 0x30, kUp, kDown, 0x03},
      {"downFrom3Wraps", 0x03, kDown, kUp, 0x30},
      {"upThenDownKeeps", 0x12, kUp | kDown, 0, 0x12},
      {"player2Alone", 0x12, 0, kDown, 0x22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kButtonLayouts, c.start);
    play({{kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kA, 0},
          {c.port1, c.port2}});
    run_screen(300, f_06032f60);
    ASSERT_EQ(state(), 6u);
    EXPECT_EQ(m.read8(kButtonLayouts), c.expected);
    // Both pads are connected: each player's chosen layout is marked.
    EXPECT_EQ(m.read16(kPadCells + 2 * (c.expected & 3)), 0x7001);
    EXPECT_EQ(m.read16(kPadCells + 2 * (4 + (c.expected >> 4))), 0x7001);
    EXPECT_EQ(m.read16(kPadCells + 2 * ((c.expected + 1) & 3)), 0x3001);
  }
}

TEST_F(OptionsScreen, PadPageWithoutASecondPadKeepsItsLayout) {
  m.pad_connected[1] = false;
  m.write8(kButtonLayouts, 0x21);
  play({{kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kA, 0},
        {kDown, kDown}});
  run_screen(300, f_06032f60);
  ASSERT_EQ(state(), 6u);
  EXPECT_EQ(m.read8(OptionsWork::kPad1), 1);
  EXPECT_EQ(m.read8(OptionsWork::kPad2), 0);
  EXPECT_EQ(m.read8(kButtonLayouts), 0x22);
  EXPECT_EQ(m.read16(kPadCells + 2 * (4 + 2)), 0x3001);  // player 2's choice not marked
  EXPECT_EQ(m.read16(kPadCells + 2 * 2), 0x7001);
}

TEST_F(OptionsScreen, PadPageLeavesOnPlayer1sButtonBackToItsRow) {
  play({{kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kDown, 0}, {kA, 0},
        {0, kA}, {kB, 0}});
  run_screen(400, f_06032f60);
  EXPECT_EQ(state(), 1u);
  EXPECT_EQ(row(), 7u);
  EXPECT_EQ(m.read16(0x25F80108), 0);
  const auto queued = sounds();
  EXPECT_EQ(std::count(queued.begin(), queued.end(), 73u), 2);  // in and out; player 2's A nothing
}

TEST_F(OptionsScreen, StateOutsideItsTableReachesTheGameRoutine) {
  m.write32(OptionsTables::kStateRoutines + 4 * 11, 0x06033102);
  m.per_field_hook = [](orv::Machine& mm) { mm.write8(OptionsWork::kState, 11); };
  m.field_limit = m.field + 50;
  EXPECT_THAT(fatal_text([] { f_06032f60(); }), ::testing::HasSubstr("reached unported function f_06033102"));
}

TEST_F(OptionsScreen, LineScrollOfTheSlidingPage) {
  m.write8(OptionsTables::kPagePairs + 11, 1);  // page 1's first row takes two words
  m.write8(OptionsTables::kPageZeroPairs + 12, 1);
  sentinel(0x25E7FE00, 0x70);
  m.write8(OptionsWork::kScrolledPage, 1);
  f_06033614(200, uint32_t(-300));
  // Rows from 11 down: -300 clamped to -280, then -100, then 100 and on (0); page 1 adds 0x200000.
  EXPECT_EQ(m.read32(0x25E7FE68), (uint32_t(-280) << 16) + 0x200000);
  EXPECT_EQ(m.read32(0x25E7FE64), (uint32_t(-280) << 16) + 0x200000);
  EXPECT_EQ(m.read32(0x25E7FE60), (uint32_t(-100) << 16) + 0x200000);
  EXPECT_EQ(m.read32(0x25E7FE5C), 0x200000u);
  EXPECT_EQ(changed_cells(0x25E7FE00, 0x70, 4).front(), 0x25E7FE3Cu);  // 12 words
  EXPECT_EQ(m.read32(0x25E7FE6C), 0xA5A5A5A5u);

  sentinel(0x25E7FE00, 0x70);
  m.write8(OptionsWork::kScrolledPage, 0);
  f_06033614(0, uint32_t(-1));
  EXPECT_EQ(changed_cells(0x25E7FE00, 0x70, 4).size(), 13u);  // 12 rows, the first of two words
  EXPECT_EQ(m.read32(0x25E7FE60), uint32_t(-1) << 16);
  EXPECT_EQ(m.read32(0x25E7FE64), 0xA5A5A5A5u);

  sentinel(0x25E7FE00, 0x70);
  m.write8(OptionsWork::kScrolledPage, 12);
  f_06033614(0, 0);
  EXPECT_TRUE(changed_cells(0x25E7FE00, 0x70, 4).empty());
}

TEST_F(OptionsScreen, FirstPageDrawingColours) {
  m.write8(OptionsWork::kRow, 0);
  m.write8(kFirstPageOptions, 2);
  m.write8(kFirstPageOptions + 3, 1);
  f_06033ecc();
  // Row 0: label, values 0-3 (2 chosen on the current row); row 1 label; row 2 label; row 3
  // label and values 0-1 (1 chosen on another row).
  const std::vector<uint32_t> expected = {0x400001, 0x300001, 0x300001, 0x700001, 0x300001, 0x200001,
                                          0x200001, 0x200001, 0x300001, 0x400001};
  for (uint32_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.read32(kFirstCells + 4 * i), expected[i]) << i;
  m.write8(OptionsWork::kRow, 6);
  f_06033ecc();
  EXPECT_EQ(m.read32(kFirstCells + 4 * 14), 0x700001u);  // row 6's label
  EXPECT_EQ(m.read32(kFirstCells), 0x200001u);
  EXPECT_EQ(m.read32(kFirstCells + 4 * 3), 0x400001u);
}

TEST_F(OptionsScreen, SecondPageHidesTheLockedRowAndLiftsTheRowsBelow) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open);
    SetUp();
    m.write8(kProgressFlags, open ? 0x02 : 0);
    m.write8(OptionsWork::kRow, 3);
    m.write8(kSecondPageOptions + 3, 1);  // row 3's value equals row - 2: marked
    m.write8(kSecondPageOptions + 4, 0);
    m.write8(kSecondPageOptions + 10, 3);
    sentinel(kSecondCells + 0x1000, 0x3000);
    f_06033f4c();
    const uint32_t lift = open ? 0 : 512;
    EXPECT_EQ(m.read32(label_cells(3)), 0x400001u);                       // current row's label
    EXPECT_EQ(m.read32(label_cells(3) + 8), 0x700000u + 1682 + 2 * 'B');  // its string, value 1
    EXPECT_EQ(m.read32(label_cells(3) + 8 + 256), 0x700000u + 1682 + 2 * 'B' + 74);
    EXPECT_EQ(m.read32(label_cells(4) + 8), 0x200000u + 1682 + 2 * 'A');  // 0 is not 4 - 2
    EXPECT_EQ(m.read32(label_cells(5)), open ? 0x200001u : 0xA5A5A5A5u);
    EXPECT_EQ(m.read32(label_cells(6) - lift), 0x200001u);
    EXPECT_EQ(m.read32(label_cells(10)), 0x400001u);  // the tenth entry lit for rows 2-5
    EXPECT_EQ(m.read32(label_cells(10) + 8), 0x200000u + 1682 + 2 * 'D');
  }
}

TEST_F(OptionsScreen, FontWriterTwoCellRows) {
  const std::string text = "A1 b";
  for (uint32_t i = 0; i <= text.size(); ++i) m.write8(0x06052000 + i, i < text.size() ? text[i] : 0);
  sentinel(0x25E30000, 0x200);
  f_0603436c(0x06052000, 0x25E30000, 0x100000);
  const std::vector<uint32_t> top = {0x100000 + 1682 + 130, 0x100000 + 1682 + 98 + 14, 0, 0x100000 + 1682 + 196};
  for (uint32_t i = 0; i < top.size(); ++i) {
    EXPECT_EQ(m.read32(0x25E30000 + 4 * i), top[i]) << i;
    EXPECT_EQ(m.read32(0x25E30100 + 4 * i), top[i] == 0 ? 0 : top[i] + 74) << i;
  }
  EXPECT_EQ(changed_cells(0x25E30000, 0x200, 4).size(), 8u);
}

}  // namespace
}  // namespace kelvarn::game
