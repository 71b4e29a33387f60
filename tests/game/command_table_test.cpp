// The depth buckets and the command-table finishes: what the insertions keep, the order the
// chip's walk of the finished table draws it in, and the counts the finish leaves.
#include <gtest/gtest.h>

#include <random>

#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port_registry.h"
#include "game/port_test_support.h"
#include "game/render_hooks.h"
#include "support/chain_walker.h"
#include "support/depth_bucket_model.h"
#include "support/guest_image.h"
#include "support/recording_hooks.h"

namespace kelvarn::game {
namespace {

using Spill = test::DepthBucketModel::Spill;

constexpr uint32_t kTable = 0x060C0000;
constexpr uint32_t kMasterCounts = 0x060E0000, kSlaveCounts = 0x060E2000;
constexpr uint16_t kPolygon = 0x1004;  // polygon, jump mode assign: the last command of a group

class CommandTableTest : public PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    register_port_handlers(m);
    test::plant_3d_data();
    // One work record per CPU and lane; lane 1 uses an area of its own with odd bases.
    for (uint32_t cpu = 0; cpu < 2; ++cpu) {
      const uint32_t area0 = cpu ? 0x060D1C00 : 0x060D1400;
      const uint32_t area1 = 0x06091000 + 0x200 * cpu;
      m.write32(area1 + 32, m.read32(area0 + 32));
      m.write32(area1 + 36, m.read32(area0 + 36));
      test::set_area_lane(area1, 1);
      m.write32(work(cpu, 0) + 56, area0);
      m.write32(work(cpu, 1) + 56, area1);
    }
  }

  static uint32_t work(uint32_t cpu, uint32_t lane) { return 0x06090000 + 0x100 * (2 * cpu + lane); }
  static uint32_t area(uint32_t cpu, uint32_t lane) {
    return lane ? 0x06091000 + 0x200 * cpu : cpu ? 0x060D1C00 : 0x060D1400;
  }

  // Emits the next command of a CPU as a one-command group and enters it as the drawing does.
  bool emit(uint32_t cpu, uint32_t lane, uint32_t depth, Spill spill = Spill::once) {
    uint32_t& number = next_[cpu];
    m.write16(kTable + 8 * number, kPolygon);
    const bool kept = model_.insert(cpu, lane, number, depth, spill);
    bool inserted = true;
    if (spill == Spill::once) inserted = f_06018ebc(work(cpu, lane), number, depth);
    else f_06018ef8(work(cpu, lane), number, depth);
    EXPECT_EQ(inserted, kept) << "command " << number << " depth " << std::hex << depth;
    if (inserted) number += 4;
    return inserted;
  }

  bool counts_clear(uint32_t base) {
    for (uint32_t a = base; a < base + 0x2000; a += 4)
      if (m.read32(a) != 0) return false;
    return true;
  }

  uint16_t link(uint32_t number) { return uint16_t(m.read16(kTable + 8 * number + 2)); }

  // The walk of a finished one-view table: clip, user clip, origin, then the buckets.
  std::vector<uint32_t> one_view_walk(const std::vector<uint32_t>& entries) {
    std::vector<uint32_t> out = {0, 32, 36};
    out.insert(out.end(), entries.begin(), entries.end());
    return out;
  }

  test::DepthBucketModel model_;
  uint32_t next_[2] = {512, 3072};
};

TEST_F(CommandTableTest, RandomFrameOnBothCpusDrawsInTheModelsOrder) {
  std::mt19937 rng(1401);
  // Few distinct depths, so that buckets fill, spill and drop; some near the table's ends.
  const uint32_t depths[] = {0, 0x7FF, 0x800, 0x1000, 0x1801, 0x40000, 0x7FF800, 0x7FFFFF, 0x123456};
  uint32_t inserted[2][2] = {};
  for (int i = 0; i < 500; ++i) {
    const uint32_t cpu = rng() % 2, lane = rng() % 2;
    if (emit(cpu, lane, depths[rng() % std::size(depths)])) inserted[cpu][lane] += 1;
  }
  for (uint32_t cpu = 0; cpu < 2; ++cpu)
    for (uint32_t lane = 0; lane < 2; ++lane) EXPECT_EQ(m.read16(area(cpu, lane) + 134), inserted[cpu][lane]);
  f_0601b284();
  EXPECT_EQ(test::walk_chain(), one_view_walk(model_.one_view()));
  EXPECT_TRUE(counts_clear(kMasterCounts));
  EXPECT_TRUE(counts_clear(kSlaveCounts));
}

TEST_F(CommandTableTest, TwoViewsDrawEachLaneInItsViewAndSwapEveryFrame) {
  std::mt19937 rng(1402);
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    model_ = {};
    next_[0] = 512;
    next_[1] = 3072;
    for (int i = 0; i < 300; ++i) emit(rng() % 2, rng() % 2, rng() % 0x20000);
    f_0601b370();
    const std::vector<uint32_t> view1 = model_.view(0), view2 = model_.view(1);
    std::vector<uint32_t> expected = {0, 96, 100, 104};  // clip, the shared list and its divider
    auto add_view = [&](uint32_t list, const std::vector<uint32_t>& entries) {
      expected.push_back(list);
      expected.push_back(list + 4);
      expected.insert(expected.end(), entries.begin(), entries.end());
    };
    // The view-order byte starts at 0: view 2 first, then alternately.
    if (frame == 0) add_view(64, view2), add_view(32, view1);
    else add_view(32, view1), add_view(64, view2);
    EXPECT_EQ(test::walk_chain(), expected);
    EXPECT_TRUE(counts_clear(kMasterCounts));
    EXPECT_TRUE(counts_clear(kSlaveCounts));
  }
  EXPECT_EQ(m.read8(0x060D0088), 0u);  // complemented twice
}

TEST_F(CommandTableTest, SharedListCopiesTheDividerFromTheGamesCode) {
  f_0601b63a(0x060C0300);
  const uint32_t divider = 0x060C0300 + 64;
  EXPECT_EQ(m.read32(divider), test::kDivider[0]);
  EXPECT_EQ(m.read32(divider + 4), test::kDivider[1]);
  EXPECT_EQ(m.read32(divider + 8), 0u);  // source and size stay as cleared
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(m.read32(divider + 12 + 4 * i), test::kDivider[2 + i]);
  EXPECT_EQ(m.read16(0x060C0300), 8u);
  EXPECT_EQ(m.read32(0x060C0300 + 20), 0x015F00DFu);
  EXPECT_EQ(m.read16(0x060C0300 + 32), 10u);
  EXPECT_EQ(m.read16(0x060C0300 + 96), 0x7000u);
}

TEST_F(CommandTableTest, ViewListsTakeTheirWindows) {
  f_0601b604(0x060C0100, 0x0601B364);
  EXPECT_EQ(m.read16(0x060C0100), 8u);
  EXPECT_EQ(m.read32(0x060C0100 + 12), test::kOneView.corner_a);
  EXPECT_EQ(m.read32(0x060C0100 + 20), test::kOneView.corner_c);
  EXPECT_EQ(m.read16(0x060C0120), 10u);
  EXPECT_EQ(m.read32(0x060C0120 + 12), test::kOneView.origin);
  EXPECT_EQ(m.read32(0x060C0140), 0x50000000u);  // the head, link 0
  EXPECT_EQ(m.read16(0x060C0160), 0x7000u);
  EXPECT_EQ(m.read16(0x060C01E0), 0x5000u);
}

TEST_F(CommandTableTest, EmptyFrameReturnsStraightAway) {
  f_0601b284();
  EXPECT_EQ(test::walk_chain(), (std::vector<uint32_t>{0, 32, 36}));
  EXPECT_EQ(link(40), 44);
  EXPECT_EQ(link(60), 44);
  EXPECT_EQ(m.read32(0x060C0000 + 20), 0x015F00DFu);  // the system clip's corner
  EXPECT_EQ(m.read16(0x060C0020), 0x6000u);
  EXPECT_EQ(link(4), 32);
  EXPECT_EQ(m.read16(0x060C0040), 0x8000u);
}

TEST_F(CommandTableTest, OnlyOneCpuDrew) {
  emit(1, 0, 0x5000);
  emit(1, 1, 0x3000);
  f_0601b284();
  EXPECT_EQ(test::walk_chain(), one_view_walk({3072, 3076}));
  EXPECT_EQ(link(3076), 44);  // the slave's last returns: no master command

  SetUp();
  model_ = {};
  next_[1] = 3072;
  emit(0, 1, 0x2000);
  emit(0, 0, 0x9000);
  f_0601b284();
  EXPECT_EQ(link(40), 516);  // the head leads to the master's farthest
  EXPECT_EQ(test::walk_chain(), one_view_walk({516, 512}));
}

TEST_F(CommandTableTest, SeventeenAtOneDepthFillSpillAndDrop) {
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(emit(0, 0, 0x2800)) << i;
  const uint32_t counts_before = m.read32(kMasterCounts + 4);
  EXPECT_FALSE(f_06018ebc(work(0, 0), 600, 0x2800));
  EXPECT_EQ(m.read32(kMasterCounts + 4), counts_before);
  EXPECT_EQ(m.read16(0x060D1400 + 134), 16u);
  EXPECT_EQ(m.read8(kMasterCounts + 2 * 5), 16u);  // bucket 5
  EXPECT_EQ(m.read8(kMasterCounts + 2 * 6), 16u);  // spilled into bucket 6
  f_0601b284();
  std::vector<uint32_t> expected;
  for (uint32_t i = 8; i < 16; ++i) expected.push_back(512 + 4 * i);  // the spilled ones first
  for (uint32_t i = 0; i < 8; ++i) expected.push_back(512 + 4 * i);
  EXPECT_EQ(test::walk_chain(), one_view_walk(expected));
}

TEST_F(CommandTableTest, DepthBucketBoundaries) {
  emit(0, 0, 0x800 * 7);  // bucket 7
  emit(0, 0, 0x800 * 7 - 1);
  emit(0, 0, 0x7FF);  // bucket 0, drawn last
  EXPECT_EQ(m.read8(kMasterCounts + 14), 2u);
  EXPECT_EQ(m.read8(kMasterCounts + 12), 2u);
  EXPECT_EQ(m.read8(kMasterCounts + 0), 2u);
  f_0601b284();
  EXPECT_EQ(test::walk_chain(), one_view_walk({512, 516, 520}));
}

TEST_F(CommandTableTest, DepthsPastTheTableAreDroppedWithoutWriting) {
  for (uint32_t depth : {0x800000u, 0xFFFFFFFFu, 0x80000000u}) {
    EXPECT_FALSE(f_06018ebc(work(0, 0), 512, depth)) << depth;
    EXPECT_FALSE(f_06018ebc(work(0, 1), 512, depth)) << depth;
  }
  EXPECT_TRUE(counts_clear(kSlaveCounts));
  EXPECT_TRUE(counts_clear(kMasterCounts));
  EXPECT_EQ(m.read16(0x060D1400 + 134), 0u);
  // The last bucket spills nowhere.
  for (int i = 0; i < 8; ++i) emit(0, 1, 0x7FFFFF);
  EXPECT_FALSE(emit(0, 1, 0x7FF800));
  EXPECT_TRUE(counts_clear(kSlaveCounts));
}

// A lane whose lists end where work RAM high ends: the last bucket's entry goes where its count
// byte says, a corrupt count up to the image's last two bytes, and one past the image is an
// unmapped write.
TEST_F(CommandTableTest, TheLastBucketOfALaneAtTheImageEnd) {
  const uint32_t lists = 0x06100000 - 32 * 4096, count = m.read32(area(0, 1) + 36) + 2 * 4095;
  m.write32(area(0, 1) + 32, lists);
  for (const auto& [before, at] : {std::pair{0x0Eu, 0x060FFFEEu}, {0x1Eu, 0x060FFFFEu}}) {
    m.write8(count, before);
    EXPECT_TRUE(f_06018ebc(work(0, 1), 516, 0x7FF800));
    EXPECT_EQ(m.read16(at), 516u) << before;
    EXPECT_EQ(m.read8(count), before + 2);
  }
  m.write8(count, 0x7F);
  EXPECT_EQ(fatal_text([&] { f_06018ebc(work(0, 1), 520, 0x7FF800); }), "unmapped write of 2 bytes at 0x0610005F");
}

TEST_F(CommandTableTest, OnwardInsertionNeverDropsInsideTheTable) {
  for (int i = 0; i < 24; ++i) EXPECT_TRUE(emit(1, 0, 0x7FE000, Spill::onward));  // buckets 4092 .. 4094
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(emit(1, 0, 0xFFFFFFFF, Spill::onward));  // starts at 4095
  EXPECT_EQ(m.read8(kSlaveCounts + 2 * 4095), 16u);
  EXPECT_TRUE(emit(1, 0, 0x1000, Spill::onward));  // bucket 2 has room
  const uint32_t before = m.read16(0x060D1C00 + 134);
  f_06018ef8(work(1, 0), 4000, 0x7FF000);  // 4094 and 4095 full: dropped
  EXPECT_EQ(m.read16(0x060D1C00 + 134), before);
  f_0601b284();
  EXPECT_EQ(test::walk_chain(), one_view_walk(model_.one_view()));
}

TEST_F(CommandTableTest, AGroupIsLinkedThroughItsLastCommand) {
  m.write16(kTable + 8 * 512, 0x0004);   // first piece: jump mode next
  m.write16(kTable + 8 * 516, 0x0004);
  m.write16(kTable + 8 * 520, kPolygon);  // the group's last
  m.write16(kTable + 8 * 512 + 2, 0x1234);
  EXPECT_TRUE(f_06018ebc(work(0, 0), 512, 0x1000));
  m.write16(kTable + 8 * 524, kPolygon);
  EXPECT_TRUE(f_06018ebc(work(0, 0), 524, 0x800));
  f_0601b284();
  EXPECT_EQ(link(512), 0x1234);  // inner links untouched
  EXPECT_EQ(link(520), 524);
  EXPECT_EQ(link(524), 44);
  EXPECT_EQ(test::walk_chain(), one_view_walk({512, 516, 520, 524}));
}

TEST_F(CommandTableTest, TheScanStopsAtTheLastCommand) {
  m.write16(kTable + 8 * 8188, kPolygon);
  f_0601b4d0(8100, 77);
  EXPECT_EQ(link(8188), 77);
  m.write16(kTable + 8 * 8188, 0x0004);
  EXPECT_EQ(fatal_text([] { f_0601b4d0(8100, 77); }),
            "0x0601b074: no jump command from number 8100 to the end of the command table");
}

TEST_F(CommandTableTest, TheScanFatalInsideTheSlaveJobRestoresBcr1) {
  m.write16(0xFFFFFFE2, 0x0010);
  m.write16(kTable + 8 * 8100, 0x0004);  // an entry whose group never ends
  m.write16(kTable + 8 * 8104, 0x0004);
  ASSERT_TRUE(f_06018ebc(work(1, 0), 8100, 0x1000));
  ASSERT_TRUE(f_06018ebc(work(1, 0), 8104, 0x1000));
  EXPECT_EQ(fatal_text([] { f_0601b284(); }),
            "0x0601b074: no jump command from number 8100 to the end of the command table");
  EXPECT_EQ(m.read16(0xFFFFFFE2), 0x0010u);
}

TEST_F(CommandTableTest, FrameEndIsTheFinishsFirstCall) {
  for (uint32_t views : {0u, 1u}) {
    test::RecordingHooks hooks;
    bool table_untouched = false;
    hooks.on_call = [&](const test::HookCall&) { table_untouched = m.read16(kTable + 8 * 4) == 0; };
    RenderHooksScope scope(hooks);
    f_060181b8();
    emit(0, 0, 0x1000);
    if (views == 0) f_0601b284();
    else f_0601b370();
    EXPECT_EQ(hooks.calls, (std::vector<test::HookCall>{{"capture_frame_end", {views}}}));
    EXPECT_TRUE(table_untouched) << views;
  }
}

TEST_F(CommandTableTest, RegistryFormsOfTheLinkers) {
  // Through the registry the fifth and sixth arguments are 0: the word count.
  EXPECT_EQ(fatal_text([&] { m.dispatch_call(0x0601b074, 40, 0x060E3FFC, 0x2023FFF0, 16); }),
            "0x0601b074: count word count 0 (the SH-2 loop would run 2^32 times)");
  EXPECT_EQ(fatal_text([&] { m.dispatch_call(0x0601b148, 40, 72, 0x060E3FFC, 0x2023FFF0); }),
            "0x0601b148: count word count 0 (the SH-2 loop would run 2^32 times)");
  emit(1, 0, 0x1000);
  emit(1, 1, 0x1000);
  EXPECT_EQ(f_0601b148(40, 72, 0x060E3FFC, 0x2023FFF0, 16, 2048), 3076u << 16 | 3072u);
  EXPECT_EQ(f_0601b528(0x060E3FFC, 0x2023FFF0, 2048), 76u << 16 | 44u);  // counts cleared above
}

TEST_F(CommandTableTest, FirstEntriesOfTheFarthestLists) {
  emit(0, 0, 0x3000);
  emit(0, 1, 0x1000);
  emit(0, 1, 0x2800);
  EXPECT_EQ(f_0601b4ec(0x060E1FFC, 0x2021FFF0, 2048), 512u);
  EXPECT_EQ(f_0601b528(0x060E1FFC, 0x2021FFF0, 2048), 520u << 16 | 512u);
  EXPECT_EQ(f_0601b4ec(0x060E3FFC, 0x2023FFF0, 2048), 44u);
}

TEST_F(CommandTableTest, LinkersScanCountWordsAcrossBlocksOfAnyLength) {
  // 70 count words: listed words on both sides of the 64-word steps of the scan and at the
  // last, and one just past the count that must stay unread.
  constexpr uint32_t kTopWord = 0x060E1FFC, kTopList = 0x2021FFF0, kWords = 70;
  const uint32_t listed[] = {0, 63, 64, 69};
  m.write16(kTable + 8 * 500, kPolygon);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t i = listed[k], number = 512 + 4 * k;
    m.write16(kTable + 8 * number, kPolygon);
    m.write8(kTopWord - 4 * i, 2);                       // byte 3: one entry
    m.write16(kTopList - 16 * (4 * i + 3), number);
  }
  m.write8(kTopWord - 4 * kWords, 2);
  EXPECT_EQ(f_0601b4ec(kTopWord, kTopList, kWords), 512u);
  EXPECT_EQ(f_0601b074(500, kTopWord, kTopList, 16, kWords), 524u);
  EXPECT_EQ(link(500), 512);
  EXPECT_EQ(link(512), 516);
  EXPECT_EQ(link(516), 520);
  EXPECT_EQ(link(520), 524);
  for (uint32_t i : listed) EXPECT_EQ(m.read32(kTopWord - 4 * i), 0u) << i;
  EXPECT_EQ(m.read8(kTopWord - 4 * kWords), 2u);
  EXPECT_EQ(f_0601b4ec(kTopWord, kTopList, kWords), 44u);
}

TEST_F(CommandTableTest, ListsUnderTheTableAreReadAfterTheLinksBeforeThem) {
  // Word 1's entry lies on the link of command 500, which word 0's entry has just rewritten: the
  // linker reads 512 there, not the 520 the frame began with.
  constexpr uint32_t kTopWord = 0x060E1FFC, kTopList = kTable + 8 * 500 + 2 + 16 * 7;
  for (uint32_t number : {500u, 512u}) m.write16(kTable + 8 * number, kPolygon);
  m.write16(kTable + 8 * 500 + 2, 520);
  m.write8(kTopWord, 2);
  m.write8(kTopWord - 4, 2);
  m.write16(kTopList - 16 * 3, 512);
  EXPECT_EQ(f_0601b074(500, kTopWord, kTopList, 16, 2), 512u);
  EXPECT_EQ(link(500), 512);
  EXPECT_EQ(link(512), 512);
}

TEST_F(CommandTableTest, AListRunningOffTheEndOfRamStopsWhereTheBusDoes) {
  // The top list is the last 16 bytes of low work RAM and its count names a ninth entry past
  // them: the eight links before it are written and the count is cleared.
  constexpr uint32_t kTopWord = 0x060E1FFC, kTopList = 0x002FFFF0;
  m.write16(kTable + 8 * 500, kPolygon);
  for (uint32_t e = 0; e < 8; ++e) {
    m.write16(kTable + 8 * (512 + 4 * e), kPolygon);
    m.write16(kTopList + 2 * e, 512 + 4 * e);
  }
  m.write32(kTopWord, 18);
  EXPECT_EQ(fatal_text([&] { f_0601b074(500, kTopWord, kTopList, 16, 1); }),
            "unmapped read of 2 bytes at 0x00300000");
  EXPECT_EQ(link(500), 512);
  EXPECT_EQ(link(536), 540);
  EXPECT_EQ(m.read32(kTopWord), 0u);
}

TEST_F(CommandTableTest, ClearWipesTheWholeTableOnly) {
  for (uint32_t a = 0x060BFFF0; a < 0x060D0010; a += 4) m.write32(a, 0xA5A5A5A5);
  f_060181b8();
  EXPECT_EQ(m.read32(0x060BFFFC), 0xA5A5A5A5u);
  EXPECT_EQ(m.read32(0x060C0000), 0u);
  EXPECT_EQ(m.read32(0x060CFFFC), 0u);
  EXPECT_EQ(m.read32(0x060D0000), 0xA5A5A5A5u);
}

TEST(ChainWalker, FailsOnAChainThatNeverEnds) {
  orv::Machine::reset_for_tests();
  orv::Machine& m = orv::Machine::instance();
  m.write16(0x060C0000, 0x5000);  // skip-assign to itself
  EXPECT_THROW(test::walk_chain(), std::runtime_error);
  m.write16(0x060C0000, 0x6000);  // call 8, which returns to 4, which ends
  m.write16(0x060C0002, 8);
  m.write16(0x060C0040, 0x3004);
  m.write16(0x060C0020, 0x8000);
  EXPECT_EQ(test::walk_chain(), (std::vector<uint32_t>{8}));
}

}  // namespace
}  // namespace kelvarn::game
