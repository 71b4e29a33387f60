// The scenery lists: building them from the course's tables, their bounds, and running the
// listed sections' objects on both CPUs, for one view and for two.
#include <gtest/gtest.h>

#include <vector>

#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/geometry_fixture.h"
#include "game/geometry_records.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kTable = 0x06070000, kLists = 0x06071000, kStarts = 0x0601BFEC;
constexpr uint32_t kHandlerA = 0x06060000, kHandlerB = 0x06060010, kSections = 0x06078000;

struct Call {
  uint32_t handler, matrix, entry;
  bool slave;
  bool operator==(const Call&) const = default;
};
// Global because the handlers are plain functions without a context pointer; SetUp empties it, so
// a test sees its own calls only.
std::vector<Call> calls;
// The address is a template parameter, so each handler is a separate function that can log which
// one ran. The CPU is noted during the call, while the answer still belongs to that call.
template <uint32_t Handler>
uint32_t record_call(uint32_t matrix, uint32_t entry, uint32_t, uint32_t) {
  calls.push_back({Handler, matrix, entry, running_slave()});
  return 0;
}

class SceneryListsTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    calls.clear();
    m.add_handler(kHandlerA, record_call<kHandlerA>, "handler a");
    m.add_handler(kHandlerB, record_call<kHandlerB>, "handler b");
    m.write32(kStarts, kHandlerA);
    m.write32(kStarts + 4, kHandlerB);
  }

  // A table of 128 lists of the given counts; record j of list i has kind (i + j) & 1, the
  // parameters 0x00010002 + i, heading i x 16 and position (i, j, 7).
  void table(const std::vector<uint32_t>& counts) {
    // Lists are packed without gaps: 4 bytes of count, then 24 bytes a record. With counts {2, 3}
    // list 0 starts at 0x06071000 and list 1 at 0x06071034, 52 bytes on. An empty list still takes
    // its 4-byte count, so all 128 table entries point at a readable list.
    uint32_t at = kLists;
    for (uint32_t i = 0; i < 128; ++i) {
      const uint32_t count = i < counts.size() ? counts[i] : 0;
      m.write32(kTable + 4 * i, at);
      m.write32(at, count);
      for (uint32_t j = 0; j < count; ++j) {
        const uint32_t r = at + 4 + 24 * j;
        m.write16(r + 2, (i + j) & 1);
        m.write32(r + 4, 0x00010002 + i);
        m.write32(r + 8, i * 16);
        m.write32(r + 12, i), m.write32(r + 16, j), m.write32(r + 20, 7);
      }
      at += 4 + 24 * count;
    }
  }
  void sections(const std::vector<uint8_t>& numbers) {
    for (uint32_t k = 0; k < numbers.size(); ++k) m.write8(kSections + k, numbers[k]);
  }
};

TEST_F(SceneryListsTest, BuildingListsEveryEntryWithItsHeadAndParity) {
  std::vector<uint32_t> counts(128);
  for (uint32_t i = 0; i < 128; ++i) counts[i] = i % 4;  // 0 to 3 entries
  table(counts);
  EXPECT_EQ(f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area), kTable);
  uint32_t offset = 0, built = 0;
  // A head is a 16-bit byte offset into the area and a 16-bit count. Counts 0, 1, 2, 3 give
  // offsets 0, 0, 64, 192, and list 4 starts at 384; an empty list shares its offset with the next
  // one.
  for (uint32_t i = 0; i < 128; ++i) {
    EXPECT_EQ(m.read16(kSceneryView1.heads + 4 * i), offset) << i;
    EXPECT_EQ(m.read16(kSceneryView1.heads + 4 * i + 2), counts[i]) << i;
    for (uint32_t j = 0; j < counts[i]; ++j, ++built) {
      const uint32_t e = kSceneryView1.area + offset + 64 * j;
      EXPECT_EQ(m.read32(e + SceneryEntry::kHandler), (i + j) % 2 ? kHandlerB : kHandlerA);
      // Parity alternates over the whole build, beginning with 1, and doesn't start again at a new
      // list.
      EXPECT_EQ(m.read16(e + SceneryEntry::kParity), (built + 1) & 1) << i << " " << j;
      // The record's parameter long is split: its high half, 1, becomes the first parameter and
      // its low half, 2 + i, the second.
      EXPECT_EQ(m.read16(e + SceneryEntry::kFirst), 1u);
      EXPECT_EQ(m.read16(e + SceneryEntry::kSecond), 2 + i);
      EXPECT_EQ(m.read32(e + SceneryEntry::kHeading), i * 16);
      EXPECT_EQ(m.read32(e + SceneryEntry::kX), i);
      EXPECT_EQ(m.read32(e + SceneryEntry::kY), j);
      EXPECT_EQ(m.read32(e + SceneryEntry::kZ), 7u);
    }
    offset += 64 * counts[i];
  }
}

TEST_F(SceneryListsTest, EntriesPastTheirAreaAreRefused) {
  struct Case {
    std::vector<uint32_t> counts;
    SceneryView view;
    bool refused;
  };
  // The limit is on the running total, at 64 bytes an entry: view 1 takes 760 entries (0xBE00
  // bytes), view 2 takes 384 (0x6000). The last case spreads 385 over two lists, so neither is too
  // long by itself.
  const Case cases[] = {
      {{700, 60}, kSceneryView1, false},  // up to the helicopter record
      {{700, 61}, kSceneryView1, true},
      {{384}, kSceneryView2, false},  // up to 0x060F0000
      {{380, 0, 5}, kSceneryView2, true},
  };
  for (const Case& c : cases) {
    table(c.counts);
    // List 0's offset would be 0, so a surviving 0xBEEF shows that the refusal came before the
    // first head was written.
    m.write16(c.view.heads, 0xBEEF);
    const std::string text = fatal_text([&] { f_0601bf18(kTable, c.view.heads, c.view.area); });
    EXPECT_EQ(text, c.refused ? "0x0601bf18: scenery entries past their area" : "<no fatal error>") << c.counts[0];
    if (c.refused) EXPECT_EQ(m.read16(c.view.heads), 0xBEEFu);  // nothing written
  }
  table({0, 1});
  // In 32 bits, 0x80000000 entries of 64 bytes multiply out to 0, so a check of the byte size
  // alone would let this count pass.
  m.write32(m.read32(kTable + 4), 0x80000000u);  // list 1's count negative
  EXPECT_EQ(fatal_text([&] { f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area); }),
            "0x0601bf18: scenery entries past their area");
}

TEST_F(SceneryListsTest, TheTwoViewSetUpBuildsBothViewsAndLeavesTheHelicopterOff) {
  m.write16(kCourseOffset4, 8);
  m.write32(0x00200010 + 8, kTable);
  m.write16(kCourseNumber, 0);
  m.write16(kGameMode, 0);
  table({2, 3});
  f_0601bdf8();
  for (SceneryView v : {kSceneryView1, kSceneryView2}) {
    // List 1 follows the two entries of list 0, so entry 4 is its last, with j = 2 and kind (1 +
    // 2) & 1 = 1: handler B.
    EXPECT_EQ(m.read16(v.heads + 4 + 2), 3u);
    EXPECT_EQ(m.read32(v.area + 64 * 4 + SceneryEntry::kHandler), kHandlerB);
  }
  EXPECT_EQ(m.read32(ChopperRecord::kBase), 0u);
  table({385});  // view 1's area ends where view 2's begins
  EXPECT_EQ(fatal_text([&] { f_0601bdf8(); }), "0x0601bf18: scenery entries past their area");
}

TEST_F(SceneryListsTest, TheOneViewSetUpBuildsView1AndSetsUpTheHelicopter) {
  m.write16(kCourseOffset4, 4);
  m.write32(0x00200000 + 4, kTable);
  m.write16(kCourseNumber, 0);
  m.write16(kGameMode, 2);
  table({1, 0, 2});
  f_0601bc94();
  EXPECT_EQ(m.read16(kSceneryView1.heads + 8), 64u);
  EXPECT_EQ(m.read16(kSceneryView1.heads + 10), 2u);
  EXPECT_EQ(m.read32(ChopperRecord::kBase), kChopperWaiting);
}

// The one-view frame splits each list by parity: the second CPU's share first, then the master's.
TEST_F(SceneryListsTest, TheOneViewFrameSplitsEveryListByParity) {
  std::vector<uint32_t> counts(128);
  // Counts run 0, 2, 4, 1, 3 and repeat, 256 entries in all. A list of odd length flips the parity
  // with which the next one begins, so lists starting on either CPU's parity are covered.
  for (uint32_t i = 0; i < 128; ++i) counts[i] = (i * 7) % 5;
  table(counts);
  f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area);
  std::vector<uint8_t> all(128);
  for (uint32_t i = 0; i < 128; ++i) all[i] = uint8_t(i);
  sections(all);
  f_0601bcb8(kSections, 128);
  // calls.size() stands for no master call yet. Once one is found, a later call on the second CPU
  // fails the test.
  size_t entries = 0, first_master = calls.size();
  for (size_t k = 0; k < calls.size(); ++k) {
    const Call& c = calls[k];
    const bool odd = m.read16(c.entry + SceneryEntry::kParity) != 0;
    EXPECT_EQ(c.slave, odd) << k;
    EXPECT_EQ(c.matrix, odd ? kSlaveMatrixStack : kMasterMatrixStack) << k;
    if (!c.slave && first_master == calls.size()) first_master = k;
    if (k > first_master) EXPECT_FALSE(c.slave) << k;
  }
  for (uint32_t n : counts) entries += n;
  EXPECT_EQ(calls.size(), entries);
}

TEST_F(SceneryListsTest, AOneEntryListRunsOnTheCpuOfItsParity) {
  table({0, 0, 1});
  f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area);
  sections({2});
  for (uint16_t parity : {1, 0}) {
    calls.clear();
    // The build gives this sole entry parity 1; writing it by hand also covers the master's case.
    m.write16(kSceneryView1.area + SceneryEntry::kParity, parity);
    f_0601bcb8(kSections, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slave, parity == 1);
  }
}

TEST_F(SceneryListsTest, ListsOfEmptyEntriesAreStillCounted) {
  table({2, 2});
  f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area);
  // A zero handler is not called, but its entry keeps its place in the area. With both entries of
  // list 0 blanked, list 1 must still begin at entry 2, byte 128.
  m.write32(kSceneryView1.area, 0);
  m.write32(kSceneryView1.area + 64, 0);
  sections({0, 1});
  f_0601bcb8(kSections, 2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].entry, kSceneryView1.area + 128);  // the second list's parity-1 entry
  EXPECT_EQ(calls[1].entry, kSceneryView1.area + 192);
}

TEST_F(SceneryListsTest, TheHelicopterRunsAfterTheObjects) {
  table({1});
  f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area);
  // Parity 0 puts the object on the master, where the helicopter also runs, so the order of the
  // two calls is settled. The helicopter gets its own record as its entry.
  m.write16(kSceneryView1.area + SceneryEntry::kParity, 0);
  m.write32(ChopperRecord::kBase, kHandlerB);
  sections({0});
  f_0601bcb8(kSections, 1);
  EXPECT_EQ(calls, (std::vector<Call>{{kHandlerA, kMasterMatrixStack, kSceneryView1.area, false},
                                      {kHandlerB, kMasterMatrixStack, ChopperRecord::kBase, false}}));
}

TEST_F(SceneryListsTest, CountsOfZeroAndSectionsPastTheListsAreFatal) {
  table({1});
  f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area);
  sections({0, 128});
  EXPECT_EQ(fatal_text([&] { f_0601bcb8(kSections, 0); }),
            "0x0601bcb8: no scenery lists (the SH-2 loop would not end)");
  EXPECT_EQ(fatal_text([&] { f_0601be3c(kSections, 1, kSections, 0); }),
            "0x0601be3c: no scenery lists (the SH-2 loop would not end)");
  EXPECT_EQ(fatal_text([&] { f_0601bcb8(kSections, 2); }), "0x0601bcb8: scenery section 128 outside the 128 lists");
  EXPECT_EQ(fatal_text([&] { f_0601be3c(kSections, 1, kSections, 2); }),
            "0x0601be3c: scenery section 128 outside the 128 lists");
  EXPECT_FALSE(running_slave());  // the job's BCR1 is put back
}

TEST_F(SceneryListsTest, TheTwoViewFrameRunsEveryEntryOfEachView) {
  table({3, 1});
  f_0601bf18(kTable, kSceneryView1.heads, kSceneryView1.area);
  f_0601bf18(kTable, kSceneryView2.heads, kSceneryView2.area);
  sections({1, 0});
  m.write32(ChopperRecord::kBase, kHandlerB);  // never run with two views
  // The first pointer and count are view 1's, section 0 alone; the second pair is view 2's,
  // sections 1 and 0. Parity plays no part: the second CPU runs the whole of view 2 first, then
  // the master runs view 1.
  f_0601be3c(kSections + 1, 1, kSections, 2);
  const std::vector<Call> expected = {
      {kHandlerB, kSlaveMatrixStack, kSceneryView2.area + 192, true},
      {kHandlerA, kSlaveMatrixStack, kSceneryView2.area, true},
      {kHandlerB, kSlaveMatrixStack, kSceneryView2.area + 64, true},
      {kHandlerA, kSlaveMatrixStack, kSceneryView2.area + 128, true},
      {kHandlerA, kMasterMatrixStack, kSceneryView1.area, false},
      {kHandlerB, kMasterMatrixStack, kSceneryView1.area + 64, false},
      {kHandlerA, kMasterMatrixStack, kSceneryView1.area + 128, false},
  };
  EXPECT_EQ(calls, expected);
}

TEST_F(SceneryListsTest, BillboardsAreMirroredWhilePlayerCar1sByteIsZero) {
  // 0x80 has a clear low bit and still counts as nonzero: the whole byte is tested.
  for (uint8_t byte : {0, 1, 0x80}) {
    m.write8(kPlayerCar1 + 0xC5, byte);
    f_0601bd3e();
    EXPECT_EQ(m.read8(kMirrorBillboards), byte == 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kelvarn::game
