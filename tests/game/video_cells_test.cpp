// The cell-block writers, the video-memory clears and fills, the KEX2 register list and the fade
// presets of page 0x06005.
#include <functional>
#include <map>

#include "frame_fixture.h"
#include "game/frame_words.h"
#include "game/port/page_06005000.h"

namespace kelvarn::game {
namespace {

using VideoTest = FrameTest;

constexpr uint32_t kMap = 0x25E38000;      // a plane's cell map in KEX2 video RAM
// The whole window is compared after a write, so a stray write past a block shows up as long as it
// lands within these 0x800 bytes. A case's cells must end inside it, because their offsets index a
// vector of this size; the furthest now is offset 264 plus 4 bytes.
constexpr uint32_t kMapBytes = 0x800;
constexpr uint32_t kSource = 0x060D2000;   // the byte or word map in work RAM
// Not zero, so that a cell written as 0 can be told from one that was left alone.
constexpr uint8_t kSentinel = 0xA5;

// One call of a cell writer with the memory it should leave. A cell value is cut to cell_bytes
// when compared, while the result is compared in all 32 bits: a 16-bit cell of 0x8001 can go with
// a result of 0xFFFF8001.
struct CellCase {
  const char* name;
  std::vector<uint8_t> source;
  // Wrapped without arguments because the writers differ in how many they take (some have a row
  // pitch as well). It runs only once the map and the source are filled.
  std::function<uint32_t()> write;            // the call, writing at kMap
  std::map<uint32_t, uint32_t> cells;         // offset from kMap -> value
  uint32_t cell_bytes;
  // The sum written last in most cases, but not a rule: DoubleByte16ReturnsTheWidth expects its
  // width, 2.
  uint32_t result;
};

class CellWriterTest : public FrameTest, public ::testing::WithParamInterface<CellCase> {};

// Exactly the expected cells change in a sentinel-filled map.
TEST_P(CellWriterTest, WritesExactlyTheExpectedCells) {
  const CellCase& c = GetParam();
  for (uint32_t i = 0; i < kMapBytes; ++i) m.write8(kMap + i, kSentinel);
  for (uint32_t i = 0; i < c.source.size(); ++i) m.write8(kSource + i, c.source[i]);
  EXPECT_EQ(c.write(), c.result);
  std::vector<uint8_t> expected(kMapBytes, kSentinel);
  // Guest memory is big-endian, so the top byte goes first: 0x1001 in a 4-byte cell becomes 00 00
  // 10 01, and in a 2-byte cell 10 01.
  for (auto [offset, value] : c.cells)
    for (uint32_t b = 0; b < c.cell_bytes; ++b) expected[offset + b] = uint8_t(value >> 8 * (c.cell_bytes - 1 - b));
  for (uint32_t i = 0; i < kMapBytes; ++i) ASSERT_EQ(m.read8(kMap + i), expected[i]) << "byte " << i;
}

// Width comes before height, and the writers without a pitch argument step 64 cells a row: 256
// bytes for 32-bit cells, 128 for 16-bit ones. Words are sign-extended before the base is added
// (0xFFFF + 0x10 gives 0x0F), bytes are not (0x80 doubled + 0x100 gives 0x200). The number writers
// read no source; they count up by 2 from their first argument. A base wider than the cell loses
// its top bits: 2 + 0x12340 is stored as 0x2342.
INSTANTIATE_TEST_SUITE_P(
    Writers, CellWriterTest,
    ::testing::Values(
        CellCase{"BytesPlusBase32", {1, 2, 3, 4}, [] { return f_060056bc(kSource, kMap, 2, 2, 0x1000); },
                 {{0, 0x1001}, {4, 0x1002}, {256, 0x1003}, {260, 0x1004}}, 4, 0x1004},
        CellCase{"SignedWordPlusBase32", {0xFF, 0xFF}, [] { return f_060056b4(kSource, kMap, 1, 1, 0x10); },
                 {{0, 0x0000000F}}, 4, 0x0000000F},
        CellCase{"DoubleBytePlusBase32", {3, 0x80}, [] { return f_060056c4(kSource, kMap, 1, 2, 0x100); },
                 {{0, 0x106}, {256, 0x200}}, 4, 0x200},
        CellCase{"Numbers32", {}, [] { return f_06005704(0, kMap, 3, 2, 0x100); },
                 {{0, 0x100}, {4, 0x102}, {8, 0x104}, {256, 0x106}, {260, 0x108}, {264, 0x10A}}, 4, 0x10A},
        CellCase{"BytesPlusBase16Pitch128", {5, 6, 7}, [] { return f_060056d4(kSource, kMap, 1, 3, 0x2000); },
                 {{0, 0x2005}, {128, 0x2006}, {256, 0x2007}}, 2, 0x2007},
        CellCase{"WordPlusBase16KeepsTheSignedSum", {0x80, 0x00}, [] { return f_06005724(kSource, kMap, 1, 1, 64, 1); },
                 {{0, 0x8001}}, 2, 0xFFFF8001},
        CellCase{"Numbers16GivenPitch", {}, [] { return f_060057f0(0x10, kMap, 2, 2, 0x40, 0x200); },
                 {{0, 0x210}, {2, 0x212}, {0x40, 0x214}, {0x42, 0x216}}, 2, 0x216},
        CellCase{"DoubleByte16ReturnsTheWidth", {1, 2}, [] { return f_0600575c(kSource, kMap, 2, 1, 0, 0x12340); },
                 {{0, 0x2342}, {2, 0x2344}}, 2, 2},
        CellCase{"SourceRunsOnAcrossRows", {9, 8, 7, 6}, [] { return f_060057b4(kSource, kMap, 2, 2, 0x20, 0); },
                 {{0, 9}, {4, 8}, {0x20, 7}, {0x24, 6}}, 4, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// A zero width and a zero height are each refused, and the text must start with the address of the
// entry that was called.
TEST_F(VideoTest, CellBlockWithoutWidthOrHeightStopsTheRun) {
  EXPECT_EQ(fatal_text([] { f_060056bc(kSource, kMap, 0, 2, 0); }),
            "0x060056bc: cell block of width or height 0 (the SH-2 loop would not end)");
  EXPECT_EQ(fatal_text([] { f_06005798(kSource, kMap, 2, 0, 4, 0); }),
            "0x06005798: cell block of width or height 0 (the SH-2 loop would not end)");
}

TEST_F(VideoTest, ThroughTheRegistryTheDroppingEntryReturnsZero) {
  EXPECT_EQ(m.dispatch_call(0x0600571C, 0, kMap, 2, 1), 2u);
  EXPECT_EQ(m.dispatch_call(0x06005714, 0, kMap, 2, 1), 0u);
  // 16-bit cells numbered from 0 in steps of 2: the second column holds 2, which is also the sum
  // the first entry returns.
  EXPECT_EQ(m.read16(kMap + 2), 2u);
  // Both entries get the same arguments and only their results are compared, so what kSource holds
  // does not matter.
  EXPECT_EQ(m.dispatch_call(0x060056E4, kSource, kMap, 1, 1), m.dispatch_call(0x060056D4, kSource, kMap, 1, 1));
}

TEST_F(VideoTest, WordClearWithoutCountStillStepsItsRows) {
  for (uint32_t i = 0; i < 0x100; ++i) m.write8(kMap + i, kSentinel);
  // No words in each of three rows is a valid call here, unlike the long clear at the end of this
  // test, which stops the run. Three rows of pitch 0x40 end at 0xC0, inside the 0x100 bytes
  // checked.
  EXPECT_EQ(f_06005840(0, kMap, 0, 3, 0x40), 0u);
  for (uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(m.read8(kMap + i), kSentinel);
  f_06005840(0, kMap, 1, 2, 0x40);
  EXPECT_EQ(m.read16(kMap), 0u);
  EXPECT_EQ(m.read16(kMap + 0x40), 0u);
  EXPECT_EQ(m.read16(kMap + 2), 0xA5A5u);
  EXPECT_EQ(fatal_text([] { f_06005828(kMap, 0, 1, 4); }),
            "0x06005828: clear of 0 longs or rows (the SH-2 loop would not end)");
}

TEST_F(VideoTest, VideoClearKeepsOnlyTheBackScreenColour) {
  // Longs at or near both ends of two 512 KB ranges, so a clear that starts late or stops early
  // leaves 0x11223344 behind.
  for (uint32_t a : {0x25C00000u, 0x25C7FFFCu, 0x25E00000u, 0x25E7FFF8u}) m.write32(a, 0x11223344);
  // One long with the colour in its upper half and a second word below it: only the 0x7BDE may
  // survive.
  m.write32(kBackScreenColour, 0x7BDE1234);
  EXPECT_EQ(f_06005408(), 0u);
  for (uint32_t a : {0x25C00000u, 0x25C7FFFCu, 0x25E00000u, 0x25E7FFF8u}) EXPECT_EQ(m.read32(a), 0u) << std::hex << a;
  EXPECT_EQ(m.read16(kBackScreenColour), 0x7BDEu);
  EXPECT_EQ(m.read16(kBackScreenColour + 2), 0u);
}

TEST_F(VideoTest, FillsWriteTheirRangesBelowTheEnd) {
  // The address is the end of the fill and is not written itself: two longs below kMap + 0x10 are
  // kMap + 0x08 and kMap + 0x0C. The zeros expected on either side rely on video RAM that starts
  // cleared.
  f_060056a0(0x01020304, 2, kMap + 0x10);
  EXPECT_EQ(m.read32(kMap + 0x04), 0u);
  EXPECT_EQ(m.read32(kMap + 0x08), 0x01020304u);
  EXPECT_EQ(m.read32(kMap + 0x0C), 0x01020304u);
  EXPECT_EQ(m.read32(kMap + 0x10), 0u);
  EXPECT_EQ(fatal_text([] { f_060056a0(0, 0, kMap); }), "0x060056a0: fill of 0 longs (the SH-2 loop would not end)");
  // This fill covers 0x2000 bytes from 0x25E38000, so its last long is at 0x25E39FFC. It has to
  // come before the next call, which returns the value it left there.
  f_06005480(0xCAFEF00D);
  EXPECT_EQ(m.read32(0x25E38000), 0xCAFEF00Du);
  EXPECT_EQ(m.read32(0x25E39FFC), 0xCAFEF00Du);
  EXPECT_EQ(m.read32(0x25E3A000), 0u);
  EXPECT_EQ(f_06005674(2, 0x25E38000, 0x060D3000), 0xCAFEF00Du);
  EXPECT_EQ(f_06005674(0, 0x25E38000, 0x060D3000), 0u);
}

// The list is a count followed by pairs of longs: a source address, then the register offset in
// the upper half and the number of words in the lower half. Offsets count from 0x25F80000.
TEST_F(VideoTest, RegisterListLoadsItsWordsAtTheirOffsets) {
  m.write32(0x00298000, 2);
  m.write32(0x00298004, 0x060D4000);
  m.write32(0x00298008, 0x0020'0002);  // offset 0x20, two words
  m.write32(0x0029800C, 0x060D4010);
  m.write32(0x00298010, 0x00C0'0000);  // offset 0xC0, no words
  m.write32(0x060D4000, 0xABCD1234);
  // A value that would appear at 0x25F800C0 if an entry of no words still copied something.
  m.write32(0x060D4010, 0x55555555);
  f_06005518();
  EXPECT_EQ(m.read32(0x25F80020), 0xABCD1234u);
  EXPECT_EQ(m.read32(0x25F800C0), 0u);
  EXPECT_EQ(m.read16(kPlaneEnableShadow), 15u);
}

TEST_F(VideoTest, FadePresetStartsTheFadeFromTheTable) {
  // A preset is ten 16-bit words, 20 bytes, so number 2 starts 40 bytes into the table.
  const uint32_t preset = 0x0600588C + 2 * 20;
  // The nonzero words all differ, so each one can be traced to where it lands: the first goes to
  // both 0x060AA88A and 0x060AA88C, the last is returned. The 127 is in no word of the preset.
  const uint16_t words[10] = {4, 10, 20, 30, 0, 0, 0, 2, 3, 5};
  for (uint32_t i = 0; i < 10; ++i) m.write16(preset + 2 * i, words[i]);
  EXPECT_EQ(f_0600585c(2), 5u);
  EXPECT_EQ(m.read16(0x25F80110), 127u);
  EXPECT_EQ(m.read16(0x25F80114), 10u);
  EXPECT_EQ(m.read16(0x25F80118), 30u);
  EXPECT_EQ(m.read16(0x060AA88A), 4u);
  EXPECT_EQ(m.read16(0x060AA88C), 4u);
  EXPECT_EQ(m.read16(0x060AA892), 30u);
  EXPECT_EQ(m.read16(0x060AA89C), 3u);
  EXPECT_TRUE(m.read8(kSceneFlags) & kSceneFade);
}

TEST_F(VideoTest, Kex1SetUpBringsTheFrameBuffersIntoStep) {
  std::vector<uint32_t> changes;
  // Set before the call so that no field goes uncounted. It refers to the local vector, so it may
  // only fire while this test body runs.
  m.per_field_hook = [&](orv::Machine& mm) { changes.push_back(mm.read16(kKex1FrameChange)); };
  blank_out_state(2, 0x06005198);
  EXPECT_EQ(f_060054b0(), 0u);
  EXPECT_EQ(m.read16(kKex1Vram), kEndCommand);
  EXPECT_EQ(m.read16(kKex1PlotTrigger), 2u);
  EXPECT_EQ(m.read16(kKex1EraseLowerRight), 0x58DFu);
  EXPECT_EQ(m.read16(kKex1FrameChange), 3u);  // the last of 2, 3, 2, 3
  EXPECT_EQ(changes.size(), 5u);               // six blank-out waits, one field apart
}

}  // namespace
}  // namespace kelvarn::game
