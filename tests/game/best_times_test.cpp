// Best-time lists: inserting a result, entering a race with its best lap, keeping split records and
// merging lists into views.
#include <gtest/gtest.h>

#include <vector>

#include "game/port/page_0602e000.h"
#include "game/port/page_06030000.h"
#include "game/save_image.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

// Lays best-time lists into machine memory, runs the port's insertion, split-record and merge
// functions on them and reads the results back. An entry is 8 bytes, a time and then an info word,
// and a smaller time is better. list() writes such entries, while times() and words() read them
// back with strides of 8 and 4 bytes. Several functions take addresses of cells that hold list
// addresses, so those pointers have to be written before the call.
constexpr uint32_t kView = 0x060A8CF0;

class BestTimes : public PortTest {
 protected:
  // The info word grows by one per entry, so after a merge it tells which list and which row an
  // entry came from, even where times are equal.
  void list(uint32_t at, std::vector<uint32_t> times, uint32_t info = 0) {
    for (uint32_t i = 0; i < times.size(); ++i) {
      m.write32(at + 8 * i, times[i]);
      m.write32(at + 8 * i + 4, info + i);
    }
  }
  std::vector<uint32_t> times(uint32_t at, uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(m.read32(at + 8 * i));
    return out;
  }
  std::vector<uint32_t> words(uint32_t at, uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(m.read32(at + 4 * i));
    return out;
  }
};

TEST_F(BestTimes, InsertionPlacesAfterEqualTimesAndDropsTheLast) {
  struct Case {
    uint32_t t, result;
    std::vector<uint32_t> view;
  };
  // The high half of the result is the place counted from 0, and the low half is 1 when the time
  // did not enter. 0x300 goes behind both equal times to place 3 and pushes out 0x400; 0x400
  // itself only ties with the last row, so it gets place 4 and the list stays as it was.
  const std::vector<Case> cases = {
      {0x100, 0x00000000, {0x100, 0x200, 0x300, 0x300}},
      {0x200, 0x00010000, {0x200, 0x200, 0x300, 0x300}},
      {0x2FF, 0x00010000, {0x200, 0x2FF, 0x300, 0x300}},
      {0x300, 0x00030000, {0x200, 0x300, 0x300, 0x300}},  // after the equal times
      {0x400, 0x00040001, {0x200, 0x300, 0x300, 0x400}},  // equal to the last: no entry
      {0x401, 0x00040001, {0x200, 0x300, 0x300, 0x400}},
  };
  for (const Case& c : cases) {
    list(0x06050000, {0x200, 0x300, 0x300, 0x400});
    m.write32(0x06050100, c.t);
    m.write8(0x060AA811, 1);
    m.write8(0x060AA80A, 2);
    m.write8(0x060AA809, 1);
    // Cleared so that a refused time can be seen to leave it at 0. An accepted one puts the
    // address of its info word here: for place 3 that is kView + 24 + 4.
    m.write32(0x060A8C70, 0);
    EXPECT_EQ(f_0602e8ea(0x06050100, 0x06050000, 4, 0), c.result) << c.t;
    EXPECT_EQ(times(kView, 4), c.view) << c.t;
    if ((c.result & 0xFFFF) == 0) {
      const uint32_t at = kView + 8 * (c.result >> 16);
      EXPECT_EQ(m.read32(0x060A8C70), at + 4);
      EXPECT_EQ(m.read32(at + 4), 0x611B1B1Bu);
    } else {
      EXPECT_EQ(m.read32(0x060A8C70), 0u);
    }
  }
}

TEST_F(BestTimes, TimeAttackResultTenEntersOnlyTheLap) {
  constexpr uint32_t kList = 0x06041220, kRecord = 0x06041E20;
  // Result 9 enters both the race time and the best lap, result 10 the lap alone.
  for (uint8_t result : {9, 10}) {
    SCOPED_TRACE(int(result));
    m.write16(0x060AA860, 4);
    m.write16(0x060AA87E, 0);
    m.write32(0x06041020, kList);
    m.write32(0x06041020 + 272, kRecord);
    // The first five rows are race times in order and the sixth is the best lap, which is compared
    // on its own. 0x25000 therefore moves the race rows down and drops 0x60000, while 0x4000
    // simply replaces 0x5000.
    list(kList, {0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x5000});
    m.write32(kRecord, 0);
    // The race's record is a total and 18 halfword gaps, 4 + 18 * 2 = 40 bytes, so the lap's
    // record begins at +40.
    m.write32(kRecord + 40, 0);
    m.write8(0x060B00F5, result);
    m.write32(0x060B058C, 0x25000);
    m.write32(0x060B050C, 0x25000);
    m.write32(0x060B0530, 0x4000);
    for (uint32_t i = 0; i < 18; ++i) m.write32(0x060AA400 + 4 * i, 0x1000 * (i + 1));
    for (uint32_t i = 0; i < 6; ++i) m.write32(0x060AA658 + 4 * i, 0x700 * (i + 1));
    f_06030d84();
    EXPECT_EQ(times(kList, 6), result == 9
                                   ? (std::vector<uint32_t>{0x20000, 0x25000, 0x30000, 0x40000, 0x50000, 0x4000})
                                   : (std::vector<uint32_t>{0x20000, 0x30000, 0x40000, 0x50000, 0x60000, 0x4000}));
    // 255 stands for no place in the list.
    EXPECT_EQ(m.read8(0x060A8C62), result == 9 ? 1u : 255u);
    EXPECT_EQ(m.read8(0x060A8C63), 0u);  // the best lap entered
    // 44 is five rows of 8 bytes plus 4, the info word of the lap row.
    EXPECT_EQ(m.read32(0x060A8C7C), kList + 44);
    EXPECT_EQ(m.read32(kRecord), result == 9 ? 0x25000u : 0u);
    // The lap's record carries 1 in its total field, not a time.
    EXPECT_EQ(m.read32(kRecord + 40), 1u);
    EXPECT_EQ(m.read16(kRecord + 44), 0x700u);
    EXPECT_EQ(m.read16(kRecord + 46), 0x700u);
    if (result == 9) {
      EXPECT_EQ(m.read32(0x060A8C74), kList + 12);
    }
  }
}

TEST_F(BestTimes, SplitRecordsAreKeptOnlyWhenStorableAndBetter) {
  struct Case {
    const char* name;
    std::vector<uint32_t> splits;
    uint32_t stored, race, forced;
    bool kept;
  };
  // A record is replaced when nothing is stored or the race total is lower; a forced total is
  // stored even if it is higher, as 0x9000 over 0x1000. Gaps are kept in 16 bits, so one of
  // 0x10000 refuses the whole record, and the first split counts as a gap from 0. The check ends
  // at a zero split, which is why the 0x90000 after it does no harm.
  const std::vector<Case> cases = {
      {"better", {0x1000, 0x2000, 0x3000}, 0x5000, 0x4000, 0, true},
      {"equal total", {0x1000, 0x2000, 0x3000}, 0x4000, 0x4000, 0, false},
      {"nothing stored", {0x1000, 0x2000, 0x3000}, 0, 0x4000, 0, true},
      {"forced total", {0x1000, 0x2000, 0x3000}, 0x1000, 0x4000, 0x9000, true},
      {"first split at a minute", {0x10000, 0x11000, 0x12000}, 0, 0x4000, 0, false},
      {"first split in the six-minute band", {0x60000, 0x61000, 0x62000}, 0, 0x4000, 0, true},
      {"gap of a minute", {0x5000, 0x15000, 0x16000}, 0, 0x4000, 0, false},
      {"stops at a zero", {0x5000, 0, 0x90000}, 0, 0x4000, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 3; ++i) m.write32(0x06050000 + 4 * i, c.splits[i]);
    m.write32(0x06051000, c.stored);
    // Filler over the first two gaps, so that values from an earlier case cannot pass for this
    // one's.
    m.write32(0x06051004, 0xEEEEEEEE);
    m.write32(0x060B050C, c.race);
    f_06030fa0(0x06050000, 0x06051000, 3, c.forced);
    EXPECT_EQ(m.read32(0x06051000), c.kept ? (c.forced ? c.forced : c.race) : c.stored);
    if (!c.kept) continue;
    for (uint32_t i = 0; i < 3; ++i)
      EXPECT_EQ(m.read16(0x06051004 + 2 * i), ((c.splits[i] - (i ? c.splits[i - 1] : 0)) & 0xFFFF)) << i;
  }
  // Splits every 30 seconds up to 9:50, then 10:00: the BCD step across ten minutes is stored.
  std::vector<uint32_t> splits;
  for (uint32_t minute = 0; minute < 10; ++minute)
    for (uint32_t half : {0x3000u, 0x5000u}) splits.push_back((minute / 10 << 20 | minute % 10 << 16) + half);
  splits.push_back(0x100000);
  for (uint32_t i = 0; i < splits.size(); ++i) m.write32(0x06050000 + 4 * i, splits[i]);
  m.write32(0x06051000, 0);
  f_06030fa0(0x06050000, 0x06051000, uint32_t(splits.size()), 0);
  EXPECT_EQ(m.read32(0x06051000), 0x4000u);
  // The words are BCD but subtracted as plain numbers, so going from minute 9 to 10 adds six
  // unused codes: 0x100000 - 0x095000 is 0x6B000. That is why a difference with 6 in its high half
  // is accepted, and 0xB000 is what remains in the halfword.
  EXPECT_EQ(m.read16(0x06051004 + 2 * 20), (0x100000u - 0x095000u) & 0xFFFF);
}

TEST_F(BestTimes, TwoWayMergeTakesTiesFromTheFirstList) {
  std::vector<uint32_t> a, b;
  for (uint32_t i = 0; i < 16; ++i) {
    a.push_back(0x100 * (2 * i + 1));
    // Odd rows tie with the first list and even rows come just after it, so the merged view
    // alternates between the lists throughout. Only the info words can show that a tie took the
    // first list's row.
    b.push_back(0x100 * (2 * i + 1) + (i % 2 ? 0 : 1));
  }
  list(0x06050000, a, 0xA00);
  list(0x06050100, b, 0xB00);
  m.write32(0x06050200, 0x06050000);
  m.write32(0x06050204, 0x06050100);
  f_0602e8ac(0x06050200);
  for (uint32_t j = 0; j < 16; ++j) {
    const uint32_t i = j / 2;
    const bool first = j % 2 == 0;
    EXPECT_EQ(m.read32(kView + 8 * j), first ? a[i] : b[i]) << j;
    EXPECT_EQ(m.read32(kView + 8 * j + 4), (first ? 0xA00 : 0xB00) + i) << j;
  }
}

// Three cars' 6-entry lists of one course and setup (slots 16 bytes apart).
TEST_F(BestTimes, ThreeCarMergeTakesTheThirdCarOnlyOnceUnlocked) {
  list(0x06050000, {0x10, 0x40, 0x70, 0x90, 0xA0, 0x500}, 0xA00);
  list(0x06050100, {0x10, 0x30, 0x80, 0x91, 0xA1, 0x400}, 0xB00);
  list(0x06050200, {0x05, 0x35, 0x75, 0x95, 0xA5, 0x300}, 0xC00);
  // The function is given the first car's pointer slot and finds the other cars' slots at +16 and
  // +32.
  for (uint32_t k = 0; k < 3; ++k) m.write32(0x06041020 + 16 * k, 0x06050000 + 0x100 * k);
  for (uint8_t flags : {0x00, 0x04}) {
    m.write8(kProgressFlags, flags);
    f_0602e968(0x06041020, 0x060A8DB0);
    // The five race rows are merged and the sixth is the lowest of the cars' best laps. Without
    // flag 0x04 the third car's 0x05 and its lap 0x300 stay out, and the lap is 0x400 from the
    // second car.
    const std::vector<uint32_t> expected = flags ? std::vector<uint32_t>{0x05, 0x10, 0x10, 0x30, 0x35, 0x300}
                                                 : std::vector<uint32_t>{0x10, 0x10, 0x30, 0x40, 0x70, 0x400};
    EXPECT_EQ(times(0x060A8DB0, 6), expected) << int(flags);
    const std::vector<uint32_t> slots = flags ? std::vector<uint32_t>{0x06041040, 0x06041020, 0x06041030,
                                                                      0x06041030, 0x06041040, 0x06041040}
                                              : std::vector<uint32_t>{0x06041020, 0x06041030, 0x06041030,
                                                                      0x06041020, 0x06041020, 0x06041030};
    // Beside each row, 48 bytes further on, the view keeps the address of the pointer slot the row
    // came from, which identifies its car.
    for (uint32_t j = 0; j < 6; ++j) EXPECT_EQ(m.read32(0x060A8DB0 + 8 * j + 48), slots[j]) << j;
  }
  // Two of those views merged: ties from the first, slots carried along.
  m.write8(kProgressFlags, 0);
  f_0602e968(0x06041020, 0x060A8DB0);
  list(0x06050400, {0x10, 0x20, 0x20, 0x30, 0x40, 0x350}, 0xD00);
  for (uint32_t j = 0; j < 6; ++j) m.write32(0x06050400 + 8 * j + 48, 0x0604F000 + j);
  // The two sources are passed as cells holding the views' addresses, the destination as the
  // address itself.
  m.write32(0x0602EB2C, 0x060A8DB0);
  m.write32(0x0602EB30, 0x06050400);
  f_0602ea0e(0x0602EB2C, 0x0602EB30, kView);
  EXPECT_EQ(times(kView, 6), (std::vector<uint32_t>{0x10, 0x10, 0x10, 0x20, 0x20, 0x350}));
  EXPECT_EQ(words(kView + 48, 1)[0], 0x06041020u);
  EXPECT_EQ(m.read32(kView + 8 * 2 + 48), 0x0604F000u);
}

TEST_F(BestTimes, CourseViewMergesEveryCarSetupAndTransmission) {
  // Course slot a: car k at a + 16k, saved setup at +8, transmission at +4.
  const uint32_t a = 0x06041060;
  uint32_t n = 0;
  for (uint32_t k = 0; k < 3; ++k)
    for (uint32_t s = 0; s < 4; ++s) {
      const uint32_t at = 0x06050000 + 0x40 * n;
      // Each later list is faster by one in both its first time and its lap, so the best five rows
      // must come from lists 11 down to 7 and the lap from list 11.
      list(at, {0x1000 - n, 0x2000, 0x3000, 0x4000, 0x5000, 0x800 - n}, n << 8);
      m.write32(a + 16 * k + 4 * s, at);
      ++n;
    }
  // The course merge takes its view addresses from these four cells. The views lie 0x60 bytes
  // apart, room for six 8-byte rows and the slot addresses that follow them.
  m.write32(0x0602EB24, 0x060A8CF0);
  m.write32(0x0602EB28, 0x060A8D50);
  m.write32(0x0602EB2C, 0x060A8DB0);
  m.write32(0x0602EB30, 0x060A8E10);
  // Lists 8 to 11 belong to the third car, so the expected view depends on this flag.
  m.write8(kProgressFlags, 0x04);
  f_0602eaac(a);
  EXPECT_EQ(times(kView, 6), (std::vector<uint32_t>{0x1000 - 11, 0x1000 - 10, 0x1000 - 9, 0x1000 - 8, 0x1000 - 7,
                                                    0x800 - 11}));
  EXPECT_EQ(m.read32(kView + 48), a + 32 + 12);  // car 2, saved setup, transmission
}

}  // namespace
}  // namespace kelvarn::game
