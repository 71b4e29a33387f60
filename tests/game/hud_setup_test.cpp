// The race HUD's set-up by HUD kind: the cells of the name tables each kind writes, exactly, with
// the display enable, the course's block list and its writers, the pad playback's omissions and
// the fatal errors of an unknown kind, writer or an empty block list.
#include <algorithm>
#include <set>
#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06011000.h"
#include "port_test_support.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kTables = 0x25E28000, kTablesEnd = 0x25E40000;  // every HUD name table
constexpr uint32_t kBlockList = 0x00251000;
constexpr uint16_t kUntouched = 0xA5A5;

// A block of cells: 16-bit cells with rows 128 bytes apart, or 32-bit cells 256 bytes apart.
struct Rect {
  uint32_t at, w, h, cell;
};
Rect w1(uint32_t at, uint32_t w, uint32_t h = 1) { return {at, w, h, 2}; }
Rect w2(uint32_t at, uint32_t w, uint32_t h) { return {at, w, h, 4}; }
// A small time with minutes below 10: its seven cells after the minutes' tens.
Rect small_time(uint32_t at) { return w1(at + 2, 7); }

class HudSetupTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    m.write16(0x06011540, 0xFFFF);  // an empty load list
    for (uint32_t n = 0; n <= 999; ++n) m.write16(kBcdTable + 2 * n, uint16_t((n / 100) << 8 | (n / 10 % 10) << 4 | n % 10));
    // Source bytes everywhere in the low work RAM areas the HUD reads.
    for (uint32_t a = 0x00200000; a < 0x00200800; ++a) m.write8(a, uint8_t(a & 0x3F));
    m.write16(kLapCount, 3);
    for (uint32_t i = 0; i < 5; ++i) write_longs(kLapRows + 8 * i, {0x25E3A28A + 256 * i, 0x25E3A30A + 256 * i});
    // The course's block list: one 2 x 2 block of source bytes through selector 4.
    m.write16(kCourseOffset4, 8);
    m.write32(0x002981FC + 8, kBlockList);
    m.write32(kBlockList, 1);
    write_longs(kBlockList + 4, {0x00200010, 0x25E2D000, 0x00020002, 0x00100000, 4});
    write_longs(0x060115AC, {0x060056B4, 0x060056BC, 0x060056C4, 0x06005704});
    for (uint32_t car : {kPlayerCar1, kSecondCar})
      for (uint32_t t = 0x24; t <= 0x30; t += 4) m.write32(car + CarRecord::kRaceTimes + t, 0x00012345);
    sentinel(kTables, kTablesEnd - kTables);
  }

  void set_kind(uint16_t mode, uint16_t kind) {
    m.write16(kGameMode, mode);
    m.write16(0x06011534 + mode, kind);
  }

  // The cells the rectangles cover, as addresses.
  static std::vector<uint32_t> cells_of(const std::vector<Rect>& rects) {
    std::set<uint32_t> out;
    for (const Rect& r : rects)
      for (uint32_t y = 0; y < r.h; ++y)
        for (uint32_t x = 0; x < r.w; ++x) out.insert(r.at + (r.cell == 2 ? 128 : 256) * y + r.cell * x);
    return {out.begin(), out.end()};
  }
  // Every 16-bit cell of the HUD tables written; a 32-bit cell counts by its first address.
  std::vector<uint32_t> written(const std::vector<Rect>& wide) {
    std::set<uint32_t> wide_halves;
    for (uint32_t a : cells_of(wide)) wide_halves.insert(a + 2);
    std::vector<uint32_t> out;
    for (uint32_t a : changed_cells(kTables, kTablesEnd - kTables, 2))
      if (!wide_halves.count(a)) out.push_back(a);
    // A 32-bit cell whose high half is untouched still counts as written.
    for (uint32_t a : wide_halves)
      if (m.read16(a) != kUntouched && m.read16(a - 2) == kUntouched) out.push_back(a - 2);
    std::sort(out.begin(), out.end());
    return out;
  }
  void expect_exactly(const std::vector<Rect>& rects) {
    std::vector<Rect> wide;
    for (const Rect& r : rects)
      if (r.cell == 4) wide.push_back(r);
    EXPECT_EQ(written(wide), cells_of(rects));
  }

  // The pieces the one-player kinds 42 and 138 share, with lap count 3 and the unit bit clear.
  static std::vector<Rect> one_player(bool mode_zero) {
    return {
        w1(0x25E3C4A4, 12, 4),                                                       // unit label
        w1(0x25E3A14C, 1), w1(0x25E3A1CC, 1), w1(0x25E3A24C, 1),                     // lap label
        w1(0x25E3A1CE, mode_zero ? 2 : 1, 2),                                        // lap total
        w1(0x25E3A3C2, 8), w1(0x25E3A442, 8), w1(0x25E3A4C2, 8),                     // places
        w1(0x25E3A108, 7, 2), w1(0x25E3A284, 9, 2), w1(0x25E3A384, 9, 2), w1(0x25E3A484, 9, 2),  // laps
        w1(0x25E3A208, 6), w1(0x25E3A088, 7), w1(0x25E3A2C4, 7, 2), w1(0x25E3A0C4, 6),  // labels
        w1(0x25E3A984, 9, 8), w1(0x25E3AC9E, 4, 2),                                  // panel
        w2(0x25E28C18, 31, 4), w2(0x25E2A234, 18, 3), w2(0x25E30C0C, 37, 4), w2(0x25E2CC14, 34, 4),
    };
  }
};

TEST_F(HudSetupTest, EachKindDrawsExactlyItsPiecesAndSetsTheDisplayEnable) {
  // The lap-count HUD's per-lap blocks, its lap-count frame and its banner.
  m.write32(0x00298594 + 12, 0x00252000);
  for (uint32_t i = 0; i < 3; ++i) write_longs(0x00252000 + 8 * i, {0x00200100, 0x25E2B000 + 0x200 * i});
  m.write32(0x00298558 + 12, 0x25E2F100);
  m.write16(0x060AA884, 8);
  m.write32(0x0029853C + 8, 0x00200200);
  m.write32(0x00298540 + 8, 0x00100000);
  const std::vector<Rect> two_word_pieces = {
      w2(0x25E28384, 8, 2), w2(0x25E2C384, 8, 2),                                        // frames
      w2(0x25E28198, 3, 2), w2(0x25E2C198, 3, 2), w2(0x25E28188, 3, 2), w2(0x25E2C188, 3, 2),  // indicators
  };
  const std::vector<Rect> lap_frame = {w1(0x25E3A108, 7, 2), w1(0x25E3A284, 9, 2), w1(0x25E3A384, 9, 2),
                                       w1(0x25E3A484, 9, 2)};
  const std::vector<Rect> panel = {w1(0x25E3A984, 9, 8), w1(0x25E3AC9E, 4, 2)};
  auto join = [](std::vector<std::vector<Rect>> parts) {
    std::vector<Rect> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const struct {
    uint16_t mode, kind, enable;
    std::vector<Rect> rects;
  } cases[] = {
      {0, 42, 28, join({one_player(true), {w2(0x25E2D000, 2, 2)}})},
      {2, 138, 28, join({one_player(false),
                         {w2(0x25E2A534, 7, 5), w2(0x25E2E534, 7, 5), w2(0x25E2B000, 15, 2), w2(0x25E2B200, 15, 2),
                          w2(0x25E2B400, 15, 2), w2(0x25E2F100, 16, 2), w2(0x25E2E210, 36, 3)}})},
      {4, 302, 29, join({{w1(0x25E3C4A4, 12, 4), small_time(0x25E3A2C2), small_time(0x25E3A442), small_time(0x25E3A5C2),
                          w1(0x25E3A208, 6), w1(0x25E3A088, 7), w1(0x25E3A342, 7, 2), w2(0x25E28984, 10, 2),
                          w2(0x25E2C984, 10, 2), w2(0x25E2CC14, 34, 4)},
                         lap_frame, two_word_pieces, panel})},
      {6, 354, 29, join({{w1(0x25E3C4A4, 12, 4), small_time(0x25E3A2C2), w1(0x25E3A088, 6), w2(0x25E28410, 7, 1)},
                         lap_frame, two_word_pieces, panel})},
      {10, 398, 29, {w1(0x25E3D124, 12, 4), w1(0x25E3E824, 12, 4), w1(0x25E3F124, 12, 4), w1(0x25E3F824, 12, 4),
                     w1(0x25E3A3CE, 1, 3), w1(0x25E3A450, 1, 2), w1(0x25E3AACE, 1, 3), w1(0x25E3AB50, 1, 2),
                     w1(0x25E3A34A, 3), w1(0x25E3AA4A, 3), w1(0x25E3A088, 6), w1(0x25E3A788, 6),
                     w1(0x25E3A108, 7, 2), w1(0x25E3A808, 7, 2), w1(0x25E3A546, 6, 2), w1(0x25E3AC46, 6, 2),
                     small_time(0x25E3A644), small_time(0x25E3AD44), w1(0x25E3A284, 9, 8), w1(0x25E3A59E, 4, 2),
                     w1(0x25E3A984, 9, 8), w1(0x25E3AC9E, 4, 2), w2(0x25E2A630, 20, 3), w2(0x25E31430, 20, 3),
                     w2(0x25E2B42C, 22, 3), w2(0x25E3062C, 22, 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    sentinel(kTables, kTablesEnd - kTables);
    m.write16(kHudBlink, kUntouched);
    set_kind(c.mode, c.kind);
    f_0601151c();
    expect_exactly(c.rects);
    EXPECT_EQ(m.read16(kKex2PlaneEnable), c.enable);
    EXPECT_EQ(m.read16(kPlaneEnableShadow), c.enable);
    EXPECT_EQ(m.read16(kHudBlink), c.kind == 398 ? 0 : 256);
  }
  // Kind 398 points the cars' lap messages and second lines at their halves.
  EXPECT_EQ(m.read32(kPlayerCar1 + kSecondLineCells), 0x25E3A106u);
  EXPECT_EQ(m.read32(kSecondCar + kSecondLineCells), 0x25E3A806u);
  EXPECT_EQ(m.read32(kPlayerCar1 + kLapMessageCells), 0x25E3C0A0u);
  EXPECT_EQ(m.read32(kSecondCar + kLapMessageCells), 0x25E3C7A0u);
}

TEST_F(HudSetupTest, CellValuesFollowTheirSourcesAndTheCarsIndicators) {
  m.write8(kSpeedUnit, 1);
  m.write8(kPlayerCar1 + CarRecord::kCarModel, 2);
  m.write8(kPlayerCar1 + CarRecord::kTransmission, 1);
  m.write8(kPlayerCar1 + CarRecord::kSetupKind, 0);
  set_kind(4, 302);
  f_0601151c();
  // The second unit: 20 x 3 consecutive cells from 0x4002 at the label's own address.
  EXPECT_EQ(m.read16(0x25E3C498), 0x4002u);
  EXPECT_EQ(m.read16(0x25E3C498 + 128 + 2 * 19), 0x4002u + 2 * 39);
  EXPECT_EQ(m.read16(0x25E3C4A4 + 3 * 128), kUntouched);
  // Model 2 takes the third model indicator, transmission 1 the second set.
  EXPECT_EQ(m.read32(0x25E28188), 0x0070052Eu + 24);
  EXPECT_EQ(m.read32(0x25E2C198 + 256 + 8), 0x002004FEu + 12 + 10);
  // Class 0: the 10 x 2 label of consecutive cells.
  EXPECT_EQ(m.read32(0x25E28984 + 256 + 36), 0x00300478u + 38);
  // The one-player HUD's course block list through its writer (source bytes + base).
  set_kind(0, 42);
  f_0601151c();
  EXPECT_EQ(m.read32(0x25E2D000), 0x00100010u);
  EXPECT_EQ(m.read32(0x25E2D000 + 256 + 4), 0x00100013u);
}

TEST_F(HudSetupTest, TheRecordClassLabelFollowsTheCourseRecordsTopByte) {
  for (uint32_t i = 0; i < 20; ++i) m.write8(0x0029877C + i, uint8_t(i + 1));
  for (uint32_t i = 0; i < 16; ++i) m.write8(0x00298790 + i, uint8_t(0x40 + i));
  const struct {
    uint8_t top;
    uint32_t width, first, last;
  } cases[] = {
      {0x00, 10, 0x00300478, 0x00300478 + 38},
      {0x40, 10, 0x0030046A + 2, 0x0030046A + 40},
      {0x80, 8, 0x0030046A + 0x80, 0x0030046A + 2 * 0x4F},
  };
  for (const auto& c : cases) {
    sentinel(0x25E2C900, 0x300);
    m.write8(kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kCourseBest, c.top);
    f_060118fc(0x25E2C984);
    EXPECT_EQ(m.read32(0x25E2C984), c.first) << int(c.top);
    EXPECT_EQ(m.read32(0x25E2C984 + 256 + 4 * (c.width - 1)), c.last) << int(c.top);
    EXPECT_EQ(changed_cells(0x25E2C900, 0x300, 4).size(), 2 * c.width);
  }
}

TEST_F(HudSetupTest, APadPlaybackLeavesOutTheUnitLabelAndCourseBlocksAndShowsTheRecordedTimes) {
  m.write8(kRaceKind, 2);
  m.write16(kCourseOffset4, 4);
  m.write32(0x002981FC + 4, kBlockList);
  m.write32(0x060AFE14, 0x00013456);
  write_longs(0x060AFE18 + 20, {0x00002100, 0x00002200, 0x00002300});
  set_kind(0, 42);
  f_0601151c();
  EXPECT_TRUE(changed_cells(0x25E3C498, 4 * 128, 2).empty());
  EXPECT_TRUE(changed_cells(0x25E28C18, 4 * 256, 4).empty());
  EXPECT_TRUE(changed_cells(0x25E2A234, 3 * 256, 4).empty());
  EXPECT_FALSE(changed_cells(0x25E30C0C, 4 * 256, 4).empty());
  // The course's total at the top in tall digits: a blank, 1, then 34"56.
  EXPECT_EQ(m.read16(kTopUpper), 0u);
  EXPECT_EQ(m.read16(kTopUpper + 2), kTallDigits + 4 * 1);
  EXPECT_EQ(m.read16(kTopUpper + 6), kTallDigits + 4 * 3);
  EXPECT_EQ(m.read16(kTopUpper + 14), kTallDigits + 4 * 6);
  // Lap i's recorded time at its row pair: lap 2's seconds 23.
  EXPECT_EQ(m.read16(0x25E3A28A + 512 + 6), kTallDigits + 4 * 2);
  EXPECT_EQ(m.read16(0x25E3A30A + 512 + 8), kTallDigits + 4 * 3 + 2);
  // In the last-race mode the total and laps come from player 1's last race.
  write_longs(0x060B058C, {0x00020000, 0x00004400});
  set_kind(4, 302);
  f_0601151c();
  EXPECT_EQ(m.read16(kTopUpper + 2), kTallDigits + 4 * 2);
  EXPECT_EQ(m.read16(0x25E3A28A + 6), kTallDigits + 4 * 4);
}

TEST_F(HudSetupTest, TheTwoPlayerLapCountLayoutShowsTheChosenLaps) {
  m.write8(0x060AA80E, 1);
  m.write8(0x060AA827, 12);
  set_kind(10, 398);
  f_0601151c();
  for (uint32_t half : {0u, 0x700u}) {
    EXPECT_EQ(m.read16(0x25E3A444 + half), 0u);
    EXPECT_EQ(m.read16(0x25E3A446 + half), kTallDigits + 4 * 1);
    EXPECT_EQ(m.read16(0x25E3A4C8 + half), kTallDigits + 4 * 2 + 2);
    EXPECT_EQ(m.read16(0x25E3A3C6 + half + 12), 0x333Cu + 12);
    EXPECT_EQ(m.read16(0x25E3A34A + half), kUntouched);  // the lap layout's labels stay out
  }
  EXPECT_EQ(m.read16(0x25E3A790 + 4), 0x3308u + 4);
}

TEST_F(HudSetupTest, LapCountersAppearOnlyInARaceWithLaps) {
  const struct {
    int16_t laps;
    uint16_t total;
  } cases[] = {{0, kUntouched}, {5, 0x2090 + 0x55}, {3, 0x2090 + 0x33}};
  m.write8(0x06011C94, 0x55);
  m.write8(0x06011C90, 0x33);
  for (const auto& c : cases) {
    sentinel(0x25E3A000, 0x800);
    m.write16(kLapCount, uint16_t(c.laps));
    f_06011c54(0x25E3A3CE, 0x25E3A450);
    EXPECT_EQ(m.read16(0x25E3A450), c.total) << c.laps;
    EXPECT_EQ(m.read16(0x25E3A3CE + 256), c.laps ? 0x207Eu : kUntouched) << c.laps;
  }
}

TEST_F(HudSetupTest, TheLapRowsRedrawAfterTheFirstOnly) {
  for (int16_t laps : {0, 1, 3}) {
    sentinel(0x25E3A000, 0x800);
    m.write16(kLapCount, uint16_t(laps));
    f_06011d4c();
    std::vector<Rect> rows;
    for (int16_t i = 0; i + 1 < laps; ++i) rows.push_back(w1(0x25E3A388 + 256 * uint32_t(i), 7, 2));
    EXPECT_EQ(changed_cells(0x25E3A000, 0x800, 2), cells_of(rows)) << laps;
  }
}

TEST_F(HudSetupTest, ThePictureArchiveIsLoadedBeforeItsMapBlockIsDrawn) {
  f_06011ea4();
  ASSERT_EQ(calls_to(0x0600F354).size(), 1u);
  EXPECT_EQ(calls_to(0x0600F354)[0][0], 0x06011EC0u);
  EXPECT_EQ(changed_cells(kTables, kTablesEnd - kTables, 4), cells_of({w2(0x25E30C0C, 37, 4)}));
  EXPECT_EQ(m.read32(0x25E30C0C + 4), 0x00600822u + 2 * 0x3D);
}

TEST_F(HudSetupTest, UnknownKindsWritersAndAnEmptyBlockListStop) {
  set_kind(2, 44);
  EXPECT_EQ(fatal_text([] { f_0601151c(); }), "reached unported function f_0601155e (field 0)");
  set_kind(0, 42);
  m.write32(kBlockList + 4 + 16, 16);
  m.write32(0x060115AC + 16, 0x060056D4);
  EXPECT_EQ(fatal_text([] { f_0601151c(); }), "reached unported function f_060056d4 (field 0)");
  m.write32(kBlockList, 0);
  EXPECT_EQ(fatal_text([] { f_0601151c(); }),
            "0x0601151c: HudBlockList count 0 (the SH-2 loop would run 2^32 times)");
}

}  // namespace
}  // namespace kelvarn::game
