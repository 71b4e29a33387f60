// The digit writers chosen by guest address, the time writers and the large glyphs.
#include <string>
#include <vector>

#include "game/port/page_0602c000.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// Fills a strip of cells with a sentinel, runs one writer, then checks which cells changed, what
// they hold and how far the pointer moved. A writer is picked by its guest address, and the time
// writers take such an address and send their digits and separators through it. The large glyph
// routines are checked the same way, with 16-bit and with 32-bit cells.
class DigitWritersTest : public ScreenTest {};

constexpr uint32_t kCells = 0x25E38000;

// The advance in bytes doubles as the cell size, so the test derives the read width and the row
// pitch from it.
struct WriterCase {
  uint32_t writer;
  int32_t flag, sign;
  uint32_t glyph, top, bottom, advance;
};

TEST_F(DigitWritersTest, EachWriterWritesItsTwoCellsAndAdvances) {
  // For writer 0x0602CB62 a flag of 1 gives 32-bit cells, while 0 and -1 give 16-bit ones; glyph 9
  // there is 0x2038 + 2 * 9 = 0x204A.
  for (const WriterCase& c : {WriterCase{0x0602CB48, 0, 0, 3, 0x20C8, 0x20CA, 2},
                              WriterCase{0x0602CB62, 1, -1, 11, 0x0020024E, 0x002002E2, 4},
                              WriterCase{0x0602CB62, 0, 1, 9, 0x604A, 0x60DE, 2},
                              WriterCase{0x0602CB62, -1, -1, 9, 0x204A, 0x20DE, 2},
                              WriterCase{0x0602CBA4, 0, -1, 10, 510, 534, 2},
                              WriterCase{0x0602CBBA, 1, -1, 1, 0x00300A16, 0x00300A2E, 4},
                              WriterCase{0x0602CC44, 0, -1, 0, 0x3004, 0x301E, 2},
                              WriterCase{0x0602CC5C, 5, -1, 2, 0x4008, 0x4022, 2}}) {
    SCOPED_TRACE(std::to_string(c.writer) + " flag " + std::to_string(c.flag));
    sentinel(kCells, 0x400);
    uint32_t pointer = kCells + 8;
    call_digit_writer(c.writer, pointer, c.glyph, c.flag, c.sign);
    EXPECT_EQ(pointer, kCells + 8 + c.advance);
    // A row is 64 cells, so a digit's lower half lies 64 * 4 = 256 or 64 * 2 = 128 bytes on.
    const uint32_t pitch = c.advance == 4 ? 256 : 128;
    EXPECT_EQ(changed_cells(kCells, 0x400, c.advance), (std::vector<uint32_t>{kCells + 8, kCells + 8 + pitch}));
    EXPECT_EQ(c.advance == 4 ? m.read32(kCells + 8) : m.read16(kCells + 8), c.top);
    EXPECT_EQ(c.advance == 4 ? m.read32(kCells + 8 + pitch) : m.read16(kCells + 8 + pitch), c.bottom);
  }
  EXPECT_EQ(f_0602cb62(kCells, 0, 1, 0), kCells + 4);
  EXPECT_EQ(f_0602cb62(kCells, 0, 0, 0), kCells + 2);
}

// The top cells a time leaves, one per glyph (writer 0x0602CC44: top = 2n + 0x3004).
std::vector<uint32_t> glyphs_of(orv::Machine& m, uint32_t count) {
  std::vector<uint32_t> out;
  // Undoes the writer's sum: 0x301A - 0x3004 = 22, which is glyph 11.
  for (uint32_t i = 0; i < count; ++i) out.push_back((m.read16(kCells + 2 * i) - 0x3004) / 2);
  return out;
}

TEST_F(DigitWritersTest, TimesTakeSevenOrEightGlyphs) {
  sentinel(kCells, 0x100);
  f_0602caf8(kCells, 0x00095999, 0x0602CC44);
  // Glyphs 10 and 11 separate minutes, seconds and hundredths, so 0x00095999 reads 9, 10, 59, 11,
  // 99.
  EXPECT_EQ(glyphs_of(m, 7), (std::vector<uint32_t>{9, 10, 5, 9, 11, 9, 9}));
  EXPECT_EQ(m.read16(kCells + 14), 0xA5A5u);
  sentinel(kCells, 0x100);
  write_time_digits(kCells, 0x00100000, 0x0602CC44, 0, 0);
  EXPECT_EQ(glyphs_of(m, 8), (std::vector<uint32_t>{1, 0, 10, 0, 0, 11, 0, 0}));
  EXPECT_EQ(m.read16(kCells + 16), 0xA5A5u);
  sentinel(kCells, 0x100);
  f_0602caf8(kCells, 0x00010203, 0x0602CB62);  // flag 0, sign -1: the highlight palette
  EXPECT_EQ(m.read16(kCells), 0x2038u + 2);
}

TEST_F(DigitWritersTest, UnknownWriterStops) {
  // This address is two past the known writer 0x0602CB48: a near match is refused too.
  EXPECT_EQ(fatal_text([&] { f_0602caf8(kCells, 0x00012345, 0x0602CB4A); }), "0x0602caf8: digit writer not ported");
}

TEST_F(DigitWritersTest, LargeGlyphsAreThreeByTwoCells) {
  sentinel(kCells, 0x400);
  f_0602cbd8(kCells + 4, 2);
  EXPECT_EQ(changed_cells(kCells, 0x400, 2),
            (std::vector<uint32_t>{kCells + 4, kCells + 6, kCells + 8, kCells + 0x84, kCells + 0x86, kCells + 0x88}));
  // The six cells are numbered row by row in steps of 2, so the last is 0x2226 + 5 * 2 = 0x2230.
  EXPECT_EQ(m.read16(kCells + 4), 0x2226u);
  EXPECT_EQ(m.read16(kCells + 0x88), 0x2230u);
  sentinel(kCells, 0x400);
  f_0602cc0a(kCells, 1);
  EXPECT_EQ(changed_cells(kCells, 0x400, 4),
            (std::vector<uint32_t>{kCells, kCells + 4, kCells + 8, kCells + 0x100, kCells + 0x104, kCells + 0x108}));
  EXPECT_EQ(m.read32(kCells + 8), 0x00200AC8u);
  EXPECT_EQ(m.read32(kCells + 0x100), 0x00200ACAu);
}

}  // namespace
}  // namespace kelvarn::game
