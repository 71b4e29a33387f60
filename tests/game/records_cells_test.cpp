// Cell writers of the records tables: name letters in both cell sizes and filled cell rows.
#include <gtest/gtest.h>

#include <utility>

#include "game/port/page_0602e000.h"
#include "game/port/page_06031000.h"
#include "port_test_support.h"

namespace kelvarn::game {
namespace {

using RecordsCells = PortTest;
constexpr uint32_t kCells = 0x25E38000;

TEST_F(RecordsCells, RowLettersLeaveAGapForLetterZeroInBothCellSizes) {
  // 16-bit cells, sign negative: the highlight palette dropped.
  EXPECT_EQ(f_0602ee68(kCells, 0x00030005, 0, uint32_t(-1)), kCells + 6);
  EXPECT_EQ(m.read16(kCells), 6u + 0x604E - 0x4000);
  EXPECT_EQ(m.read16(kCells + 128), 6u + 0x604E - 0x4000 + 148);
  EXPECT_EQ(m.read16(kCells + 2), 0u);  // the gap
  EXPECT_EQ(m.read16(kCells + 4), 10u + 0x604E - 0x4000);
  // 32-bit cells.
  EXPECT_EQ(f_0602ee68(kCells + 0x1000, 0x00010000, 1, 0), kCells + 0x100C);
  EXPECT_EQ(m.read32(kCells + 0x1000), 2u + 0x0020024E);
  EXPECT_EQ(m.read32(kCells + 0x1100), 2u + 0x002002E2);
  EXPECT_EQ(m.read32(kCells + 0x1004), 0u);
}

TEST_F(RecordsCells, BestTimesLettersCloseUpOverLetterZero) {
  EXPECT_EQ(f_0603120c(kCells, 0x00020003), kCells + 8);
  EXPECT_EQ(m.read16(kCells), 8u + 270);
  EXPECT_EQ(m.read16(kCells + 2), 8u + 272);
  EXPECT_EQ(m.read16(kCells + 128), 8u + 378);
  EXPECT_EQ(m.read16(kCells + 130), 8u + 380);
  EXPECT_EQ(m.read16(kCells + 4), 12u + 270);  // the third letter right after the first
  EXPECT_EQ(f_06031230(kCells + 0x400, 0), kCells + 0x400);
  EXPECT_EQ(m.read16(kCells + 0x400), 0u);
  f_060313e4(kCells + 0x1000, 0x00000001);
  EXPECT_EQ(m.read32(kCells + 0x1000), 4u + 0x00400938);
  EXPECT_EQ(m.read32(kCells + 0x1004), 4u + 0x0040093A);
  EXPECT_EQ(m.read32(kCells + 0x1100), 4u + 0x004009A4);
  EXPECT_EQ(m.read32(kCells + 0x1104), 4u + 0x004009A6);
  f_06031408(kCells + 0x2000, 2);
  EXPECT_EQ(m.read32(kCells + 0x2000), 8u + 0x00400938);
}

TEST_F(RecordsCells, FilledRowsRunTheValueOnFromRowToRow) {
  f_0602ef2e(0x3000, kCells, 3, 2);
  EXPECT_EQ(m.read16(kCells + 4), 0x3004u);
  EXPECT_EQ(m.read16(kCells + 128), 0x3006u);
  EXPECT_EQ(m.read16(kCells + 132), 0x300Au);
  EXPECT_EQ(m.read16(kCells + 6), 0u);
  EXPECT_EQ(f_0602ef4a(0x00200202, kCells + 0x1000, 2, 2), 256u);
  EXPECT_EQ(m.read32(kCells + 0x1004), 0x00200204u);
  EXPECT_EQ(m.read32(kCells + 0x1100), 0x00200206u);
  EXPECT_EQ(m.read32(kCells + 0x1108), 0u);
}

// The colour cycle: a record with three palettes of two colours, each palette one colour value.
TEST_F(RecordsCells, ColourCycleBlendsThePhasesPairAndMovesOnAtAZeroWeight) {
  constexpr uint32_t kRecord = 0x060E4000;
  const uint32_t palettes[3] = {0x060B8000, 0x060B8200, 0x060B8400};
  const uint16_t colours[3] = {0x7FFF, 0x1111, 0x0421};
  for (uint32_t p = 0; p < 3; ++p)
    for (uint32_t i = 0; i < 2; ++i) m.write16(palettes[p] + 2 * i, colours[p]);
  for (const auto& [offset, value] : {std::pair{4u, palettes[0]}, {8u, palettes[1]}, {24u, palettes[2]},
                                      {12u, 0x060B8600u}, {16u, 2u}, {20u, 0u}, {28u, 0u}})
    m.write32(kRecord + offset, value);
  m.write16(0x0602EFBC, 0);
  EXPECT_EQ(fatal_text([&] { f_0602ef68(kRecord); }), "0x0602ef68: colour-cycle weight table starts with 0");
  m.write32(kRecord + 28, 0);
  m.write16(0x0602EFBC, 0xFFFF);
  m.write16(0x0602EFBC + 2, 0xFFFF);
  m.write16(0x0602EFBC + 4, 0);
  f_0602ef68(kRecord);
  f_0602ef68(kRecord);
  EXPECT_EQ(m.read32(kRecord + 20), 2u);
  EXPECT_EQ(m.read32(kRecord + 28), 0u);
  // The third call meets the 0 weight: phase 1, the pair of the second and third palettes.
  f_0602ef68(kRecord);
  EXPECT_EQ(m.read32(kRecord + 20), 1u);
  EXPECT_EQ(m.read32(kRecord + 28), 1u);
  const uint32_t blended = m.read16(0x060B8600);
  EXPECT_NE(blended, 0x7FFFu);
  EXPECT_EQ(m.read16(0x060B8602), blended);
  // Phase 2 wraps to 0.
  m.write32(kRecord + 28, 2);
  m.write32(kRecord + 20, 2);
  f_0602ef68(kRecord);
  EXPECT_EQ(m.read32(kRecord + 28), 0u);
}

}  // namespace
}  // namespace kelvarn::game
