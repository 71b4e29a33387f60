// Drawing of the records tables: the records menu's rows and tables, the best-times screen's rows
// and the 16-row table of the entry page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "game/port/page_0602e000.h"
#include "game/port/page_06030000.h"
#include "game/port/page_06031000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kChoices = 0x06040048, kMatchedRow = 0x060A8C39, kGameMode = 0x060AA860;
constexpr uint32_t kList = 0x06050000, kView = 0x060A8CF0;
// Rows are 256 bytes apart, each drawn as two lines of 16-bit cells 128 bytes apart; the place
// digit sits 2 bytes into the row.
constexpr uint32_t kFirstRow = 0x25E38782;
// Info word: saved setup (bit 30), car 2, transmission (bit 24), letters 1, 2, 3.
constexpr uint32_t kInfo = 0x40000000 | 0x20000000 | 0x01000000 | 0x00010203;

// Builds the inputs the drawing routines read from machine memory, the choice bytes and lists of
// 8-byte entries; the tests then read back the cells written to video memory. Times are packed
// decimal: 0x00012345 is 1:23.45.
class RecordsTables : public PortTest {
 protected:
  void choose(std::initializer_list<uint32_t> k) {
    uint32_t r = 0;
    for (uint32_t v : k) m.write8(kChoices + r++, v);
  }
  // Writes a time word and then an info word per entry, with the same info for the whole call. A
  // test that needs one entry to differ overwrites its second word afterwards, at 8 * index + 4.
  void entries(uint32_t at, std::initializer_list<uint32_t> times, uint32_t info = kInfo) {
    for (uint32_t t : times) {
      m.write32(at, t);
      m.write32(at + 4, info);
      at += 8;
    }
  }
  // The 16-bit place digit of the records menu's writer, sign positive or negative.
  static uint32_t digit(uint32_t n, bool plain = false) { return (2 * n + 0x6038 + (plain ? 0xC000 : 0)) & 0xFFFF; }
};

TEST_F(RecordsTables, MenuRowsShareThePlaceOfEqualTimesAndDrawTheirMarks) {
  choose({4, 5});
  entries(kList, {0x00012345, 0x00012345, 0x00012346, 0x00012347});
  EXPECT_EQ(f_0602ec3c(kList, 3), kList + 24);
  EXPECT_EQ(m.read8(kMatchedRow), 255u);
  // A tie uses up a place: two entries are faster than row 2, so it shows 3, not 2.
  for (auto [row, place] : {std::pair{0u, 1u}, {1u, 1u}, {2u, 3u}})
    EXPECT_EQ(m.read16(kFirstRow + 256 * row + 2), digit(place)) << row;
  EXPECT_EQ(m.read16(kFirstRow + 256 * 3 + 2), 0u);  // only three rows
  const uint32_t b = kFirstRow;
  EXPECT_EQ(m.read16(b + 14), digit(1));  // minutes 1, no tens digit
  EXPECT_EQ(m.read16(b + 6), 2u + 0x604E);
  EXPECT_EQ(m.read16(b + 10), 6u + 0x604E);
  EXPECT_EQ(m.read16(b + 38), 12u + 8326);  // setup and transmission: r = 8 + 4
  EXPECT_EQ(m.read16(b + 40), 12u + 8328);
  EXPECT_EQ(m.read16(b + 38 + 128), 12u + 8474);
  EXPECT_EQ(m.read16(b + 30), 12612u);  // car 2
  EXPECT_EQ(m.read16(b + 34), 12616u);
  EXPECT_EQ(m.read16(b + 30 + 128), 12618u);
}

TEST_F(RecordsTables, ChampionshipRowsMoveRightAndTwoDigitPlacesStartWithOne) {
  choose({4, 4, 5});
  entries(kList, {0x00012345}, 0x00010203);  // car 0, no setup or transmission bit
  EXPECT_EQ(f_0602ec90(kList, kFirstRow, 12, 0, 1), kList + 8);
  // The marks start 4 bytes further right than in the plain menu row: offset 38 there becomes 2 +
  // 2 + 38 = 42 here.
  const uint32_t b = kFirstRow + 2, marks = b + 2;
  EXPECT_EQ(m.read16(b), digit(1));
  EXPECT_EQ(m.read16(b + 2), digit(2));
  EXPECT_EQ(m.read16(b + 16), digit(1));  // three laps, under ten minutes: 2 bytes on
  EXPECT_EQ(m.read16(marks + 38), 8326u);
  EXPECT_EQ(m.read16(marks + 30), 12600u);
}

TEST_F(RecordsTables, TimeAttackRowsHighlightOnlyTheFirstStoredRun) {
  choose({5, 5, 4, 5});                       // course K[3] - 4 = 1
  const uint32_t block = 0x002C0000 + 0x3D00;
  // The stored run has the time of both rows 1 and 2, so the time alone can't pick the row; the
  // info word has to agree as well.
  m.write32(block + 4, 0x00012346);
  m.write8(block + 0x14, 2);
  m.write8(block + 0x15, 1);
  m.write8(block + 0x16, 1);
  entries(kList, {0x00012345, 0x00012346, 0x00012346});
  m.write32(kList + 20, kInfo & ~0x01000000u);  // row 2: same time, other transmission
  f_0602ec3c(kList, 3);
  EXPECT_EQ(m.read8(kMatchedRow), 2u);
  EXPECT_EQ(m.read16(kFirstRow + 2), digit(1, true));
  EXPECT_EQ(m.read16(kFirstRow + 256 + 2), digit(2));
  EXPECT_EQ(m.read16(kFirstRow + 512 + 2), digit(2, true));
}

TEST_F(RecordsTables, LapTablesDrawFiveRowsAndTheBestLapInWideCells) {
  choose({4, 5});
  entries(kView, {0x00012345, 0x00012346, 0x00012347, 0x00012348, 0x00012349, 0x00004567});
  f_0602eb34(5, 0);
  EXPECT_EQ(m.read32(0x25E32F6C), 0x00200202u);
  EXPECT_EQ(m.read32(0x25E33464 + 60), 0x006002AC + 30u);
  EXPECT_EQ(m.read16(kFirstRow + 4 * 256 + 2), digit(5));
  EXPECT_EQ(m.read16(kFirstRow + 5 * 256 + 2), 0u);
  // These cells are 32 bits wide, so each offset is twice that of the 16-bit menu row: minutes at
  // 28 instead of 14, car at 60 instead of 30, second line at 256 instead of 128.
  const uint32_t b = 0x25E33154;
  EXPECT_EQ(m.read16(b + 2), 0u);  // no place
  EXPECT_EQ(m.read16(b + 4), 0u);
  EXPECT_EQ(m.read32(b + 28), 0x00200238u);             // minutes 0
  EXPECT_EQ(m.read32(b + 12), 2u + 0x0020024E);         // first letter
  EXPECT_EQ(m.read32(b + 76), 12u + 0x00200286);
  EXPECT_EQ(m.read32(b + 80), 12u + 0x00200288);
  EXPECT_EQ(m.read32(b + 80 + 256), 12u + 0x0020031C);
  EXPECT_EQ(m.read32(b + 60), 0x00300344u);
}

TEST_F(RecordsTables, KindsPickTheirListAndRowCount) {
  choose({4, 5});
  // Nine entries for an eight-row table, so the empty ninth row shows that the row count stops the
  // drawing, not the end of the data.
  entries(kList, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  m.write32(0x06041010 + 4, kList);
  f_0602eb34(1, 4);
  EXPECT_EQ(m.read16(kFirstRow + 7 * 256 + 2), digit(8));
  EXPECT_EQ(m.read16(kFirstRow + 8 * 256 + 2), 0u);
  // Kind 6 is dispatched through the seventh word of this table in machine memory, so the address
  // planted here must come back in the fatal message.
  m.write32(0x0602EC78 + 4 * 6, 0x0602ABCD);
  EXPECT_THAT(fatal_text([] { f_0602eb34(6, 0); }), ::testing::HasSubstr("reached unported function f_0602abcd"));
}

TEST_F(RecordsTables, BestTimesRowsDrawEightRowsOutsideTheChampionship) {
  m.write16(kGameMode, 4);
  entries(kView, {0x00012345, 0x00012345, 0x00012346, 1, 2, 3, 4, 5, 6});
  m.write32(kView + 12, 0x00010203);  // row 1: car 0, no transmission
  f_060310d4();
  EXPECT_EQ(m.read16(0x060AA876), 0xFF80u);
  EXPECT_EQ(m.read16(0x060AA87A), 0xFF80u);
  const uint32_t b = 0x25E3C48E;
  EXPECT_EQ(m.read16(b), 12u * 1 + 0x220E);
  EXPECT_EQ(m.read16(b + 256), 12u * 1 + 0x220E);
  EXPECT_EQ(m.read16(b + 512), 12u * 3 + 0x220E);
  EXPECT_EQ(m.read16(b + 26), 2u + 490);  // minutes 1
  EXPECT_EQ(m.read16(b + 10), 4u + 270);
  EXPECT_EQ(m.read16(b + 56), 14u);
  EXPECT_EQ(m.read16(b + 56 + 128), 20u);
  EXPECT_EQ(m.read16(b + 256 + 56), 2u);
  EXPECT_EQ(m.read16(b + 44 + 10), 4146u + 10);
  EXPECT_EQ(m.read16(b + 44 + 128), 4146u + 12);
  EXPECT_EQ(m.read16(b + 256 + 44), 4122u);
  EXPECT_EQ(m.read16(b + 8 * 256), 0u);  // eight rows only
}

TEST_F(RecordsTables, BestTimesRowShiftsTheTimeForTheLongChampionship) {
  m.write16(kGameMode, 0);
  m.write8(0x060AA80C, 3);
  entries(kList, {0x00012345, 0x00102345});
  EXPECT_EQ(f_06031144(kList, 0x25E3C48E, uint32_t(-1)), kList + 8);
  EXPECT_EQ(m.read16(0x25E3C48E), 0u);  // no place
  // Under ten minutes the minute digit sits one cell further right, at 28, because 26 is kept for
  // a tens digit.
  EXPECT_EQ(m.read16(0x25E3C48E + 28), 2u + 490);
  f_06031144(kList + 8, 0x25E3C58E, 2);
  EXPECT_EQ(m.read16(0x25E3C58E + 26), 2u + 490);  // ten minutes or more: the tens digit first
}

TEST_F(RecordsTables, EntryPageTableSplitsItsSixteenRowsAcrossTheGap) {
  m.write16(kGameMode, 2);
  m.write8(0x06042A3A, 1);
  for (uint32_t i = 0; i < 16; ++i) entries(0x06041320 + 8 * i, {0x00012345 + i});
  EXPECT_EQ(f_0603125a(), 9u);
  EXPECT_EQ(m.read32(0x25E2C238), 0x00300A44u);
  EXPECT_EQ(m.read32(0x25E2E718), 0x00300B84u);
  // Rows are 512 bytes apart, but the step from the eighth to the ninth is 4608, so the second
  // half starts 8192 bytes after the first.
  const uint32_t b = 0x25E2C91C, ninth = b + 7 * 512 + 4608;
  EXPECT_EQ(m.read32(b), 12u * 1 + 0x00200AB8);
  EXPECT_EQ(m.read32(ninth), 12u * 9 + 0x00200AB8);
  EXPECT_EQ(m.read32(b + 52), 2u + 0x00300A14);
  EXPECT_EQ(m.read32(b + 20), 4u + 0x00400938);
  EXPECT_EQ(m.read32(b + 112), 0x00300900u);
  EXPECT_EQ(m.read32(b + 368), 0x00300906u);
  EXPECT_EQ(m.read32(b + 88), 0x00300924u);
}

TEST_F(RecordsTables, NameReplacementKeepsTheTopByteAndStopsAtANegativeKey) {
  constexpr uint32_t kPairs = 0x06030CE0;
  m.write32(kPairs, 0x00010203);
  m.write32(kPairs + 4, 0x00040506);
  m.write32(kPairs + 8, 0x80000000);
  m.write32(kPairs + 16, 0x00070809);  // past the end: never looked at
  m.write32(kPairs + 20, 0x00010101);
  EXPECT_EQ(f_06030cb8(0x31010203), 0x31040506u);
  EXPECT_EQ(f_06030cb8(0x31070809), 0x31070809u);
}

TEST_F(RecordsTables, CountdownDrawsBothDigitsOfItsBcdByte) {
  // The base is read through a pointer and the offset brings it to 0x060E6670; each digit then has
  // 18 bytes, nine words for 3 by 3 cells.
  constexpr uint32_t kBase = 0x038A7D00, kDigits = kBase + 0x0283E970;
  m.write32(0x060A8CC8, kBase);
  for (uint32_t i = 0; i < 9; ++i) {
    m.write16(kDigits + 18 * 4 + 2 * i, 0x40 + i);
    m.write16(kDigits + 18 * 7 + 2 * i, 0x70 + i);
  }
  f_0603106c(0x47);
  // 0x1000 is added to each stored word. Word i lands on line i / 3, column i % 3, so word 6 is at
  // 2 * 128 = 256.
  EXPECT_EQ(m.read16(0x25E390CA), 0x1040u);
  EXPECT_EQ(m.read16(0x25E390CA + 4), 0x1042u);
  EXPECT_EQ(m.read16(0x25E390CA + 256), 0x1046u);
  EXPECT_EQ(m.read16(0x25E390D0), 0x1070u);
  EXPECT_EQ(m.read16(0x25E390D0 + 256 + 4), 0x1078u);
}

}  // namespace
}  // namespace kelvarn::game
