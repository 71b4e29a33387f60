#include <gtest/gtest.h>

#include <cstdint>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/machine_test_support.h"

namespace kelvarn::orv {
namespace {

constexpr uint32_t kJov = 0x25FE0000;

class JovDmaTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    attach_devices(m);
  }
  JovDevice& jov() { return *jov_device(m); }

  // Programs level L without starting it: the mode word goes first so that the enable write
  // sees it.
  void program(uint32_t level, uint32_t read, uint32_t write, uint32_t count, uint32_t add, uint32_t mode) {
    const uint32_t base = kJov + 0x20 * level;
    m.write32(base + 0x00, read);
    m.write32(base + 0x04, write);
    m.write32(base + 0x08, count);
    m.write32(base + 0x0C, add);
    m.write32(base + 0x14, mode);
  }
  uint32_t enable_word(uint32_t level) { return jov().load(0x20 * level + 0x10, 4); }
};

TEST_F(JovDmaTest, StartBitRunsAFactor7LevelAtOnceAndIsCleared) {
  m.write32(0x06010000, 0xDEADBEEF);
  program(0, 0x06010000, 0x06020000, 4, 0x102, 7);
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(m.read32(0x06020000), 0xDEADBEEFu);
  EXPECT_EQ(enable_word(0), 0x100u);
  EXPECT_EQ(jov().transfers, 1u);
}

TEST_F(JovDmaTest, BlankFactorLevelWaitsForItsBlankAndRepeats) {
  program(1, 0x06010000, 0x06020000, 4, 0x102, 0);
  m.write32(kJov + 0x30, 0x101);
  EXPECT_EQ(jov().transfers, 0u);
  EXPECT_EQ(enable_word(1), 0x100u);
  jov().run_factor(1);
  EXPECT_EQ(jov().transfers, 0u);
  jov().run_factor(0);
  jov().run_factor(0);
  EXPECT_EQ(jov().transfers, 2u);
  m.write32(kJov + 0x30, 0);  // the game disables it
  jov().run_factor(0);
  EXPECT_EQ(jov().transfers, 2u);
}

TEST_F(JovDmaTest, OnlyWritesTouchingTheEnableWordStartALevel) {
  program(0, 0x06010000, 0x06020000, 4, 0x102, 7);
  jov().store(0x10, 4, 0x101);  // enable and start already in the image
  m.write32(kJov + 0x0C, 0x102);  // the add register only
  EXPECT_EQ(jov().transfers, 0u);
  m.write8(kJov + 0x13, 0x01);  // the enable word's last byte
  EXPECT_EQ(jov().transfers, 1u);
  m.write32(kJov + 0x14, 7);  // the mode word right after it
  EXPECT_EQ(jov().transfers, 1u);
}

// Counts masked per level, 0 meaning the maximum, and a partial unit moved whole.
TEST_F(JovDmaTest, CountsPerLevel) {
  struct Case {
    const char* what;
    uint32_t level, count, moved;
  };
  const Case cases[] = {
      {"level 0, count 0", 0, 0, 0x100000},
      {"level 1, count 0", 1, 0, 0x1000},
      {"level 2, high bits ignored", 2, 0xFFFF010, 0x10},
      {"level 0, count not a whole unit", 0, 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(m.wram_h.begin(), m.wram_h.end(), 0);
    std::fill(m.wram_l.begin(), m.wram_l.end(), 0xAB);
    program(c.level, 0x00200000, 0x06000000, c.count, 0x102, 7);
    m.write32(kJov + 0x20 * c.level + 0x10, 0x101);
    EXPECT_EQ(m.wram_h[c.moved - 1], 0xAB);
    if (c.moved < m.wram_h.size()) {
      EXPECT_EQ(m.wram_h[c.moved], 0);
    }
  }
}

// Writes into sound RAM, the sound processor, KEX1 and KEX2 (0x05A00000-0x05FDFFFF) move 16-bit
// units, everything else 32-bit. With a write add of 4 a 16-bit transfer leaves gaps.
TEST_F(JovDmaTest, UnitFollowsTheTargetBus) {
  struct Case {
    uint32_t write;
    bool units_16;
  };
  const Case cases[] = {
      {0x25C00000, true},  {0x05A7FFF0, true},  {0x25F00010, true}, {0x05F80000, true},
      {0x060C0000, false}, {0x00200000, false}, {0x05C7FFF0, true},
  };
  m.write32(0x06010000, 0x11223344);
  m.write32(0x06010004, 0x55667788);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.write);
    program(0, 0x06010000, c.write, 4, 0x102, 7);
    m.write32(kJov + 0x10, 0x101);
    EXPECT_EQ(m.read16(c.write), 0x1122u);
    EXPECT_EQ(m.read16(c.write + 2), c.units_16 ? 0u : 0x3344u);
    EXPECT_EQ(m.read16(c.write + 4), c.units_16 ? 0x3344u : 0u);
  }
}

TEST_F(JovDmaTest, FixedReadAndWriteAddresses) {
  m.write32(0x06010000, 0x11111111);
  m.write32(0x06010004, 0x22222222);
  program(0, 0x06010000, 0x06020000, 8, 0x100, 7);  // read advances, write add 0
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(m.read32(0x06020000), 0x22222222u);
  EXPECT_EQ(m.read32(0x06020004), 0u);
  program(0, 0x06010000, 0x06030000, 8, 0x002, 7);  // read stays, write adds 4
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(m.read32(0x06030000), 0x11111111u);
  EXPECT_EQ(m.read32(0x06030004), 0x11111111u);
}

TEST_F(JovDmaTest, IndirectTableRunsEntriesUpToTheLastMark) {
  m.write32(0x06010000, 0x0A0B0C0D);
  m.write32(0x06010010, 0x01020304);
  const uint32_t table = 0x06040000;
  m.write32(table + 0, 4);
  m.write32(table + 4, 0x06020000);
  m.write32(table + 8, 0x06010000);
  m.write32(table + 12, 4);
  m.write32(table + 16, 0x25C00100);
  m.write32(table + 20, 0x86010010);  // last entry
  m.write32(table + 24, 4);            // never reached
  m.write32(table + 28, 0x06020100);
  m.write32(table + 32, 0x06010000);
  program(0, 0, table, 0, 0x101, 0x1000007);  // read advances, write add 2
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(jov().transfers, 2u);
  EXPECT_EQ(m.read32(0x06020000), 0x0A0B0C0Du);
  EXPECT_EQ(m.read32(0x05C00100), 0x01020304u);
  EXPECT_EQ(m.read32(0x06020100), 0u);

  m.write32(table + 8, 0x86010000);  // a first entry marked last runs alone
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(jov().transfers, 3u);
}

TEST_F(JovDmaTest, IndirectTableWithoutEndStopsAfter4096Entries) {
  // 4100 entries of one unit each, none marked last.
  for (uint32_t i = 0; i < 4100; ++i) {
    m.write32(0x06080000 + 12 * i, 4);
    m.write32(0x06080004 + 12 * i, 0x06000000);
    m.write32(0x06080008 + 12 * i, 0x06000004);
  }
  program(2, 0, 0x06080000, 0, 0x102, 0x1000007);
  m.write32(kJov + 0x50, 0x101);
  EXPECT_EQ(jov().transfers, 4096u);
}

// Copies in RAM move in one piece; every case must leave what the unit-by-unit transfer leaves:
// overlapping areas in both orders (an ascending copy onto a later address repeats the first
// units), odd counts rounded up to whole units, and the registers as programmed.
TEST_F(JovDmaTest, RamCopiesLeaveWhatUnitByUnitTransfersLeave) {
  struct Case {
    const char* what;
    uint32_t read, write, count, add;
    uint32_t first_word, second_word, third_word;  // at write, write + 4, write + 8 afterwards
  };
  const Case cases[] = {
      {"apart", 0x06010000, 0x06020000, 12, 0x102, 0x00010203, 0x04050607, 0x08090A0B},
      {"onto a later overlapping address", 0x06010000, 0x06010004, 12, 0x102, 0x00010203, 0x00010203, 0x00010203},
      {"onto an earlier overlapping address", 0x06010004, 0x06010000, 8, 0x102, 0x04050607, 0x08090A0B, 0x08090A0B},
      {"an odd count: a whole last unit", 0x06010000, 0x06020000, 5, 0x102, 0x00010203, 0x04050607, 0},
      {"16-bit units into video RAM, one too many bytes", 0x06010000, 0x25C00000, 3, 0x101, 0x00010203, 0, 0},
  };
  for (const Case& c : cases) {
    MachineTest::SetUp();
    attach_devices(m);
    for (uint32_t i = 0; i < 16; ++i) m.write8(0x06010000 + i, uint8_t(i));
    program(0, c.read, c.write, c.count, c.add, 7);
    m.write32(kJov + 0x10, 0x101);
    EXPECT_EQ(m.read32(c.write), c.first_word) << c.what;
    EXPECT_EQ(m.read32(c.write + 4), c.second_word) << c.what;
    EXPECT_EQ(m.read32(c.write + 8), c.third_word) << c.what;
    EXPECT_EQ(m.read32(kJov + 0x00), c.read) << c.what;
    EXPECT_EQ(m.read32(kJov + 0x04), c.write) << c.what;
    EXPECT_EQ(m.read32(kJov + 0x08), c.count) << c.what;
    EXPECT_EQ(jov().transfers, 1u) << c.what;
  }
}

TEST_F(JovDmaTest, StatusAlwaysReadsIdle) {
  m.write32(kJov + 0x7C, 0xFFFFFFFF);
  EXPECT_EQ(m.read32(kJov + 0x7C), 0u);
  EXPECT_EQ(m.read8(kJov + 0x7F), 0u);
  EXPECT_EQ(m.read32(kJov + 0x78), 0u);
}

TEST_F(JovDmaTest, TransferOutsideTheMapIsAnUnmappedAccess) {
  program(0, 0x00000000, 0x06020000, 4, 0x102, 7);
  EXPECT_EQ(fatal_message([&] { m.write32(kJov + 0x10, 0x101); }), "unmapped read of 4 bytes at 0x00000000");
  EXPECT_EQ(enable_word(0), 0x100u);  // the start bit is gone even though the transfer failed
}

// A table that writes a start into its own level's enable word must not start itself again
// from inside the transfer (it would never end).
TEST_F(JovDmaTest, TransferWritingTheStartBitDoesNotRecurse) {
  m.write32(0x06010000, 0x101);
  program(0, 0x06010000, kJov + 0x10, 4, 0x100, 7);
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(jov().transfers, 1u);
  EXPECT_EQ(enable_word(0), 0x100u);
}

// A transfer may start another level, which runs inside it; that level's start of the first,
// still running level is not run again.
TEST_F(JovDmaTest, TransferStartsAnotherLevelButNotARunningOne) {
  m.write32(0x06010000, 0x101);
  program(0, 0x06010000, kJov + 0x30, 4, 0x100, 7);  // level 0 writes level 1's enable word
  program(1, 0x06010000, kJov + 0x10, 4, 0x100, 7);  // level 1 writes level 0's enable word
  m.write32(kJov + 0x10, 0x101);
  EXPECT_EQ(jov().transfers, 2u);
  EXPECT_EQ(enable_word(0), 0x100u);
  EXPECT_EQ(enable_word(1), 0x100u);
}

}  // namespace
}  // namespace kelvarn::orv
