#include "machine/block_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kelvarn::orv {
namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = uint8_t(i * 7 + (i >> 12));
  return bytes;
}

TEST(CopyChangedTest, MakesTheTargetEqualAndSaysWhetherAnythingDiffered) {
  struct Case {
    const char* what;
    size_t size;
    std::vector<size_t> changed;  // bytes of the target that differ from the source
  };
  const Case cases[] = {
      {"empty", 0, {}},
      {"nothing differs", 0x3005, {}},
      {"one byte", 1, {0}},
      {"first byte", 0x3005, {0}},
      {"last byte of a whole block", 0x1000, {0xFFF}},
      {"both sides of a block edge", 0x3005, {0xFFF, 0x1000}},
      {"last byte of a short last block", 0x3005, {0x3004}},
      {"first byte of a short last block", 0x1001, {0x1000}},
      {"every block", 0x3005, {0x800, 0x1FFF, 0x2000, 0x3004}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> from = pattern(c.size);
    std::vector<uint8_t> to = from;
    for (size_t at : c.changed) to[at] ^= 0x5A;
    const uint8_t* where = to.data();
    EXPECT_EQ(copy_changed(to, from), !c.changed.empty());
    EXPECT_TRUE(to == from);
    EXPECT_EQ(to.data(), where);  // copied in place
  }
}

TEST(CopyChangedTest, OneChangedBitAnywhereInAWholeBlockIsFound) {
  // The whole blocks are compared many bytes at a time: every byte and both end bits of it.
  const std::vector<uint8_t> from = pattern(0x2000);
  for (size_t at = 0x1000; at < 0x2000; ++at)
    for (uint8_t bit : {uint8_t(0x01), uint8_t(0x80)}) {
      std::vector<uint8_t> to = from;
      to[at] ^= bit;
      ASSERT_TRUE(copy_changed(to, from)) << at;
      ASSERT_TRUE(to == from) << at;
    }
}

// Told which blocks may differ, the copy looks at those only and says which it copied.
TEST(CopyChangedTest, OnlyTheFlaggedBlocksAreComparedAndTheCopiedOnesReported) {
  const std::vector<uint8_t> from = pattern(0x4800);
  std::vector<uint8_t> to = from;
  for (size_t at : {size_t(0x0010), size_t(0x1FFF), size_t(0x3000), size_t(0x4700)}) to[at] ^= 1;  // blocks 0, 1, 3, 4
  std::vector<bool> blocks = {false, true, true, true, false};
  std::vector<uint8_t> expected = from;
  expected[0x0010] ^= 1;  // left as it was: not flagged
  expected[0x4700] ^= 1;
  EXPECT_TRUE(copy_changed_blocks(to.data(), from.data(), from.size(), &blocks));
  EXPECT_TRUE(to == expected);
  EXPECT_EQ(blocks, (std::vector<bool>{false, true, false, true, false}));
  std::vector<bool> none(5);
  EXPECT_FALSE(copy_changed_blocks(to.data(), from.data(), from.size(), &none));
}

TEST(CopyChangedTest, ATargetOfAnotherSizeBecomesACopy) {
  const std::vector<uint8_t> from = pattern(0x2003);
  for (size_t size : {size_t(0), size_t(0x2002), size_t(0x2004), size_t(0x5000)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> to(size, 0xEE);
    EXPECT_TRUE(copy_changed(to, from));
    EXPECT_TRUE(to == from);
  }
}

}  // namespace
}  // namespace kelvarn::orv
