// The general routines of page 0x0601d and the runtime library's memmove and strncpy.
#include <vector>

#include "game/call_guest.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06035000.h"
#include "game/port_registry.h"
#include "game/sh2_onchip.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using GuestUtilityTest = PortTest;

// Source and destination lie 0x4000 bytes apart, so the short copies here overlap only where a
// test picks overlapping addresses on purpose.
constexpr uint32_t kSrc = 0x060C0000;
constexpr uint32_t kDst = 0x060C4000;
constexpr uint32_t kCells = 0x25E38000;  // KEX2 video RAM

// Reads byte by byte in ascending guest addresses, so it works from unaligned addresses and lists
// the bytes in the order the guest sees them.
std::vector<uint8_t> guest_bytes(orv::Machine& m, uint32_t at, uint32_t n) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < n; ++i) out.push_back(uint8_t(m.read8(at + i)));
  return out;
}

TEST_F(GuestUtilityTest, RandomNumbersAndBcd) {
  // The expected values fit next = 5 * seed + 13623, with the result stored as the new seed: 0
  // gives 13623, then 5 * 13623 + 13623 = 81738. Each call therefore depends on the one before it.
  m.write32(kRandomSeed, 0);
  EXPECT_EQ(f_0601d6cc(), 13623u);
  EXPECT_EQ(f_0601d6cc(), 81738u);
  EXPECT_EQ(f_0601d6cc(), 422313u);
  m.write32(kRandomSeed, 0xFFFFFFFF);
  EXPECT_EQ(f_0601d6cc(), 13618u);  // wraps modulo 2^32
  EXPECT_EQ(m.read32(kRandomSeed), 13618u);

  // The high nibble counts tens and the low one ones, without a check that either is a decimal
  // digit: 0xAF gives 10 * 10 + 15 = 115.
  const std::pair<uint8_t, uint32_t> bcd[] = {{0x59, 59}, {0x00, 0}, {0x99, 99}, {0xAF, 115}};
  for (auto [in, out] : bcd) EXPECT_EQ(f_0601d740(in), out) << int(in);
}

TEST_F(GuestUtilityTest, DmaCopyLeavesTheChannelRegistersAsATransferWould) {
  for (uint32_t i = 0; i < 3; ++i) m.write32(kSrc + 4 * i, 0x11111111 * (i + 1));
  // Start values that differ from the expected end values, so the checks for 1 in kDmaor and 0x11
  // in the cache control byte prove that the routine wrote them.
  m.write32(kDmaor, 2);  // an address error pending
  m.write8(kCacheControl, 0);
  // The count is in 32-bit words, so 3 moves 12 bytes and both address registers end 12 past their
  // start. The word after that must stay zero.
  EXPECT_EQ(f_0601d644(kSrc, kDst, 3), 0x11u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(m.read32(kDst + 4 * i), 0x11111111 * (i + 1));
  EXPECT_EQ(m.read32(kDst + 12), 0u);
  EXPECT_EQ(m.read32(kSar0), kSrc + 12);
  EXPECT_EQ(m.read32(kDar0), kDst + 12);
  EXPECT_EQ(m.read32(kTcr0), 0u);
  EXPECT_EQ(m.read32(kChcr0), 0u);
  EXPECT_EQ(m.read32(kDmaor), 1u);
  EXPECT_EQ(m.read8(kCacheControl), 0x11u);

  // Cleared again, since the first copy left 0x11 there and would hide a missing write in the
  // zero-count case.
  m.write8(kCacheControl, 0);
  EXPECT_EQ(f_0601d644(kSrc, kDst + 0x100, 0), 0x11u);  // copies nothing, registers as ever
  EXPECT_EQ(m.read32(kSar0), kSrc);
  EXPECT_EQ(m.read32(kDar0), kDst + 0x100);
  EXPECT_EQ(m.read32(kDst + 0x100), 0u);
  EXPECT_EQ(m.read8(kCacheControl), 0x11u);
}

TEST_F(GuestUtilityTest, DmaListStopsAtASourceThatIsZeroOrNegative) {
  m.write32(kSrc, 0xCAFEF00D);
  for (uint32_t end : {0u, 0x80000000u}) {
    // A list entry is three longs: source, destination and count. The ending entry still carries a
    // usable destination and a count of 1, so a routine that missed the end would go on to copy.
    m.write32(0x060C1000, end);
    m.write32(0x060C1004, kDst);
    m.write32(0x060C1008, 1);
    f_0601d624(0x060C1000);
    EXPECT_EQ(m.read32(kDst), 0u) << end;
  }
  // Two copies, then the end.
  m.write32(kSrc + 4, 0x12345678);
  // The destinations leave a gap of one word, so a copy that runs too long would show. The third
  // source has its top bit and its lowest bit set: the sign ends the list, not one particular
  // value.
  const uint32_t list[] = {kSrc, kDst, 1, kSrc + 4, kDst + 8, 1, 0x80000001, kDst + 16, 1};
  for (uint32_t i = 0; i < 9; ++i) m.write32(0x060C1000 + 4 * i, list[i]);
  f_0601d624(0x060C1000);
  EXPECT_EQ(m.read32(kDst), 0xCAFEF00Du);
  EXPECT_EQ(m.read32(kDst + 8), 0x12345678u);
  EXPECT_EQ(m.read32(kDst + 16), 0u);
}

TEST_F(GuestUtilityTest, CopiesAndFillsReturnTheirLastElement) {
  const uint8_t bytes[] = {0x01, 0x7F, 0x80};
  for (uint32_t i = 0; i < 3; ++i) m.write8(kSrc + i, bytes[i]);
  // The byte copy returns its last byte sign-extended: 0x80 becomes 0xFFFFFF80, while 0x7F stays
  // 0x7F when the count is 2.
  EXPECT_EQ(f_0601d674(kSrc, kDst, 3), 0xFFFFFF80u);
  EXPECT_EQ(f_0601d674(kSrc, kDst, 2), 0x7Fu);
  // The shorter second copy rewrote the same first two bytes, so the 0x80 of the first copy is
  // still there and the fourth byte was never written.
  EXPECT_EQ(m.read32(kDst), 0x017F8000u);

  m.write32(kSrc, 0xAABBCCDD);
  m.write32(kSrc + 4, 0x11223344);
  // This count is in 32-bit words. The result is the second word, and the word at offset 0x18 lies
  // just past the copy.
  EXPECT_EQ(f_0601d694(kSrc, kDst + 0x10, 2), 0x11223344u);
  EXPECT_EQ(m.read32(kDst + 0x10), 0xAABBCCDDu);
  EXPECT_EQ(m.read32(kDst + 0x18), 0u);

  // The fill takes the value first, then the destination and a count of words. Two words end at
  // offset 0x24, so offset 0x28 must stay zero.
  f_0601d6bc(0x5A5A5A5A, kDst + 0x20, 2);
  EXPECT_EQ(m.read32(kDst + 0x24), 0x5A5A5A5Au);
  EXPECT_EQ(m.read32(kDst + 0x28), 0u);
}

// The guest copies run upward one element at a time: onto a later overlapping address they repeat
// the first elements, onto an earlier one they move the area down whole. Odd lengths and unaligned
// byte addresses take the same path.
TEST_F(GuestUtilityTest, CopiesRunUpwardOverOverlappingAreas) {
  struct Case {
    const char* what;
    // Chooses the routine: true runs the word copy f_0601d694, false the byte copy f_0601d674. The
    // unit of count changes with it.
    bool words;
    uint32_t from, to, count;  // offsets from kSrc; bytes or words
    std::vector<uint8_t> after;  // the 12 bytes at kSrc
  };
  // In the first case byte 1 goes to 2, then the new byte 2 goes to 3, and so on, so the value 1
  // fills offsets 2 to 6. In the second, each source byte is read before the copy overwrites it.
  const Case cases[] = {
      {"bytes onto a later address", false, 1, 2, 5, {0, 1, 1, 1, 1, 1, 1, 7, 8, 9, 10, 11}},
      {"bytes onto an earlier address", false, 3, 1, 5, {0, 3, 4, 5, 6, 7, 6, 7, 8, 9, 10, 11}},
      {"words onto a later address", true, 0, 4, 2, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}},
      {"words onto an earlier address", true, 4, 0, 2, {4, 5, 6, 7, 8, 9, 10, 11, 8, 9, 10, 11}},
  };
  for (const Case& c : cases) {
    // The pattern is rebuilt for every case because the copies change the source area itself.
    for (uint32_t i = 0; i < 12; ++i) m.write8(kSrc + i, uint8_t(i));
    if (c.words) f_0601d694(kSrc + c.from, kSrc + c.to, c.count);
    else f_0601d674(kSrc + c.from, kSrc + c.to, c.count);
    EXPECT_EQ(guest_bytes(m, kSrc, 12), c.after) << c.what;
  }
}

// The channel's source register ends past the area at the address the guest gave, cache-through
// alias included, not at the masked one.
TEST_F(GuestUtilityTest, DmaCopyKeepsTheGuestsAddressesInTheRegisters) {
  m.write32(kSrc, 0x01020304);
  f_0601d644(kSrc | 0x20000000, kDst | 0x20000000, 1);
  // Read back through the plain address: both aliases reach the same memory, although the
  // registers checked next keep the 0x20000000 bit.
  EXPECT_EQ(m.read32(kDst), 0x01020304u);
  EXPECT_EQ(m.read32(kSar0), (kSrc | 0x20000000) + 4);
  EXPECT_EQ(m.read32(kDar0), (kDst | 0x20000000) + 4);
}

TEST_F(GuestUtilityTest, LoopsCountingDownFromZeroAreFatalErrors) {
  // The lambdas capture nothing, as the addresses are compile-time constants, and so convert to
  // plain function pointers. In the last two cases the zero is the number of rows; the width is 4.
  const std::pair<const char*, void (*)()> cases[] = {
      {"0x0601d674: count 0", [] { f_0601d674(kSrc, kDst, 0); }},
      {"0x0601d694: count 0", [] { f_0601d694(kSrc, kDst, 0); }},
      {"0x0601d6bc: count 0", [] { f_0601d6bc(1, kDst, 0); }},
      {"0x0601db80: count 0", [] { f_0601db80(kSrc, kSrc, kDst, 0, 0x8000); }},
      {"0x0601d93c: count 0", [] { f_0601d93c(kSrc, kCells, 0, 0, 4); }},
      {"0x0601d9a6: count 0", [] { f_0601d9a6(1, kCells, 0x00040000); }},
  };
  for (const auto& [prefix, run] : cases) {
    EXPECT_EQ(fatal_text(run), std::string(prefix) + " (the SH-2 loop would run 2^32 times)");
  }
  // These two writers take their size from the first long of the source, width in the high half
  // and height in the low half, so the zero must be placed in memory instead of passed as an
  // argument.
  m.write32(kSrc, 0x00020000);  // a block of 2 x 0
  EXPECT_EQ(fatal_text([] { f_0601d938(kSrc, kCells, 0); }), "0x0601d938: count 0 (the SH-2 loop would run 2^32 times)");
  EXPECT_EQ(fatal_text([] { f_0601d964(kSrc, kCells, 0); }), "0x0601d964: count 0 (the SH-2 loop would run 2^32 times)");
  // The copies and the blend above were aimed at kDst, so a zero here shows that they stopped
  // before writing.
  EXPECT_EQ(m.read32(kDst), 0u);
}

TEST_F(GuestUtilityTest, CellWritersAddTheBaseRowByRow) {
  // The first long is the size, and the 16-bit cells follow packed two to a long. With base 0x100
  // the row 1 2 becomes 0x0101 0x0102, and the next row starts 128 bytes on.
  const uint32_t block16[] = {0x00020002, 0x00010002, 0x00030004};  // 2 x 2: 1 2 / 3 4
  for (uint32_t i = 0; i < 3; ++i) m.write32(kSrc + 4 * i, block16[i]);
  f_0601d938(kSrc, kCells, 0x100);
  EXPECT_EQ(m.read32(kCells), 0x01010102u);
  EXPECT_EQ(m.read32(kCells + 128), 0x01030104u);
  EXPECT_EQ(m.read16(kCells + 4), 0u);
  EXPECT_EQ(m.read16(kCells + 256), 0u);

  // Starts at kSrc + 4 to skip the size long, because this entry point takes rows and width as
  // arguments. Cells 1, 2, 3 plus 0xFFFF are 0x10000 to 0x10002, which keep 0, 1 and 2.
  f_0601d93c(kSrc + 4, kCells + 0x1000, 0xFFFF, 1, 3);  // cells cut to 16 bits
  EXPECT_EQ(m.read16(kCells + 0x1000), 0x0000u);
  EXPECT_EQ(m.read16(kCells + 0x1002), 0x0001u);
  EXPECT_EQ(m.read16(kCells + 0x1004), 0x0002u);
  // A width of 0 is harmless here, unlike a row count of 0, which is a fatal error.
  f_0601d93c(kSrc + 4, kCells + 0x2000, 7, 2, 0);  // width 0: nothing
  EXPECT_EQ(m.read32(kCells + 0x2000), 0u);

  const uint32_t block32[] = {0x00010002, 0x10, 0x20};  // 1 x 2 of 32-bit cells
  for (uint32_t i = 0; i < 3; ++i) m.write32(kSrc + 0x40 + 4 * i, block32[i]);
  // Rows of 32-bit cells are 256 bytes apart, twice the step of the 16-bit writers, so the second
  // cell lands at 0x3100.
  f_0601d964(kSrc + 0x40, kCells + 0x3000, 0x00100000);
  EXPECT_EQ(m.read32(kCells + 0x3000), 0x00100010u);
  EXPECT_EQ(m.read32(kCells + 0x3100), 0x00100020u);
  EXPECT_EQ(m.read32(kCells + 0x3004), 0u);
}

TEST_F(GuestUtilityTest, FillsWritePackedSizes) {
  EXPECT_EQ(f_0601d986(0xABCD, kCells, 0x00040000), 128u);  // height 0: nothing
  EXPECT_EQ(m.read16(kCells), 0u);
  // The low half of the size is a signed height: 0xFFFF is -1 and writes nothing. The result is
  // 128 here too, as with height 0.
  EXPECT_EQ(f_0601d986(0xABCD, kCells, 0x0002FFFF), 128u);  // negative height: nothing
  EXPECT_EQ(m.read16(kCells), 0u);
  // Width 2 and height 3: each row is one long of two equal cells. The checks after it cover the
  // cell to the right and the row below, at 3 * 128 = 384.
  f_0601d986(0xABCD, kCells, 0x00020003);
  for (uint32_t row = 0; row < 3; ++row) EXPECT_EQ(m.read32(kCells + 128 * row), 0xABCDABCDu) << row;
  EXPECT_EQ(m.read16(kCells + 4), 0u);
  EXPECT_EQ(m.read16(kCells + 384), 0u);

  f_0601d9a6(0x12345678, kCells + 0x1000, 0x00010002);
  EXPECT_EQ(m.read32(kCells + 0x1000), 0x12345678u);
  EXPECT_EQ(m.read32(kCells + 0x1100), 0x12345678u);
  EXPECT_EQ(m.read32(kCells + 0x1004), 0u);
  EXPECT_EQ(m.read32(kCells + 0x1200), 0u);
}

TEST_F(GuestUtilityTest, ColourBlendPerChannel) {
  struct Blend {
    uint32_t a, b, t, out;
  };
  // t runs from 0, all a, to 65536, all b, and the three 5-bit channels are mixed separately.
  // Halfway between 31 and 0 is 15.5, which becomes 15 in either direction; three such channels
  // pack to 0x3DEF.
  const Blend cases[] = {
      {0x7FFF, 0x0000, 32768, 0x3DEF},  // each channel 31 becomes 15
      {0x7FFF, 0x0000, 0, 0x7FFF},
      {0x1234, 0x4321, 65536, 0x4321},
      {0x0000, 0x7FFF, 32768, 0x3DEF},
      {0x001F, 0x7C00, 65536, 0x7C00},
  };
  for (const Blend& c : cases) EXPECT_EQ(f_0601db9a(c.a, c.b, c.t), c.out) << std::hex << c.a << " " << c.b;

  m.write32(kSrc, 0x7FFF001F);
  m.write32(kSrc + 0x10, 0x00007C00);
  // The count is in 16-bit colours, two to a long. The second pair mixes 0x001F with 0x7C00: both
  // outer channels become 15, giving 0x3C0F.
  f_0601db80(kSrc, kSrc + 0x10, kDst, 2, 32768);
  EXPECT_EQ(m.read32(kDst), 0x3DEF3C0Fu);
  EXPECT_EQ(m.read16(kDst + 4), 0u);
}

TEST_F(GuestUtilityTest, PolygonStatisticsSumBothCpus) {
  // The two blocks are 0x800 bytes apart and use the same offsets. Their values differ by a factor
  // of ten, so a sum with a wrong or missing part cannot pass.
  m.write16(0x060D1400 + 0xAA, 10), m.write16(0x060D1400 + 0x86, 20), m.write16(0x060D1400 + 0xA8, 30);
  m.write16(0x060D1C00 + 0xAA, 1), m.write16(0x060D1C00 + 0x86, 2), m.write16(0x060D1C00 + 0xA8, 3);
  f_0601d756();
  // In order: the sums of offsets 0xAA and 0x86, those two values from the first block, the same
  // two from the second, and last the sum of offset 0xA8.
  const uint32_t expected[] = {11, 22, 10, 20, 1, 2, 33};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(m.read16(0x060D0034 + 2 * i), expected[i]) << i;
  EXPECT_EQ(m.read8(kCacheControl), 0x11u);
}

TEST_F(GuestUtilityTest, EachOfTheThreeCachePurgeRoutinesPurges) {
  // call_guest finds a routine by its guest address, so the handlers have to be registered first.
  register_port_handlers(m);
  for (uint32_t routine : {0x0600d38cu, 0x06010fb0u, 0x06010fd4u}) {
    m.write8(kCacheControl, 0);
    EXPECT_EQ(call_guest(routine, 1, 2, 3, 4), 0u) << std::hex << routine;
    EXPECT_EQ(m.read8(kCacheControl), 0x11u) << std::hex << routine;
  }
}

TEST_F(GuestUtilityTest, VisibilityOfAnOriginAgainstTheViewWindow) {
  // The tested point sits in the matrix at offsets 12, 28 and 44 for x, y and z. The other
  // elements are left unset.
  constexpr uint32_t kMatrix = 0x060C9000;
  m.write16(0x060D148C, 256);                 // focal length
  m.write32(0x060D1418, (160u << 16) | 112);  // half screen width and height
  struct Case {
    uint32_t z;
    int32_t x, y;
    // Half the size widens the window. At z = 1.0 a size of 512 is a radius of 256, or one pixel,
    // which brings a point at 161 back to the edge at 160.
    uint32_t size;
    bool visible;
  };
  // With z = 1.0 a point's screen offset is its x / 256.
  const Case cases[] = {
      {0, 0, 0, 0, false},          {0xFA0000, 0, 0, 0, false},          {0xFFFFFFFF, 0, 0, 0, false},
      {1, 0, 0, 0, true},           {0xF9FFFF, 0, 0, 0, true},           {0x10000, 160 * 256, 0, 0, true},
      {0x10000, 161 * 256, 0, 0, false}, {0x10000, 161 * 256, 0, 512, true}, {0x10000, -161 * 256, 0, 0, false},
      {0x10000, -161 * 256, 0, 512, true}, {0x10000, 0, 113 * 256, 0, false}, {0x10000, 0, -112 * 256, 0, true},
      // z = 1 makes the scale 2^40, clamped to 0x7FFFFFFF: x = 200 lands at 99, inside.
      {1, 200, 0, 0, true},               {1, 330, 0, 0, false},
      // The size is unsigned: 0xFFFFFFFF is a radius of 0x7FFFFFFF, not -1.
      {0x10000, 1000 * 256, 0, 0xFFFFFFFF, true},
      // Screen offsets are floored: -160.004 is -161, outside; toward zero it would be -160.
      {0x10000, -160 * 256 - 1, 0, 0, false},  {0x10000, 0, -112 * 256 - 1, 0, false},
  };
  for (const Case& c : cases) {
    m.write32(kMatrix + 44, c.z);
    m.write32(kMatrix + 12, uint32_t(c.x));
    m.write32(kMatrix + 28, uint32_t(c.y));
    EXPECT_EQ(f_0601d8d4(kMatrix, c.size), c.visible) << std::hex << c.z << " " << c.x << " " << c.y;
  }
  // The focal length is signed: -256 mirrors the point, which stays inside; unsigned it would be
  // 65280 and throw the point far outside.
  m.write16(0x060D148C, 0xFF00);
  m.write32(kMatrix + 44, 0x10000);
  m.write32(kMatrix + 12, uint32_t(100 * 256));
  m.write32(kMatrix + 28, 0);
  EXPECT_TRUE(f_0601d8d4(kMatrix, 0));
  // 161 mirrors to -161, one pixel beyond the left edge, so a mirrored point is still held to the
  // window.
  m.write32(kMatrix + 12, uint32_t(161 * 256));
  EXPECT_FALSE(f_0601d8d4(kMatrix, 0));
}

// The handler is a plain function without state of its own, so it counts in a global, which the
// test resets before use.
uint32_t hook_calls;
uint32_t count_hook(uint32_t, uint32_t, uint32_t, uint32_t) { return ++hook_calls; }

TEST_F(GuestUtilityTest, FrameHookRunsOnlyWhenSet) {
  m.add_handler(0x06001200, count_hook, "hook");
  hook_calls = 0;
  // Nothing has been written to kFrameHook yet, so this call must return without running the
  // handler already registered at 0x06001200.
  f_0601dbe4();
  EXPECT_EQ(hook_calls, 0u);
  m.write32(kFrameHook, 0x06001200);
  f_0601dbe4();
  EXPECT_EQ(hook_calls, 1u);
}

TEST_F(GuestUtilityTest, MemmoveKeepsOverlappingBytesWhole) {
  m.write32(kSrc, 0x01020304);
  // The arguments are destination, source and byte count, and the result is the destination.
  // Moving up by one, an ascending byte copy would have repeated the 1 throughout.
  EXPECT_EQ(f_06035ba8(kSrc + 1, kSrc, 4).value, kSrc + 1);
  EXPECT_EQ(guest_bytes(m, kSrc, 5), (std::vector<uint8_t>{1, 1, 2, 3, 4}));
  EXPECT_EQ(f_06035ba8(kSrc, kSrc + 1, 4).value, kSrc);
  EXPECT_EQ(guest_bytes(m, kSrc, 5), (std::vector<uint8_t>{1, 2, 3, 4, 4}));
  f_06035ba8(kSrc, kSrc, 4);
  EXPECT_EQ(guest_bytes(m, kSrc, 5), (std::vector<uint8_t>{1, 2, 3, 4, 4}));
  // Odd lengths at unaligned addresses, in both orders.
  for (uint32_t i = 0; i < 12; ++i) m.write8(kSrc + i, uint8_t(i));
  // Bytes 1 to 7 move to offsets 4 to 10, overlapping at 4 to 7. The move back then restores
  // offsets 1 to 7 and leaves 5, 6, 7 behind at 8 to 10.
  f_06035ba8(kSrc + 4, kSrc + 1, 7);
  EXPECT_EQ(guest_bytes(m, kSrc, 12), (std::vector<uint8_t>{0, 1, 2, 3, 1, 2, 3, 4, 5, 6, 7, 11}));
  f_06035ba8(kSrc + 1, kSrc + 4, 7);
  EXPECT_EQ(guest_bytes(m, kSrc, 12), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 11}));
}

TEST_F(GuestUtilityTest, StrncpyPadsWithZerosAndAddsNoNulToALongString) {
  // Non-zero filler, so that the zeros after "ABC" must come from the padding. It covers eight
  // bytes; the ninth byte read below is memory that the call must leave at zero.
  for (uint32_t i = 0; i < 8; ++i) m.write8(kDst + i, 0xEE);
  m.write32(kSrc, 0x41424300);  // "ABC"
  EXPECT_EQ(f_06035c04(kDst, kSrc, 8).value, kDst);
  EXPECT_EQ(guest_bytes(m, kDst, 9), (std::vector<uint8_t>{'A', 'B', 'C', 0, 0, 0, 0, 0, 0}));

  const char* ten = "ABCDEFGHIJ";
  for (uint32_t i = 0; i <= 10; ++i) m.write8(kSrc + 0x10 + i, uint8_t(ten[i]));
  // Marks the byte just past the eight copied. It must still be 0xEE afterwards, where a
  // terminator would have put 0.
  m.write8(kDst + 0x18, 0xEE);
  f_06035c04(kDst + 0x10, kSrc + 0x10, 8);
  EXPECT_EQ(guest_bytes(m, kDst + 0x10, 9), (std::vector<uint8_t>{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0xEE}));
}

}  // namespace
}  // namespace kelvarn::game
