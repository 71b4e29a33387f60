// The screen lists: pictures, colours and KEX2 registers.
#include <gtest/gtest.h>

#include "game/port/page_0602d000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using ScreenLists = PortTest;

TEST_F(ScreenLists, ListsReturnTheAddressAfterThemAndMoveSourcesByTheBase) {
  constexpr uint32_t kList = 0x06050000;
  struct Block {
    uint32_t source;
    uint16_t destination, longs;
  };
  const Block blocks[] = {{0x100, 0, 1}, {0x104, 0x20, 1}};
  m.write32(kList, 2);
  for (uint32_t i = 0; i < 2; ++i) {
    m.write32(kList + 4 + 8 * i, blocks[i].source);
    m.write16(kList + 8 + 8 * i, blocks[i].destination);
    m.write16(kList + 10 + 8 * i, blocks[i].longs);
  }
  m.write32(0x06060100, 0xAAAA5555);
  m.write32(0x06060104, 0x12345678);
  // Each source is added to the base, 0x06060000 + 0x100 for the first block. The returned address
  // lies past 4 bytes of count and two 8-byte blocks, 20 in all.
  EXPECT_EQ(f_0602d330(kList, 0x06060000), kList + 20);
  EXPECT_EQ(m.read32(0x060B8000), 0xAAAA5555u);
  EXPECT_EQ(m.read32(0x060B8020), 0x12345678u);
  // The same list is reused for registers: offset and value overwrite the first block's source,
  // and with a count of 1 the list ends after 4 + 4 = 8 bytes.
  m.write16(kList + 4, 0x00E0);  // the first register pair
  m.write16(kList + 6, 0x1234);
  m.write32(kList, 1);
  EXPECT_EQ(f_0602d370(kList), kList + 8);
  EXPECT_EQ(m.read16(0x25F800E0), 0x1234u);
}

}  // namespace
}  // namespace kelvarn::game
