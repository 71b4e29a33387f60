// The screens after a race: the picture screen's fades and hold, the one-player result with its
// choice, its rolling lap rows and highlighted best times, and the records menu's category grid.
#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "game/menu_work.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0602b000.h"
#include "game/port/page_06032000.h"
#include "game/port/page_06035000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint16_t kLeft = 0x4000, kRight = 0x8000, kA = 0x0400;
constexpr uint32_t kOffsetB = 0x25F8011A, kOffsetA = 0x25F80114;
constexpr uint32_t kRaceTime = 0x060B058C, kBestLap = 0x060B0530;
constexpr uint32_t kCarRaceState = 0x060B00F5, kCarLapIndex = 0x060B00C8;
constexpr uint32_t kNoChoice = 0x060A8CA4, kNewBestLap = 0x060A8C63, kMirror = 0x060AA82E;
constexpr uint32_t kList = 0x06050000;
constexpr uint32_t kRace = 0x06015408, kOnePlayerMenu = 0x060262A4;
constexpr uint32_t kRow = 0x060F8000;  // a row object

class ResultScreens : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    stub(0x06026162, keeping_stub<0x06026162>);  // the menu backgrounds
    stub(0x060266FC, keeping_stub<0x060266FC>);  // the car model
    stub(0x0600F756, keeping_stub<0x0600F756>);  // CD audio
    for (uint32_t list : {0x06032AB8u, 0x06032508u}) write_longs(list, {0, 0, 0});  // empty lists
    // Every best-time list slot points at one list; its entries 0x100 apart.
    for (uint32_t slot = 0x06040FE0; slot < 0x06041220; slot += 4) m.write32(slot, kList);
    for (uint32_t i = 0; i < 6; ++i) write_longs(kList + 8 * i, {0x00010000 + 0x100 * i, 0});
    f_06005310();  // the pads as an earlier screen left them
  }

  // Runs the picture screen with port 1's script and notes each frame's write of offset B (the
  // register is reset to a sentinel each field): -1 for a field with no write.
  std::vector<int> picture_screen_writes(std::vector<std::pair<uint16_t, uint16_t>> script) {
    std::vector<int> writes;
    pad_script(std::move(script));
    const auto feed = m.per_field_hook;
    m.per_field_hook = [&, feed](orv::Machine& mm) {
      const uint32_t v = mm.read16(kOffsetB);
      writes.push_back(v == 0xAAAA ? -1 : int(v));
      mm.write16(kOffsetB, 0xAAAA);
      feed(mm);
    };
    EXPECT_TRUE(run_screen(2000, f_06032378));
    return writes;
  }

  // The one-player screen with port 1 pressing each word for one field once the choice waits;
  // the choice cells as they were in the last field of the choice (the fade out clears them).
  std::array<uint16_t, 3> run_one_player(const std::vector<uint16_t>& presses) {
    std::array<uint16_t, 3> cells{};
    m.per_field_hook = [this, presses, next = size_t(0), release = false, &cells](orv::Machine& mm) mutable {
      if (mm.read8(0x060A8CA0) == 1) cells = {mm.read16(0x25E3CC2A), mm.read16(0x25E3CC3C), mm.read16(0x25E3CC46)};
      uint16_t pad = 0;
      if (release) release = false;
      else if (next < presses.size() && mm.read8(0x060A8CA0) == 1) {
        pad = presses[next++];
        release = true;
      }
      mm.pads = {pad, 0};
      f_06005a18();
    };
    EXPECT_TRUE(run_screen(600, f_06032514));
    return cells;
  }
};

// The writes from the screen's own 255 on (the display set-up before it clears the registers).
std::vector<int> without_gaps(const std::vector<int>& writes) {
  std::vector<int> out;
  for (int w : writes)
    if (w >= 0 && (w == 255 || !out.empty())) out.push_back(w);
  return out;
}

TEST_F(ResultScreens, PictureScreenLeftAloneFadesInHolds360FramesAndFadesOut) {
  const std::vector<int> writes = picture_screen_writes({{0, 0}});
  std::vector<int> expected = {255};  // the set-up
  for (int v = 235; v > 0; v -= 20) expected.push_back(v);
  expected.push_back(0);
  for (int v = 5; v <= 250; v += 5) expected.push_back(v);
  expected.push_back(0);
  EXPECT_EQ(without_gaps(writes), expected);
  // The hold: the longest run of fields without a write.
  size_t longest = 0, run = 0;
  for (int w : writes) longest = std::max(longest, run = w < 0 ? run + 1 : 0);
  EXPECT_EQ(longest, 360u);
  EXPECT_EQ(m.read32(kModePointer), 0x0601F978u);
  EXPECT_EQ(m.read16(kCourseNumber), 0);
  EXPECT_EQ(m.read8(kMusicOn), 1);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
  EXPECT_EQ(calls_to(0x0600F756), (std::vector<std::array<uint32_t, 4>>{{9, 0, 0, 0}}));
}

TEST_F(ResultScreens, PictureScreenConfirmCutsTheHoldAndTheFade) {
  std::vector<std::pair<uint16_t, uint16_t>> script(40, {0, 0});
  script.push_back({kA, 0});  // in the hold
  for (int i = 0; i < 4; ++i) script.push_back({0, 0});
  script.push_back({kA, 0});  // in the fade out
  script.push_back({0, 0});
  const std::vector<int> writes = without_gaps(picture_screen_writes(script));
  // After the fade in (to its 0): 5, 10, ... until the second press ends the screen with 0.
  const auto faded_in = std::find(writes.begin(), writes.end(), 0);
  ASSERT_NE(faded_in, writes.end());
  const std::vector<int> tail(faded_in + 1, writes.end());
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), 0);
  EXPECT_LE(tail.size(), 7u);
  EXPECT_EQ(tail.front(), 5);
}

TEST_F(ResultScreens, OnePlayerResultCountsOnlyInTimeAndOffersTheChoiceThen) {
  struct Case {
    std::string name;
    uint32_t race_time;
    uint8_t race_state;
    uint8_t records_replay;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"tenMinutesCounts", 0x00100000, 8, 0, true},
      {"aHundredthMoreDoesNot", 0x00100001, 8, 0, false},
      {"timeRanOut", 0x00012345, 10, 0, false},
      {"recordsReplay", 0x00012345, 8, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write32(kRaceTime, c.race_time);
    m.write8(kCarRaceState, c.race_state);
    m.write8(0x060A8C17, c.records_replay);
    m.write8(kRaceKind, 0);
    const auto cells = run_one_player({kRight, kA});
    EXPECT_EQ(m.read8(kNoChoice), c.counts ? 0 : 1);
    EXPECT_EQ(cells[0], c.counts ? 8410 : 0);  // the choice cells (the set-up clears video RAM)
    EXPECT_EQ(cells[1], c.counts ? 28922 : 0);
    EXPECT_EQ(m.read32(kModePointer), c.counts ? kRace : kOnePlayerMenu);
    EXPECT_EQ(m.read8(kRaceKind), c.counts ? 2 : 0);
    const std::vector<uint32_t> expected_sounds = c.counts ? std::vector<uint32_t>{61, 65} : std::vector<uint32_t>{65};
    EXPECT_EQ(sounds(), expected_sounds);
    EXPECT_EQ(m.read16(kOffsetA), 0);  // the fade out ended and put the level back
  }
}

TEST_F(ResultScreens, OnePlayerChoiceToggledTwiceGoesBackToTheMenu) {
  m.write32(kRaceTime, 0x00012345);
  m.write8(kCarRaceState, 8);
  const auto cells = run_one_player({kLeft, kRight, kA});
  EXPECT_EQ(m.read32(kModePointer), kOnePlayerMenu);
  EXPECT_EQ(m.read8(kRaceKind), 0);
  EXPECT_EQ(m.read8(0x060A8CA1), 0);
  EXPECT_EQ(cells[1], 8442);
  EXPECT_EQ(cells[2], 28874);
  EXPECT_EQ(m.read16(0x060A88EA), 1);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
}

TEST_F(ResultScreens, ReplayFinishesTheCarSoItsRowsShow) {
  m.write32(kRaceTime, 0x00012345);
  m.write8(kCarRaceState, 10);
  m.write8(kRaceKind, 2);
  run_one_player({kA});
  EXPECT_EQ(m.read8(kCarRaceState), 8);
  EXPECT_EQ(m.read8(kNoChoice), 0);
}

TEST_F(ResultScreens, UnknownOnePlayerStateEndsTheRun) {
  m.per_field_hook = [](orv::Machine& mm) { mm.write8(0x060A8CA0, 3); };
  m.field_limit = m.field + 100;
  EXPECT_EQ(fatal_text([] { f_06032514(); }), "0x06032514: state out of range");
}

class LapRows : public ResultScreens {
 protected:
  // Sets up the row with its index, then runs frames, the screen's frame counter going up by
  // one before each; the shown time after each frame.
  std::vector<uint32_t> roll(uint32_t index, int frames) {
    m.write16(kRow + ResultRow::kIndex, index);
    f_06032bb8(0, kRow);
    std::vector<uint32_t> shown;
    for (int f = 0; f < frames; ++f) {
      m.write8(kResultFrame, m.read8(kResultFrame) + 1);
      f_06032c24(0, kRow);
      shown.push_back(m.read32(kRow + ResultRow::kShown));
    }
    return shown;
  }
  // The top cells of a row's seven glyphs as digit numbers (0-11) of a writer's base.
  std::vector<uint32_t> glyphs(uint32_t cells, uint32_t base, int n = 7) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back((m.read16(cells + 2 * i) - base) / 2);
    return out;
  }
};

TEST_F(LapRows, DigitsCountUpFromTheLowestAfterTheDelay) {
  m.write8(kCarRaceState, 8);
  m.write32(kRaceTime + 4, 0x80012345);  // lap 1, with a flag byte
  const std::vector<uint32_t> shown = roll(1, 120);
  // The delay: nothing moves for 19 frames.
  for (int f = 0; f < 19; ++f) EXPECT_EQ(shown[f], 0u) << f;
  std::vector<uint32_t> changes;
  std::vector<int> at;
  for (size_t f = 1; f < shown.size(); ++f)
    if (shown[f] != shown[f - 1]) {
      changes.push_back(shown[f]);
      at.push_back(int(f));
    }
  const std::vector<uint32_t> expected = {1,     2,     3,     4,      5,      0x15,   0x25,   0x35,
                                          0x45,  0x145, 0x245, 0x345,  0x1345, 0x2345, 0x12345};
  EXPECT_EQ(changes, expected);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 2);  // every second frame at most
  EXPECT_EQ(m.read32(kRow + ResultRow::kMask), kFullMask);
  // "1:23.45" two rows below the race time's row.
  EXPECT_EQ(glyphs(0x25E38594 + 2 * 256, 0x3004), (std::vector<uint32_t>{1, 10, 2, 3, 11, 4, 5}));
  EXPECT_EQ(m.read32(kRow + ObjectSlot::kHandler), 0x06032C24u);
}

TEST_F(LapRows, ReplayShowsEveryRowAtOnceAndUndrivenLapsAreBlank) {
  struct Case {
    std::string name;
    uint8_t race_kind, race_state;
    int16_t laps;
    uint32_t index;
    uint32_t shown, mask;
  };
  const std::vector<Case> cases = {
      {"replay", 2, 8, 3, 2, 0x00033333, kFullMask},
      {"finishedRolls", 0, 8, 0, 2, 0, 15},
      {"lapNotDriven", 0, 6, 1, 2, kBlankTime, kFullMask},
      {"lapDriven", 0, 6, 2, 2, 0, 15},
      {"raceTimeUnfinished", 0, 10, 3, 0, kBlankTime, kFullMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kRaceKind, c.race_kind);
    m.write8(kCarRaceState, c.race_state);
    m.write16(kCarLapIndex, uint16_t(c.laps));
    for (uint32_t r = 0; r < 4; ++r) m.write32(kRaceTime + 4 * r, 0x00011111 * (r + 1));
    roll(c.index, 1);
    EXPECT_EQ(m.read32(kRow + ResultRow::kShown), c.shown);
    EXPECT_EQ(m.read32(kRow + ResultRow::kMask), c.mask);
  }
}

TEST_F(LapRows, BestLapAndNewRecordsAreHighlightedOutsideMirrorRaces) {
  struct Case {
    std::string name;
    uint8_t new_best_lap, mirror;
    bool lap_marked;
  };
  const std::vector<Case> cases = {
      {"newBestLapEntered", 0, 0, true},
      {"noNewBestLap", 1, 0, false},
      {"mirrorRace", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write8(kNewBestLap, c.new_best_lap);
    m.write8(kMirror, c.mirror);
    m.write32(kList + 40, 0x00004567);
    m.write32(kRaceTime, 0x00010100);  // equal to entry 1
    f_06032b10();
    const uint32_t base = c.lap_marked ? 0x4004 : 0x3004;
    EXPECT_EQ(glyphs(0x25E3C7B4, base, 1), (std::vector<uint32_t>{0}));
    EXPECT_EQ(m.read8(0x060A8CA3), c.mirror ? 0 : 1);
    EXPECT_EQ(m.read16(0x25E3C9B4), c.mirror ? 0x3006 : 0x4006);  // entry 1: "1:01.00"
    EXPECT_EQ(m.read16(0x25E3C5B4), 0x3006);                      // entry 0: "1:00.00"
  }
  // A lap row is marked when its lap is the race's best lap, unless the course is mirrored.
  for (uint8_t mirror : {0, 1}) {
    SetUp();
    m.write8(kMirror, mirror);
    m.write8(kRaceKind, 2);
    m.write8(kCarRaceState, 8);
    m.write32(kRaceTime + 8, 0x00004567);
    m.write32(kBestLap, 0x00004567);
    roll(2, 1);
    EXPECT_EQ(glyphs(0x25E38594 + 3 * 256, mirror ? 0x3004 : 0x4004, 1), (std::vector<uint32_t>{0}));
  }
}

TEST_F(LapRows, CompleteRaceTimeRowBlinksThePlaceOfTheNewBestTime) {
  m.write8(kRaceKind, 2);
  m.write8(kCarRaceState, 8);
  // A table of 8-byte entries, the new one third and equal to the one before it: place 1.
  write_longs(0x06052000, {0x100, 0, 0x200, 0, 0x200, 0, 0x300, 0});
  m.write32(0x060A8C74, 0x06052000 + 24);
  m.write8(0x060A8C62, 2);
  roll(0, 20);  // the delay over in the 20th frame, which falls in the hidden half
  EXPECT_EQ(m.read16(0x25E3858A), 0);
  m.write8(kResultFrame, 0x05);
  f_06032c24(0, kRow);
  EXPECT_EQ(m.read16(0x25E3858A), 8278 + 8);
  EXPECT_EQ(m.read16(0x25E3860A), 8318 + 8);
  m.write8(kResultFrame, 0x1F);  // hidden from the 17th frame on
  f_06032c24(0, kRow);
  EXPECT_EQ(m.read16(0x25E3858A), 0);
  EXPECT_EQ(m.read8(kResultFrame), 0x1F);
  m.write8(kResultFrame, 0x20);  // and the blink starts over
  f_06032c24(0, kRow);
  EXPECT_EQ(m.read8(kResultFrame), 0);
}

TEST_F(ResultScreens, RecordsGridSkipsLockedEntriesAndPicksPalettes) {
  // Group 0 (16-bit cells): two plain entries, the second the chosen one of category 1.
  // Group 1: kind 3, four entries; with 0x0604004C = 7 those with 3 and 1 left are skipped.
  // Group 2: kind 1 with mask 4, skipped without that progress bit.
  // Group 3: kind 2 with mask 4: only its last entry is skipped without the bit.
  uint32_t at = 0x06032F08;
  write_longs(at, {4});
  at += 4;
  auto group = [&](uint8_t count, uint8_t category, uint8_t kind, uint8_t mask, uint16_t first_offset) {
    m.write8(at, count);
    m.write8(at + 1, category);
    m.write8(at + 2, kind);
    m.write8(at + 3, mask);
    at += 4;
    for (uint16_t i = 0; i < count; ++i, at += 4) write_words(at, {uint16_t(100 + 10 * i), uint16_t(first_offset + 0x200 * i)});
  };
  group(2, 0x11, 0, 0, 0x0000);
  group(4, 2, 3, 0, 0x1000);
  group(1, 3, 1, 4, 0x2000);
  group(2, 4, 2, 4, 0x2200);
  m.write8(0x0604004C, 7);
  m.write8(0x06040041, 5);  // category 1's row holds position 1
  m.write8(0x06040039, 2);  // with a value of 0, 2, 8 or 9
  m.write8(0x06040042, 4);  // category 2's row holds position 0
  m.write8(0x0604003A, 3);
  m.write8(kProgressFlags, 0);
  sentinel(0x25E31000, 0x1800);
  f_06032d84();
  EXPECT_EQ(m.read16(0x25E3C000), 100 + 0x5000);
  EXPECT_EQ(m.read16(0x25E3C200), 110 + 0x4000);
  EXPECT_EQ(m.read16(0x25E3C202), 112 + 0x4000);  // 12 cells a row
  EXPECT_EQ(m.read16(0x25E3C280), 110 + 24 + 0x4000);  // and two rows
  EXPECT_EQ(m.read32(0x25E31000), 100u + 0x700000);  // position 0 of category 2: chosen
  EXPECT_EQ(m.read32(0x25E31200), 0xA5A5A5A5u);     // 3 left: skipped
  EXPECT_EQ(m.read32(0x25E31400), 120u + 0x500000);
  EXPECT_EQ(m.read32(0x25E31600), 0xA5A5A5A5u);  // 1 left: skipped
  EXPECT_EQ(m.read32(0x25E32000), 0xA5A5A5A5u);  // locked
  EXPECT_EQ(m.read32(0x25E32200), 100u + 0x500000);
  EXPECT_EQ(m.read32(0x25E32400), 0xA5A5A5A5u);  // the last entry locked
  m.write8(kProgressFlags, 4);
  m.write8(0x0604004C, 6);
  f_06032d84();
  EXPECT_EQ(m.read32(0x25E31200), 110u + 0x500000);
  EXPECT_EQ(m.read32(0x25E32000), 100u + 0x500000);
  EXPECT_EQ(m.read32(0x25E32400), 110u + 0x500000);
}

TEST_F(ResultScreens, RecordsGridListByTheFirstRowsChoice) {
  for (const auto& [k0, k1, list] : {std::tuple{4, 4, 0x06032EA0u}, {4, 1, 0x06032ED8u}, {3, 4, 0x06032F08u}}) {
    SetUp();
    for (uint32_t l : {0x06032EA0u, 0x06032ED8u, 0x06032F08u}) write_longs(l, {1, 0x01000000, 0x00000000});
    write_words(list + 8, {77, 0});
    m.write8(0x06040048, k0);
    m.write8(0x06040049, k1);
    f_06032d84();
    EXPECT_EQ(m.read16(0x25E3C000), 77 + 0x5000) << std::hex << list;
  }
}


class TwoPlayerResult : public ResultScreens {
 protected:
  void SetUp() override {
    ResultScreens::SetUp();
    stub(0x0602B6C2, keeping_stub<0x0602B6C2>);  // the backgrounds, tested on their own
    stub(0x0602674C, keeping_stub<0x0602674C>);  // both car models
    write_longs(0x060358A8, {0, 0, 0});
    m.write16(kGameMode, 6);  // the screen ends after its first frame
    m.write16(0x060AA006, 2);
    for (uint32_t lap = 0; lap < 3; ++lap) {
      m.write32(0x060B0510 + 4 * lap, 0x00001111 * (lap + 1));
      m.write32(0x060B0B10 + 4 * lap, 0x00002222 * (lap + 1));
    }
    m.write32(0x060B050C, 0x00012345);
    m.write32(0x060B0B0C, 0x00023456);
  }
  // The top cells of a row's first glyphs as digit numbers of the plain writer.
  std::vector<uint32_t> glyphs(uint32_t cells, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back((m.read16(cells + 2 * i) - 0x3004) / 2);
    return out;
  }
};

TEST_F(TwoPlayerResult, WinnersTimeByPlace) {
  for (const auto& [place, first_glyphs] : {std::pair{1, std::vector<uint32_t>{1, 10, 2, 3}},
                                            {2, std::vector<uint32_t>{2, 10, 3, 4}}}) {
    SCOPED_TRACE(place);
    SetUp();
    m.write8(0x060B00B6, place);
    ASSERT_TRUE(run_screen(100, f_0603539c));
    EXPECT_EQ(glyphs(0x25E3CCC0, 4), first_glyphs);
    EXPECT_EQ(m.read8(kRaceKind), 0);
    EXPECT_EQ(m.read32(kModePointer), 0x0602B7E4u);
  }
}

TEST_F(TwoPlayerResult, LapRowsShowTheWinnerAndTheLapsDriven) {
  struct Case {
    std::string name;
    int16_t laps;
    uint8_t place;
    int16_t driven1, driven2;
    std::vector<bool> shown;  // rows 0 .. 2 x laps - 1
  };
  const std::vector<Case> cases = {
      {"player1Won", 2, 1, 2, 1, {true, true, true, false}},
      {"player2Won", 2, 2, 0, 2, {false, false, true, true}},
      {"threeLaps", 3, 1, 3, 2, {true, true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write16(0x060AA006, uint16_t(c.laps));
    m.write8(0x060B00B6, c.place);
    m.write16(0x060B00C8, uint16_t(c.driven1));
    m.write16(0x060B06C8, uint16_t(c.driven2));
    ASSERT_TRUE(run_screen(100, f_0603539c));
    const uint32_t lower = c.laps == 3 ? 256 : 0;
    EXPECT_EQ(m.read16(0x25E38410 + lower), 8250);  // the table headers
    EXPECT_EQ(m.read16(0x25E3C43A + lower), 8366);
    for (uint32_t r = 0; r < c.shown.size(); ++r) {
      const uint32_t row = 0x060E6000 + 128 * r;
      EXPECT_EQ(m.read32(row + ObjectSlot::kHandler), 0x06035988u) << r;
      EXPECT_EQ(m.read32(row + ResultRow::kShown), c.shown[r] ? 0u : kBlankTime) << r;
      const bool second = r >= uint32_t(c.laps);
      const uint32_t cells = (second ? 0x25E3C53A + 256 * (r - c.laps) : 0x25E38510 + 256 * r) + lower;
      EXPECT_EQ(glyphs(cells, 1), (std::vector<uint32_t>{c.shown[r] ? 0u : 12u})) << r;
    }
    EXPECT_EQ(m.read32(0x060E6000 + 128 * uint32_t(2 * c.laps)), 0u);  // no row more
  }
}

TEST_F(TwoPlayerResult, GapRacesHaveNoLapTables) {
  m.write8(0x060AA827, 7);
  sentinel(0x060E6000, 0x100);
  ASSERT_TRUE(run_screen(100, f_0603539c));
  EXPECT_EQ(m.read32(0x060E6000), 0xA5A5A5A5u);
  EXPECT_EQ(m.read16(0x25E38410), 0);
}

TEST_F(TwoPlayerResult, AnyButtonLeavesAfterTheFadeIn) {
  m.write16(kGameMode, 10);
  m.write8(0x060B00B6, 1);
  m.per_field_hook = [next = 0](orv::Machine& mm) mutable {
    mm.pads = {uint16_t(mm.read8(0x060A8CA0) == 1 && next++ == 0 ? 0x0100 : 0), 0};
    f_06005a18();
  };
  ASSERT_TRUE(run_screen(200, f_0603539c));
  EXPECT_EQ(sounds(), (std::vector<uint32_t>{65}));
  EXPECT_EQ(m.read8(kMusicOn), 1);
  EXPECT_EQ(m.read16(kOffsetA), 0);
  EXPECT_EQ(m.read8(kSceneFlags) & kSceneEnd, 0);
}

TEST_F(TwoPlayerResult, UnknownStatesEndTheRun) {
  m.per_field_hook = [](orv::Machine& mm) { mm.write8(0x060A8CA0, 3); };
  m.write16(kGameMode, 10);
  m.field_limit = m.field + 100;
  EXPECT_EQ(fatal_text([] { f_0603539c(); }), "0x0603539c: state out of range");
  struct Case {
    void (*handler)(uint32_t, uint32_t);
    std::string message;
  };
  for (const Case& c : {Case{f_06035110, "0x06035110: state out of range"},
                        Case{f_060351a8, "0x060351a8: state out of range"},
                        Case{f_06035260, "0x06035260: state out of range"},
                        Case{f_060352dc, "0x060352dc: state out of range"}}) {
    m.write16(kRow + ResultRow::kState, 3);
    EXPECT_EQ(fatal_text([&] { c.handler(0, kRow); }), c.message);
  }
}

TEST_F(TwoPlayerResult, SpritesTakeTheirPlacesAndSlide) {
  write_longs(0x0603522C, {0x1000, 0x2000});
  m.write16(kRow + ResultRow::kIndex, 1);
  m.write16(0x060AA006, 3);
  f_060351a8(0, kRow);
  // Index 1's marker at 0x0008FFC0, drawn 16 lower with three laps.
  EXPECT_EQ(calls_to(0x06018360).back(), (std::array<uint32_t, 4>{0x0008FFD0, 0x2000, 0x10000, 0}));
  EXPECT_EQ(m.read16(kRow + ResultRow::kState), 1);
  m.write16(kRow + ResultRow::kState, 2);
  m.write32(kRow + ResultRow::kTimer, 2);
  f_060351a8(0, kRow);
  f_060351a8(0, kRow);
  EXPECT_EQ(m.read32(kRow + ResultRow::kTarget), 0x0030FFC0u);  // two steps of 20
  EXPECT_EQ(m.read16(kRow + ResultRow::kState), 0);
  // A winner marker: position and step from the table by place and index.
  write_longs(0x06035350, {0x3000, 0x4000});
  write_longs(0x06035358 + 16 * 2 + 8 - 16, {0x00500060, uint32_t(-8)});
  m.write8(0x060B00B6, 2);
  f_060352dc(0, kRow);
  EXPECT_EQ(calls_to(0x06018360).back(), (std::array<uint32_t, 4>{0x00500060, 0x4000, 0x10000, 0}));
  m.write16(kRow + ResultRow::kState, 2);
  m.write32(kRow + ResultRow::kTimer, 5);
  f_060352dc(0, kRow);
  EXPECT_EQ(m.read32(kRow + ResultRow::kTarget), 0x00480060u);
}

TEST_F(TwoPlayerResult, BackgroundLayoutsFromDiscTakeTheirDisplacements) {
  // Five one-entry lists: 32-bit tile map, long copy, 32-bit tile map, 16-bit tile map, long copy.
  constexpr uint32_t kFirst = 0xFDA44000, kLast = 0xFD9D7200;
  cell_block(kRow, 1, 1, 7, 4);
  cell_block(kRow + 0x20, 1, 1, 9, 2);
  write_longs(kRow + 0x40, {0x11223344, 0x55667788});
  uint32_t list = 0x0602B774;
  for (const auto& e : {std::array<uint32_t, 3>{kRow - kFirst, 0x25E30000, 0x100},
                        {kRow + 0x40 - kFirst, 0x060B8000, 2},
                        {kRow - kFirst, 0x25E30100, 0x200},
                        {kRow + 0x20 - kLast, 0x25E38000, 0x30},
                        {kRow + 0x40 - kLast, 0x060B8100, 1}}) {
    placement_list(list, {e});
    list += 16;
  }
  m.write8(kSceneFlags, kSceneDiscFiles);
  f_0602b6c2();
  EXPECT_EQ(m.read32(0x25E30000), 0x107u);
  EXPECT_EQ(m.read32(0x060B8004), 0x55667788u);
  EXPECT_EQ(m.read32(0x25E30100), 0x207u);
  EXPECT_EQ(m.read16(0x25E38000), 0x39);
  EXPECT_EQ(m.read32(0x060B8100), 0x11223344u);
  EXPECT_EQ(m.read32(0x060B8104), 0u);
}

}  // namespace
}  // namespace kelvarn::game
