// The screen lists: pictures, colours and KEX2 registers.
#include <gtest/gtest.h>

#include "game/port/page_0602d000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using ScreenLists = PortTest;

TEST_F(ScreenLists, ListsReturnTheAddressAfterThemAndMoveSourcesByTheBase) {
  constexpr uint32_t kList = 0x06050000;
  m.write32(kList, 2);
  m.write32(kList + 4, 0x00000100);
  m.write16(kList + 8, 0);
  m.write16(kList + 10, 1);
  m.write32(kList + 12, 0x00000104);
  m.write16(kList + 16, 0x20);
  m.write16(kList + 18, 1);
  m.write32(0x06060100, 0xAAAA5555);
  m.write32(0x06060104, 0x12345678);
  EXPECT_EQ(f_0602d330(kList, 0x06060000), kList + 20);
  EXPECT_EQ(m.read32(0x060B8000), 0xAAAA5555u);
  EXPECT_EQ(m.read32(0x060B8020), 0x12345678u);
  m.write32(kList, 0);
  EXPECT_EQ(f_0602d370(kList), kList + 4);
}

}  // namespace
}  // namespace kelvarn::game
