// The race set-up from the options and the records, the split rebuild and the list look-up.
#include <gtest/gtest.h>

#include <vector>

#include "game/port/page_0602c000.h"
#include "game/save_image.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

// Runs f_0602c6c0 over hand-written machine memory and reads back the ghost, compare-list, time
// and option values it leaves; f_0602c9c0, which turns split differences into running times, is
// also called directly. The fixture fills the pointer slots, record list, split halfwords and
// option bytes first, then a test sets the mode at 0x060AA860, which must be in place before the
// call. The values tell where a result came from: 0x10000 to 0x10005 are record list entries,
// 0x9000 to 0x9011 a stored run's splits.
constexpr uint32_t kCourseSlots = 0x06041020;
constexpr uint32_t kList = 0x06041400, kSplits = 0x06042000;  // the list the car's slot names
constexpr uint32_t kViewList = 0x06041600;

// Takes the place of the handler at 0x0602EAAC. Its time is in no record list here, so a
// 0x00013333 among the results shows that the view supplied it.
uint32_t merge_stub(uint32_t, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(0x060A8CF0, 0x00013333);  // the view's first time
  m.write32(0x060A8CF0 + 48, 0x06041024);  // the pointer slot of the list that holds it
  return 0;
}

class RaceSetup : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    m.add_handler(0x0602EAAC, &merge_stub, "stub");
    // Course 1, car 1, transmission 1, no saved setup: slot + 64 + 16 + 4.
    m.write16(0x060AA87E, 1);
    m.write8(0x060AA80A, 1);
    m.write8(0x060AA809, 1);
    // The offset grows by 64 per course, 16 per car, 8 per saved-setup value and 4 per
    // transmission, so this slot is 0x06041020 + 84 = 0x06041074. The matching split pointer lies
    // 272 bytes further on.
    const uint32_t slot = kCourseSlots + 64 + 16 + 4;
    m.write32(slot, kList);
    m.write32(slot + 272, kSplits);
    m.write32(0x06041024 + 272, 0x06042800);
    // Entries are 8 bytes apart with the time first; the low digit is the entry's index, so
    // 0x10005 in a result means entry 5.
    for (uint32_t i = 0; i < 6; ++i) m.write32(kList + 8 * i, 0x00010000 + i);
    m.write32(kSplits + 4, 0x10001000);  // differences 0x1000, 0x1000, ...
    for (uint32_t i = 0; i < 24; ++i) m.write16(kSplits + 4 + 2 * i, 0x1000);
    // These start at halfword 20 and so replace the last four of the 24 above. The first 18, which
    // the time attack sums, keep 0x1000.
    for (uint32_t i = 0; i < 8; ++i) m.write16(kSplits + 44 + 2 * i, 0x0500);  // lap record splits
    // Both tables hold a base plus the index, so a result names the entry read: 0x41 is entry 1
    // here, and 0x23 is entry 3 of the table below.
    for (uint32_t i = 0; i < 16; ++i) m.write8(0x0602C7AC + i, 0x40 + i);
    for (uint32_t i = 0; i < 8; ++i) m.write8(0x0602C7A4 + i, 0x20 + i);
    m.write8(0x06042A38, 1);
    m.write8(0x06042A3F, 0x21);
    m.write8(0x06042A41, 6);
    m.write8(0x06042A43, 3);  // course 1's music choice
  }
  // Fills a course's run block with values that differ from the records: setup bytes from 7 and 18
  // split times from 0x9000, already running totals rather than differences.
  void stored_run(uint32_t course) {
    const uint32_t b = kRunBlocks + course * kRunBlockBytes;
    m.write32(b, 0x1234);
    m.write8(b + 0x14, 2);
    m.write8(b + 0x15, 1);
    m.write8(b + 0x16, 1);
    for (uint32_t i = 0; i < 5; ++i) m.write8(b + 0x18 + i, 7 + i);
    for (uint32_t i = 0; i < 18; ++i) m.write32(b + 0x20 + 4 * i, 0x9000 + i);
  }
  std::vector<uint32_t> words(uint32_t at, uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < n; ++i) out.push_back(m.read32(at + 4 * i));
    return out;
  }
};

// A shown run supplies the ghost and the compare list. A hidden run still supplies the setup but
// leaves the compare list to the record, while race kind 2 points the recording at 0x002CF800
// instead of the course's run block.
TEST_F(RaceSetup, TimeAttackCases) {
  struct Case {
    const char* name;
    bool run;
    uint8_t hide_ghost, race_kind, records_replay;
    uint8_t ghost, compare;
    uint32_t recording;
    bool compare_from_run;
  };
  const uint32_t block = kRunBlocks + kRunBlockBytes + kRunRecording;
  const std::vector<Case> cases = {
      {"no run", false, 0, 0, 0, 0, 1, block, false},
      {"run shown", true, 0, 0, 0, 4, 1, block, true},
      {"run hidden", true, 1, 0, 0, 0, 1, block, false},
      {"replay", true, 0, 2, 0, 0, 0, 0x002CF800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    m.write16(0x060AA860, 4);
    if (c.run) stored_run(1);
    m.write8(0x06042A3C, c.hide_ghost);
    m.write8(0x060AA810, c.race_kind);
    // Filled with junk so that an expected 0 proves a write. The word below is entry 18 of the
    // compare list, just past its last time.
    m.write8(0x060AA815, 0xEE);
    m.write32(0x060AA580, 0xEEEEEEEE);
    f_0602c6c0();
    EXPECT_EQ(m.read8(0x060AA815), c.ghost);
    EXPECT_EQ(m.read8(0x060AA80E), c.compare);
    EXPECT_EQ(m.read32(0x060AAA60), c.recording);
    EXPECT_EQ(m.read32(0x060AAA5C), 0x002CF800u);
    EXPECT_EQ(words(0x060B0524, 4), (std::vector<uint32_t>{0x10000, 0x10001, 0x10002, 0x10005}));
    EXPECT_EQ(words(0x060AA184, 3), std::vector<uint32_t>(3, 0x00013333));
    EXPECT_EQ(m.read32(0x060B0570), 0x00013333u);
    // Without a shown run the list is summed from differences: the first is 0x1000 and the
    // eighteenth 18 * 0x1000 = 0x12000.
    EXPECT_EQ(m.read32(0x060AA538), c.compare_from_run ? 0x9000u : 0x1000u);
    EXPECT_EQ(m.read32(0x060AA538 + 4 * 17), c.compare_from_run ? 0x9011u : 0x12000u);
    EXPECT_EQ(m.read32(0x060AA580), 0u);  // the compare list ends with a 0 word either way
    EXPECT_EQ(m.read8(0x060AA813), c.run ? 2u : 0u);
    EXPECT_EQ(m.read8(0x060AA81C), c.run ? 7u : 1u);  // the run's setup, else the option's
    EXPECT_EQ(m.read8(0x060AA80F), 0x41u);
    EXPECT_EQ(m.read8(0x060AA814), 0x42u);
    EXPECT_EQ(m.read8(0x0604000C), 0xC0u);
    EXPECT_EQ(m.read8(0x060AA828), 0x23u);
  }
}

// Only the value 1 counts as a saved setup: with 0 or 2 both bytes change from 9 to 2. The saved
// value also moves the list slot by 8 bytes, so the pointers are written again for each pass.
TEST_F(RaceSetup, FirstSetupValueOnlyWithoutASavedSetup) {
  for (uint8_t saved : {0, 1, 2}) {
    m.write16(0x060AA860, 6);
    m.write8(0x060AA811, saved);
    m.write8(0x060AA80A, 2);
    m.write8(0x060AA817, 9);
    m.write8(0x060AA81C, 9);
    m.write32(kCourseSlots + 64 + 32 + 8 * saved + 4, kList);
    m.write32(kCourseSlots + 64 + 32 + 8 * saved + 4 + 272, kSplits);
    f_0602c6c0();
    EXPECT_EQ(m.read8(0x060AA817), saved == 1 ? 9u : 2u) << int(saved);
    EXPECT_EQ(m.read8(0x060AA81C), saved == 1 ? 9u : 2u) << int(saved);
    // The lap race: best lap, lap-split compare list from the lap record.
    EXPECT_EQ(m.read32(0x060B0530), 0x10005u);
    EXPECT_EQ(m.read8(0x060AA80E), 2u);
    EXPECT_EQ(words(0x060AA658, 7), (std::vector<uint32_t>{0x500, 0xA00, 0xF00, 0x1400, 0x1900, 0x1E00, 0}));
  }
}

// Mode 0 picks its list by the long-list option and resets the course to 0; mode 2 picks by course
// and keeps it. The split count follows the same choice.
TEST_F(RaceSetup, ChampionshipAndCourseRaceTakeTheirListsAndSplitCounts) {
  struct Case {
    int16_t mode;
    uint16_t course;
    uint8_t long_list;
    uint32_t count;
  };
  for (const Case& c : std::vector<Case>{{0, 1, 0, 16}, {0, 1, 1, 48}, {2, 0, 0, 15}, {2, 3, 1, 12}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.course << " " << int(c.long_list));
    m.write16(0x060AA860, uint16_t(c.mode));
    m.write16(0x060AA87E, c.course);
    m.write8(0x06042A3A, c.long_list);
    m.write8(0x06042A3B, 0);
    m.write8(0x06042A39, 5);
    const uint32_t slot = c.mode == 0 ? 0x06040FFC + 4 * (2u * c.long_list + 1) : 0x06041010 + 4 * c.course;
    m.write32(slot, kList);
    m.write32(slot + 272, kSplits);
    for (uint32_t i = 0; i < 50; ++i) m.write16(kSplits + 4 + 2 * i, 0x100);
    // The filler catches a wrong count: entry count - 1 must hold the full sum, such as 48 * 0x100
    // = 0x3000, and the next entry must be the closing 0.
    for (uint32_t i = 0; i < 50; ++i) m.write32(0x060AA538 + 4 * i, 0xEE);
    f_0602c6c0();
    EXPECT_EQ(m.read16(0x060AA87E), c.mode == 0 ? 0u : c.course);
    EXPECT_EQ(m.read8(0x060AA80C), 2u * c.long_list + 1);
    EXPECT_EQ(m.read8(0x060AA808), 5u);
    EXPECT_EQ(m.read8(0x060AA80E), 1u);
    EXPECT_EQ(m.read8(0x060AA828), c.mode == 0 ? 0u : m.read8(0x0602C7A4 + m.read8(0x06042A42 + c.course)));
    EXPECT_EQ(words(0x060B0524, 3), (std::vector<uint32_t>{0x10000, 0x10001, 0x10002}));
    EXPECT_EQ(m.read32(0x060AA538 + 4 * (c.count - 1)), 0x100u * c.count);
    EXPECT_EQ(m.read32(0x060AA538 + 4 * c.count), 0u);
  }
}

// The values set before the call must survive it. Mode 8 sums six differences from the start of
// the split block, giving 0x6000, where the lap race of mode 6 gets 0x1E00 from the lap record at
// + 44.
TEST_F(RaceSetup, RecordsReplayAppliesNoOptionAndRebuildsOnlyTheCompareList) {
  for (int16_t mode : {4, 8}) {
    m.write16(0x060AA860, uint16_t(mode));
    m.write8(0x060A8C17, 1);
    m.write8(0x060AA817, 9);
    m.write32(0x060AAA5C, 0);
    f_0602c6c0();
    EXPECT_EQ(m.read8(0x060AA817), 9u);
    EXPECT_EQ(m.read32(0x060AAA5C), 0u);
    EXPECT_EQ(m.read8(0x0604000C), 0u);
    if (mode == 4) EXPECT_EQ(m.read32(0x060AA538 + 4 * 17), 0x12000u);
    else EXPECT_EQ(m.read32(0x060AA658 + 4 * 5), 0x6000u);
  }
  // Without the records replay, a mode outside the four sets only the options.
  m.write8(0x060A8C17, 0);
  // The mode is still 8 from the loop's last pass, so this entry must stay untouched.
  m.write32(0x060AA658, 0xEE);
  f_0602c6c0();
  EXPECT_EQ(m.read8(0x0604000C), 0xC0u);
  EXPECT_EQ(m.read32(0x060AA658), 0xEEu);
}

TEST_F(RaceSetup, SplitRebuildAcrossTenMinutesAddsTheCarryOnce) {
  // Ten steps of 0xFFFF end just below 0xA0000; the eleventh crosses it and takes the 0x60000 once.
  for (uint32_t i = 0; i < 10; ++i) m.write16(0x06050000 + 2 * i, 0xFFFF);
  m.write16(0x06050000 + 20, 0x0010);
  m.write16(0x06050000 + 22, 0x0010);
  m.write32(0x06050100 + 4 * 12, 0xEE);
  f_0602c9c0(0x06050000, 0x06050100, 12);
  const std::vector<uint32_t> out = words(0x06050100, 13);
  EXPECT_EQ(out[9], 0x9FFF6u);
  // 0x9FFF6 + 0x10 = 0xA0006 reaches ten in the minutes digit, and adding 0x60000 moves it to the
  // tens digit: 0x100006. The next step adds just its 0x10.
  EXPECT_EQ(out[10], 0xA0006u + 0x60000u);
  EXPECT_EQ(out[11], 0x100016u);
  EXPECT_EQ(out[12], 0u);
}

}  // namespace
}  // namespace kelvarn::game
