/*
 * Checks the table of odd pads kept by address: setting, settling, erasing, copying and listing by
 * range. The tests share that table through SaveFixture, set pads in it, run an operation and
 * compare what find_odd_pad(), stored_addresses() or the range listing then gives.
 */
#include <gtest/gtest.h>

#include "game/save_odd_pads.h"
#include "save_fixture.h"

namespace kelvarn::game::test {
namespace {

using OddPads = SaveFixture;

std::vector<uint32_t> stored_addresses() {
  std::vector<uint32_t> keys;
  for (const auto& [address, pad] : odd_pads()) keys.push_back(address);
  return keys;
}

TEST_F(OddPads, SettleChangesOnlyAPendingPad) {
  set_odd_pad(0x002C0010, 0x30, 0x8000);
  EXPECT_EQ(find_odd_pad(0x002C0010), (OddPad{0x8000, 0x30, true}));
  // Settling swaps in the final half_pad and clears the pending flag; the cleared flag makes the
  // second call a no-op.
  settle_odd_pad(0x002C0010, 0x4000);
  EXPECT_EQ(find_odd_pad(0x002C0010), (OddPad{0x4000, 0x30, false}));
  settle_odd_pad(0x002C0010, 0x1234);  // already settled
  settle_odd_pad(0x002C0012, 0x1234);  // none there
  EXPECT_EQ(find_odd_pad(0x002C0010), (OddPad{0x4000, 0x30, false}));
  EXPECT_FALSE(find_odd_pad(0x002C0012));
}

TEST_F(OddPads, EraseTakesTheHalfOpenRangeAndNeverWrapsRoundTheAddressSpace) {
  for (uint32_t a : {0x0u, 0x100u, 0x102u, 0x104u, 0xFFFFFFFEu}) set_odd_pad(a, 0, 1);
  erase_odd_pads(0x100, 4);
  EXPECT_EQ(stored_addresses(), (std::vector<uint32_t>{0x0, 0x104, 0xFFFFFFFE}));
  erase_odd_pads(0xFFFFFFF0, 0x20);  // to the top, not round to 0x10
  EXPECT_EQ(stored_addresses(), (std::vector<uint32_t>{0x0, 0x104}));
}

TEST_F(OddPads, CopyTakesOverlappingSourcesBeforeErasingTheDestination) {
  set_odd_pad(0x1000, 0x10, 1);
  set_odd_pad(0x1002, 0x20, 2);
  set_odd_pad(0x1004, 0x30, 3);  // inside the destination, not in the source
  // The ranges share 0x1002: erasing the destination, 0x1002 to 0x1005, first would lose the value
  // 2 before it reached 0x1004.
  copy_odd_pads(0x1000, 0x1002, 4);
  EXPECT_EQ(stored_addresses(), (std::vector<uint32_t>{0x1000, 0x1002, 0x1004}));
  EXPECT_EQ(find_odd_pad(0x1002)->half_pad, 1);
  EXPECT_EQ(find_odd_pad(0x1004)->half_pad, 2);
  EXPECT_EQ(find_odd_pad(0x1000)->half_pad, 1);  // the source stays
}

TEST_F(OddPads, PadsInARangeAreGivenAsOffsets) {
  set_odd_pad(0x2000, 0x10, 0x8000);
  set_odd_pad(0x2010, 0x20, 0x0400);
  set_odd_pad(0x2020, 0x30, 0x0100);
  // The range ends just before 0x2020, and 0x2010 - 0x2002 gives 0x0E. The pad comes out with its
  // pending flag false though it was never settled.
  EXPECT_EQ(odd_pads_in(0x2002, 0x1E),
            (std::vector<SidePad>{{0x0E, {0x0400, 0x20, false}}}));
}

}  // namespace
}  // namespace kelvarn::game::test
