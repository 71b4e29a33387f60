/*
 * Checks how the machine's bus turns a guest address into a byte of a RAM image, a device register
 * or a logged refusal. Many tests use the bus for one direction and the image vectors for the
 * other, so an error made alike in reads and writes still shows. Addresses below 0x40000000 are
 * cut to their low 27 bits, which creates the aliases; higher ones are taken as they stand.
 * Register blocks answer only after attach_devices, so the tests that reach them call it first,
 * and the table of refusals relies on it not having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "machine/devices.h"
#include "machine/machine.h"
#include "machine/machine_test_support.h"

namespace kelvarn::orv {
namespace {

class BusTest : public MachineTest {};

// First and last byte of every RAM image, reached through the plain address and through the
// cache-through alias, and seen in the image itself.
TEST_F(BusTest, EveryRamImageSpansItsGuestRange) {
  struct Case {
    uint32_t base, size;
    std::vector<uint8_t>* image;
  };
  const Case cases[] = {
      {0x06000000, 0x100000, &m.wram_h},   {0x00200000, 0x100000, &m.wram_l},
      {0x05C00000, 0x80000, &m.kex1_vram}, {0x05C80000, 0x40000, &m.kex1_fb},
      {0x05E00000, 0x80000, &m.kex2_vram}, {0x05F00000, 0x1000, &m.kex2_cram},
      {0x05A00000, 0x80000, &m.sound_ram}, {0x00180000, 0x10000, &m.backup},
      {0x07F00000, 0x40000, &m.port_stack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.base);
    // An assertion, because the indexing below would run past the vector if the image were shorter
    // than its range.
    ASSERT_EQ(c.image->size(), c.size);
    m.write8(c.base, 0xA5);
    // The paths are crossed: the first byte is written plain and read through the alias, the last
    // the other way round. For wram_h the last byte is 0x060FFFFF, written here as 0x260FFFFF.
    m.write8(0x20000000 | (c.base + c.size - 1), 0x5A);
    EXPECT_EQ((*c.image)[0], 0xA5);
    EXPECT_EQ((*c.image)[c.size - 1], 0x5A);
    EXPECT_EQ(m.read8(0x20000000 | c.base), 0xA5u);
    EXPECT_EQ(m.read8(c.base + c.size - 1), 0x5Au);
  }
  EXPECT_TRUE(m.unmapped.empty());
}

// Each address gives 0x06000000 once cut to 27 bits: 0x0E000000 & 0x07FFFFFF and 0x3E000000 &
// 0x07FFFFFF, for example.
TEST_F(BusTest, AliasesReachTheSameBytes) {
  m.write32(0x06000000, 0x11223344);
  EXPECT_EQ(m.read32(0x26000000), 0x11223344u);  // cache-through
  EXPECT_EQ(m.read32(0x0E000000), 0x11223344u);  // wraps into the low 128 MB
  EXPECT_EQ(m.read32(0x3E000000), 0x11223344u);
  m.write16(0x26002000, 0xBEEF);
  EXPECT_EQ(m.read16(0x06002000), 0xBEEFu);
}

TEST_F(BusTest, ValuesAreBigEndianAndWritesKeepTheLowBits) {
  // The value has more than 16 bits on purpose: the leading 1 is dropped and 0x2345 is stored as
  // 0x23, 0x45.
  m.write16(0x06000010, 0x12345);
  EXPECT_EQ(m.wram_h[0x10], 0x23);
  EXPECT_EQ(m.wram_h[0x11], 0x45);
  EXPECT_EQ(m.read16(0x06000010), 0x2345u);
  m.write8(0x06000020, 0x1FF);
  EXPECT_EQ(m.read8(0x06000020), 0xFFu);
  m.write32(0x06000030, 0x89ABCDEF);
  EXPECT_EQ(m.read8(0x06000030), 0x89u);
  EXPECT_EQ(m.read16(0x06000032), 0xCDEFu);
}

// An access may cross a 4 KB page inside one image; it may not cross the image's end.
TEST_F(BusTest, SpansCrossingPagesInsideAnImageWork) {
  // CA FE lands on 0xFFE and 0xFFF, the end of the first page, and F0 0D on 0x1000 and 0x1001 in
  // the next.
  m.write32(0x06000FFE, 0xCAFEF00D);
  EXPECT_EQ(m.wram_h[0xFFE], 0xCA);
  EXPECT_EQ(m.wram_h[0x1001], 0x0D);
  EXPECT_EQ(m.read32(0x06000FFE), 0xCAFEF00Du);
  // An odd halfword over a page end of the sound RAM, through the cache-through alias. Nothing was
  // written there, so it reads zero; the empty log below shows that it was not refused.
  EXPECT_EQ(m.read16(0x25A00FFF), 0u);
  EXPECT_TRUE(m.unmapped.empty());
}

// The page table's edges: the last bytes a page holds whole, accesses running over a page end
// inside an image, the aliases up to the top of the masked space, and a one-page image.
TEST_F(BusTest, AccessesAtPageEdgesAndThroughAliasesReachTheirImageBytes) {
  struct Case {
    const char* what;
    uint32_t address;
    int size;
    std::vector<uint8_t>* image;
    // Written out by hand rather than computed from the address, so that the expected place does
    // not depend on the bus's own masking.
    uint32_t offset;
  };
  const Case cases[] = {
      {"last word a page holds", 0x06000FFC, 4, &m.wram_h, 0xFFC},
      {"last halfword a page holds", 0x06000FFE, 2, &m.wram_h, 0xFFE},
      {"last byte of a page", 0x06000FFF, 1, &m.wram_h, 0xFFF},
      {"word one byte over a page end", 0x06000FFD, 4, &m.wram_h, 0xFFD},
      {"halfword over a page end, cache-through", 0x26000FFF, 2, &m.wram_h, 0xFFF},
      {"word over a page end of work RAM low, cache-through", 0x20200FFE, 4, &m.wram_l, 0xFFE},
      {"the next alias block", 0x0E001000, 4, &m.wram_h, 0x1000},
      {"the top alias block", 0x3E0FFFFC, 4, &m.wram_h, 0xFFFFC},
      {"port stack's last word through the top alias", 0x3FF3FFFC, 4, &m.port_stack, 0x3FFFC},
      {"last word of the one-page colour RAM", 0x25F00FFC, 4, &m.kex2_cram, 0xFFC},
  };
  const uint8_t pattern[] = {0xA1, 0xB2, 0xC3, 0xD4};
  // The size is the index, so the entries for 0 and 3 are only fillers.
  const uint32_t value[] = {0, 0xA1, 0xA1B2, 0, 0xA1B2C3D4};  // by size: the pattern's first bytes, big-endian
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Put straight into the image, so the read is checked without relying on a bus write. It also
    // lets cases overlap, as those around 0xFFF do, since each sets its own bytes first.
    std::copy(pattern, pattern + c.size, c.image->begin() + c.offset);
    uint32_t read = 0;
    if (c.size == 1) read = m.read8(c.address);
    if (c.size == 2) read = m.read16(c.address);
    if (c.size == 4) read = m.read32(c.address);
    EXPECT_EQ(read, value[c.size]);
    if (c.size == 1) m.write8(c.address, 0x15);
    if (c.size == 2) m.write16(c.address, 0x1526);
    if (c.size == 4) m.write32(c.address, 0x15263748);
    // The three written values share their leading bytes, so one expected list cut to the access
    // size serves them all: a halfword leaves 0x15, 0x26.
    const std::vector<uint8_t> written(c.image->begin() + c.offset, c.image->begin() + c.offset + c.size);
    const std::vector<uint8_t> expected = {0x15, 0x26, 0x37, 0x48};
    EXPECT_EQ(written, std::vector<uint8_t>(expected.begin(), expected.begin() + c.size));
  }
  EXPECT_TRUE(m.unmapped.empty());
}

TEST_F(BusTest, UnmappedAccessesAreLoggedWithTheCallersAddress) {
  struct Case {
    const char* what;
    uint32_t address;
    int size;
    bool write;
    const char* message;
  };
  // A span must lie in one image even where two adjoin in guest space, as kex1_vram and kex1_fb
  // do. The rows with bits 30 or 31 set would hit work RAM if the mask were applied to them:
  // 0x46000000 & 0x07FFFFFF is 0x06000000.
  const Case cases[] = {
      {"straddles the end of wram_h", 0x060FFFFE, 4, false, "unmapped read of 4 bytes at 0x060FFFFE"},
      {"masked to address 0", 0x08000000, 1, false, "unmapped read of 1 bytes at 0x08000000"},
      {"guest address 0", 0x00000000, 2, true, "unmapped write of 2 bytes at 0x00000000"},
      {"straddles kex1_vram into kex1_fb", 0x05C7FFFE, 4, true, "unmapped write of 4 bytes at 0x05C7FFFE"},
      {"above the masked range", 0x40000000, 4, false, "unmapped read of 4 bytes at 0x40000000"},
      {"work RAM's address with bit 30 set", 0x46000000, 4, true, "unmapped write of 4 bytes at 0x46000000"},
      {"work RAM's address with bit 31 set", 0x86000010, 2, false, "unmapped read of 2 bytes at 0x86000010"},
      {"work RAM's address with both top bits set", 0xC6000FFF, 1, true, "unmapped write of 1 bytes at 0xC6000FFF"},
      {"last byte below 0x40000000, masked to unmapped", 0x3FFFFFFF, 1, false,
       "unmapped read of 1 bytes at 0x3FFFFFFF"},
      {"straddles the end of wram_h, cache-through", 0x260FFFFD, 4, true, "unmapped write of 4 bytes at 0x260FFFFD"},
      {"straddles the end of the one-page colour RAM", 0x05F00FFE, 4, false, "unmapped read of 4 bytes at 0x05F00FFE"},
      {"devices not attached yet", 0x25FE0000, 4, false, "unmapped read of 4 bytes at 0x25FE0000"},
      {"on-chip area not attached yet", 0xFFFFFFE2, 2, false, "unmapped read of 2 bytes at 0xFFFFFFE2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the count of one below belongs to this access alone.
    m.unmapped.clear();
    const std::string message = fatal_message([&] {
      if (c.write) {
        if (c.size == 1) m.write8(c.address, 0);
        if (c.size == 2) m.write16(c.address, 0);
        if (c.size == 4) m.write32(c.address, 0);
      } else {
        if (c.size == 1) m.read8(c.address);
        if (c.size == 2) m.read16(c.address);
        if (c.size == 4) m.read32(c.address);
      }
    });
    EXPECT_EQ(message, c.message);
    // The access is in the log although it ended in a fatal error, and with the caller's address,
    // not the masked one.
    ASSERT_EQ(m.unmapped.size(), 1u);
    EXPECT_EQ(m.unmapped[0], (UnmappedAccess{c.address, c.size, c.write}));
  }
  // The refused writes changed nothing.
  EXPECT_TRUE(std::all_of(m.wram_h.begin(), m.wram_h.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(BusTest, NonStrictUnmappedReadGivesZeroAndWriteIsDropped) {
  m.strict = false;
  EXPECT_EQ(m.read32(0x060FFFFE), 0u);
  m.write32(0x060FFFFE, 0xFFFFFFFF);
  // The last two bytes of wram_h lie inside the refused span; a straddling write must not store
  // even the part that fits.
  EXPECT_EQ(m.wram_h[0xFFFFE], 0);
  EXPECT_EQ(m.unmapped.size(), 2u);
}

TEST_F(BusTest, DevicesAreReachedThroughMaskAndOnChipUnmasked) {
  attach_devices(m);
  m.write8(0x25FE00A0, 0x7E);
  // The mask turns 0x25FE00A0 into 0x05FE00A0, which is register 0xA0 of the block at 0x05FE0000.
  EXPECT_EQ(m.device_at(0x05FE0000)->regs[0xA0], 0x7E);
  m.write16(0xFFFFFFE2, 0x8000);
  Device* on_chip = m.device_at(0xFFFFFE00);
  ASSERT_NE(on_chip, nullptr);
  EXPECT_EQ(on_chip->name, "SH-2 on-chip");
  // 0xFFFFFFE2 - 0xFFFFFE00 is 0x1E2, and the high byte of 0x8000 comes first.
  EXPECT_EQ(on_chip->regs[0x1E2], 0x80);
  EXPECT_EQ(m.read16(0xFFFFFFE2), 0x8000u);
  // The on-chip block is not masked: its low alias is no register block.
  EXPECT_EQ(fatal_message([&] { m.read16(0x07FFFFE2); }), "unmapped read of 2 bytes at 0x07FFFFE2");
  // Straddling the on-chip block's end (and the top of the address space).
  EXPECT_EQ(fatal_message([&] { m.read32(0xFFFFFFFE); }), "unmapped read of 4 bytes at 0xFFFFFFFE");
}

TEST_F(BusTest, HostPointerOnlyForSpansInsideOneRamImage) {
  // Attached so that the null for 0x05D00000 below comes from a device region and not from an
  // empty one.
  attach_devices(m);
  EXPECT_EQ(m.host_pointer(0x06002000, 0x8000), m.wram_h.data() + 0x2000);
  EXPECT_EQ(m.host_pointer(0x26002000, 0x8000), m.wram_h.data() + 0x2000);
  EXPECT_EQ(m.host_pointer(0x06000000, 0x100000), m.wram_h.data());
  EXPECT_EQ(m.host_pointer(0x06000000, 0x100001), nullptr);
  EXPECT_EQ(m.host_pointer(0x05D00000, 2), nullptr);  // a device region
  EXPECT_EQ(m.host_pointer(0x08000000, 1), nullptr);
  // Lengths that would wrap a 32-bit span check round into a match.
  EXPECT_EQ(m.host_pointer(0x06000010, std::numeric_limits<uint32_t>::max()), nullptr);
  // 0x06000010 + 0xFFFFFFF0 is 0x106000000, which 32 bits cut to 0x06000000, an end that would
  // seem to lie inside wram_h.
  EXPECT_EQ(m.host_pointer(0x06000010, 0xFFFFFFF0), nullptr);
  // A refused pointer request is only answered with null; unlike a refused read or write it leaves
  // no log entry.
  EXPECT_TRUE(m.unmapped.empty());
}

TEST_F(BusTest, DeviceAtGivesNullForRamAndUnmapped) {
  EXPECT_EQ(m.device_at(0x05FE0000), nullptr);  // before attach
  attach_devices(m);
  EXPECT_EQ(m.device_at(0x06000000), nullptr);
  EXPECT_EQ(m.device_at(0x00000000), nullptr);
  // Offset 0x11F is the last byte of this block and 0x120 is already outside it, so the two lines
  // fix where it ends. The first also shows that the lookup accepts the cache-through alias.
  EXPECT_EQ(m.device_at(0x25F8011F)->name, "KEX2 regs");
  EXPECT_EQ(m.device_at(0x05F80120), nullptr);
}

}  // namespace
}  // namespace kelvarn::orv
