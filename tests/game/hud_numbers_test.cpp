// The race HUD's number writers cell by cell: speed with its unit and clamping, remaining time
// with its warning sound, small and big times, place, lap number and gear.
#include <vector>

#include "game/car_record.h"
#include "game/hud_glyphs.h"
#include "game/port/page_06011000.h"
#include "game/port/page_06012000.h"
#include "game/sound_requests.h"
#include "screen_fixture.h"

namespace kelvarn::game {
namespace {

// 0x1000 bytes are 32 rows of 128 bytes, which hold the HUD cells written by the tests below.
constexpr uint32_t kHudTable = 0x25E3A000, kHudBytes = 0x1000;
constexpr uint32_t kTime = 0x060F0000;  // a BcdTime in work RAM

// Packs up to three decimal digits, one to a nibble: 123 becomes 0x123. Inputs stay within 0 to
// 999.
uint32_t bcd(uint32_t n) { return (n / 100) << 8 | (n / 10 % 10) << 4 | n % 10; }
// A big digit has six cells whose numbers go up by 2, hence 12 per digit.
uint16_t big(uint32_t digit) { return uint16_t(kBigDigits + 12 * digit); }  // row 1's first cell
// A tall digit has two cells, the lower one numbered 2 above the upper, hence 4 per digit.
uint16_t tall(uint32_t digit) { return uint16_t(kTallDigits + 4 * digit); }  // the upper cell

// Supplies the lookup tables that the number writers read and fills the HUD area with a marker, so
// the tests can tell a blank cell, 0, from one never written.
class HudNumbersTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    for (uint32_t n = 0; n <= 999; ++n) m.write16(kBcdTable + 2 * n, bcd(n));
    // Holds each digit's offset from the first glyph. The largest, 12 * 9 = 108, still fits a
    // byte.
    for (uint32_t d = 0; d < 10; ++d) m.write8(kBigDigitGlyphs + d, uint8_t(12 * d));
    sentinel(kHudTable, kHudBytes);
  }
  uint16_t cell(uint32_t address) { return uint16_t(m.read16(address)); }
  std::vector<uint16_t> cells(uint32_t from, uint32_t count) {
    std::vector<uint16_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(cell(from + 2 * i));
    return out;
  }
  // The three rows of a big digit at a cell: its six cells.
  std::vector<uint16_t> big_cells(uint32_t at) {
    // Two cells wide and three rows high, with rows 128 bytes apart, listed row by row so that it
    // compares directly with big_glyph.
    return {cell(at), cell(at + 2), cell(at + 128), cell(at + 130), cell(at + 256), cell(at + 258)};
  }
  static std::vector<uint16_t> big_glyph(uint16_t first) {
    return {first, uint16_t(first + 2), uint16_t(first + 4), uint16_t(first + 6), uint16_t(first + 8),
            uint16_t(first + 10)};
  }
  // The marker as one 16-bit cell reads it. Expected lists use it for cells that a writer must
  // skip.
  static constexpr uint16_t kUntouched = 0xA5A5;
};

TEST_F(HudNumbersTest, NumbersShowTheirDigitsWithLeadingZerosBlank) {
  constexpr uint32_t kU = 0x25E3AC98, kL = 0x25E3AD18;
  // Values are limited to 0 to 999 before the digits are split: 1234 shows 999 and -5 shows 0. The
  // ones digit is drawn even for zero.
  const struct {
    int32_t number;
    std::vector<uint16_t> upper;
  } cases[] = {
      {0, {0, 0, tall(0)}},
      {7, {0, 0, tall(7)}},
      {10, {0, tall(1), tall(0)}},
      {100, {tall(1), tall(0), tall(0)}},
      {999, {tall(9), tall(9), tall(9)}},
      {1234, {tall(9), tall(9), tall(9)}},
      {-5, {0, 0, tall(0)}},
      {int32_t(0x80000000), {0, 0, tall(0)}},
  };
  for (const auto& c : cases) {
    // A number drawn over a longer one leaves no old digit behind.
    f_06012098(888, kU, kL);
    f_06012098(c.number, kU, kL);
    EXPECT_EQ(cells(kU, 3), c.upper) << c.number;
    std::vector<uint16_t> lower;
    // A blank upper cell needs a blank lower one; otherwise the lower half is the next glyph, 2
    // higher.
    for (uint16_t u : c.upper) lower.push_back(u ? uint16_t(u + 2) : 0);
    EXPECT_EQ(cells(kL, 3), lower) << c.number;
  }
}

TEST_F(HudNumbersTest, SpeedTakesTheUnitFactorAndTouchesOnlyItsSixCells) {
  // Speed has 16 fraction bits, so 0x10000 is 1.0 and shows the unit factor itself. The largest
  // speed times 108 no longer fits 32 bits and must still end as 999.
  const struct {
    int32_t speed;
    uint8_t unit;
    std::vector<uint16_t> upper;
  } cases[] = {
      {0x10000, 0, {tall(1), tall(0), tall(8)}},   // 1.0 x 108
      {0x10000, 1, {0, tall(6), tall(7)}},         // 1.0 x 67
      {0x10000, 0xFE, {tall(1), tall(0), tall(8)}},  // only bit 0 chooses
      {-0x10000, 0, {0, 0, tall(0)}},              // rolling backwards shows 0
      {0x7FFFFFFF, 0, {tall(9), tall(9), tall(9)}},
  };
  for (const auto& c : cases) {
    sentinel(kHudTable, kHudBytes);
    m.write32(kPlayerCar1 + CarRecord::kSpeed, uint32_t(c.speed));
    m.write8(kSpeedUnit, c.unit);
    f_06012084(kPlayerCar1);
    EXPECT_EQ(cells(0x25E3AC98, 3), c.upper) << c.speed << " unit " << int(c.unit);
    // The list includes the blank leading cells: they are written as 0, not skipped, which is what
    // clears an older, longer number.
    EXPECT_EQ(changed_cells(kHudTable, kHudBytes, 2),
              (std::vector<uint32_t>{0x25E3AC98, 0x25E3AC9A, 0x25E3AC9C, 0x25E3AD18, 0x25E3AD1A, 0x25E3AD1C}));
  }
}

TEST_F(HudNumbersTest, RemainingTimeShowsAtMost99AndWarnsEachOfTheLastSeconds) {
  constexpr uint32_t kTens = 0x25E3A128, kOnes = 0x25E3A12C;
  constexpr uint32_t kRemaining = kPlayerCar1 + CarRecord::kRaceTimes + RaceTimes::kCountdown;
  // Whole seconds sit above the low byte, which counts parts of a second. In these cases the
  // warning comes at seconds 0 to 5 when that byte is 29, so (5 << 8) | 28 is silent.
  const struct {
    int32_t remaining;
    uint8_t queued;  // effects already queued
    std::vector<uint16_t> tens, ones;
    bool warns;
  } cases[] = {
      {100 << 8, 0, big_glyph(0x21C2 + 108), big_glyph(0x21C2 + 108), false},
      {0x7FFFFFFF, 0, big_glyph(0x21C2 + 108), big_glyph(0x21C2 + 108), false},
      {(42 << 8) | 29, 0, big_glyph(0x21C2 + 48), big_glyph(0x21C2 + 24), false},
      {(6 << 8) | 29, 0, std::vector<uint16_t>(6, 0), big_glyph(0x21C2 + 72), false},
      {(5 << 8) | 29, 0, std::vector<uint16_t>(6, 0), big_glyph(0x223A + 60), true},
      {(5 << 8) | 28, 0, std::vector<uint16_t>(6, 0), big_glyph(0x223A + 60), false},
      {(0 << 8) | 29, 3, std::vector<uint16_t>(6, 0), big_glyph(0x223A), true},
      {(1 << 8) | 29, 15, std::vector<uint16_t>(6, 0), big_glyph(0x223A + 12), false},
      {-0x100, 0, std::vector<uint16_t>(6, 0), big_glyph(0x223A), false},
  };
  for (const auto& c : cases) {
    // Puts something in the tens cells first, so that the blanks expected below 10 seconds show
    // real clearing.
    f_06011f76(0, kTens, 0x7000, kTens + 128, kTens + 256);  // an old tens digit
    m.write32(kRemaining, uint32_t(c.remaining));
    m.write8(SoundQueues::kEffectCount, c.queued);
    // The queue is a count byte followed by its entries. Clearing the next free entry makes sure
    // that the 19 found there later was written by this call.
    m.write8(SoundQueues::kEffectCount + 1 + c.queued, 0);
    f_060120f0(kPlayerCar1);
    EXPECT_EQ(big_cells(kTens), c.tens) << std::hex << c.remaining;
    EXPECT_EQ(big_cells(kOnes), c.ones) << std::hex << c.remaining;
    // With 15 effects queued the count must not grow, although the time alone would call for a
    // warning.
    const uint32_t after = m.read8(SoundQueues::kEffectCount);
    EXPECT_EQ(after, c.queued + (c.warns ? 1u : 0u)) << std::hex << c.remaining;
    if (c.warns) {
      EXPECT_EQ(m.read8(SoundQueues::kEffectCount + after), 19);
    }
  }
}

TEST_F(HudNumbersTest, SmallAndBigTimesCellByCell) {
  // X marks cells that must keep the marker. Small digits are one cell each, numbered S + 2 *
  // digit; S + 20 and S + 22 are the separators.
  constexpr uint16_t S = kSmallDigits, X = kUntouched;
  // The time is BCD, two digits each for minutes, seconds and hundredths: 0x00123456 is 12, 34 and
  // 56. For a zero minutes' tens the small writer skips the cell, while the big one writes a blank
  // and leaves the separator cells alone.
  const struct {
    uint32_t time;
    std::vector<uint16_t> small;  // eight cells from the destination
    std::vector<uint16_t> big;    // eight upper cells
  } cases[] = {
      {0x00095999,
       {X, uint16_t(S + 18), uint16_t(S + 22), uint16_t(S + 10), uint16_t(S + 18), uint16_t(S + 20), uint16_t(S + 18),
        uint16_t(S + 18)},
       {0, tall(9), X, tall(5), tall(9), X, tall(9), tall(9)}},
      {0x00123456,
       {uint16_t(S + 2), uint16_t(S + 4), uint16_t(S + 22), uint16_t(S + 6), uint16_t(S + 8), uint16_t(S + 20),
        uint16_t(S + 10), uint16_t(S + 12)},
       {tall(1), tall(2), X, tall(3), tall(4), X, tall(5), tall(6)}},
  };
  constexpr uint32_t kSmall = 0x25E3A2C2, kBigU = 0x25E3A106, kBigL = 0x25E3A186;
  for (const auto& c : cases) {
    sentinel(kHudTable, kHudBytes);
    m.write32(kTime, c.time);
    // Takes the address of the time and returns the address just after it. The big writer below
    // takes the value itself.
    EXPECT_EQ(f_06012354(kTime, kSmall), kTime + 4);
    EXPECT_EQ(cells(kSmall, 8), c.small) << std::hex << c.time;
    f_06012304(c.time);
    EXPECT_EQ(cells(kBigU, 8), c.big) << std::hex << c.time;
    for (uint32_t i = 0; i < 8; ++i) {
      const uint16_t u = c.big[i];
      EXPECT_EQ(cell(kBigL + 2 * i), u == X ? X : u == 0 ? 0 : uint16_t(u + 2)) << i;
    }
  }
  // The second player's half of the two-player HUD.
  sentinel(kHudTable, kHudBytes);
  // The second car's cells lie 0x700 bytes, or 14 rows, below the first player's. The last check
  // makes sure that the upper half stays untouched.
  f_06012318(kSecondCar, 0x00123456);
  EXPECT_EQ(cell(0x25E3A806), tall(1));
  EXPECT_EQ(cell(0x25E3A886), tall(1) + 2);
  EXPECT_EQ(cell(kBigU), X);
}

TEST_F(HudNumbersTest, PlacesLapNumbersAndGear) {
  constexpr uint32_t kTens = 0x25E3A144, kOnes = 0x25E3A148;
  const std::vector<uint16_t> blank(6, 0);
  // First place has a glyph of its own in place of the digit 1. From 10 on, the tens digit appears
  // and the ones come from the ordinary digits again.
  const struct {
    uint8_t place;
    std::vector<uint16_t> tens, ones;
  } places[] = {
      {1, blank, big_glyph(kFirstPlace)},
      {2, blank, big_glyph(big(2))},
      {9, blank, big_glyph(big(9))},
      {10, big_glyph(big(1)), big_glyph(big(0))},
      {12, big_glyph(big(1)), big_glyph(big(2))},
  };
  for (const auto& p : places) {
    f_06011f76(0, kTens, 0x7000, kTens + 128, kTens + 256);
    m.write8(kPlayerCar1 + CarRecord::kPlace, p.place);
    f_06011f2c(kPlayerCar1);
    EXPECT_EQ(big_cells(kTens), p.tens) << int(p.place);
    EXPECT_EQ(big_cells(kOnes), p.ones) << int(p.place);
  }
  constexpr uint32_t kRow = 0x25E3A3C6;
  // A stored 9 shows as 10 and so needs both digits. 0xFFFF acts as -1, which shows 0 instead of a
  // huge number.
  const struct {
    uint16_t lap;  // laps completed: the number shown is one more
    std::vector<uint16_t> tens, ones;
  } laps[] = {
      {8, blank, big_glyph(big(9))},
      {9, big_glyph(big(1)), big_glyph(big(0))},
      {0xFFFF, blank, big_glyph(big(0))},
  };
  for (const auto& l : laps) {
    f_06011f76(0, kRow, 0x7000, kRow + 128, kRow + 256);
    m.write16(kSecondCar + CarRecord::kLapIndex, l.lap);
    // The caller passes the address of each of the three rows. The ones digit follows two cells,
    // or 4 bytes, to the right of the tens.
    f_06011f9c(kSecondCar, kRow, kRow + 128, kRow + 256);
    EXPECT_EQ(big_cells(kRow), l.tens) << l.lap;
    EXPECT_EQ(big_cells(kRow + 4), l.ones) << l.lap;
  }
  sentinel(kHudTable, kHudBytes);
  // A gear glyph is 3 x 3 cells numbered in steps of 2, which makes 18 per gear, so gear 2 starts
  // at 0x30D8 + 36 and each row goes on 6 higher.
  m.write16(kPlayerCar1 + CarRecord::kGear, 2);
  f_06011ef8(kPlayerCar1);
  for (uint32_t r = 0; r < 3; ++r)
    EXPECT_EQ(cells(0x25E3AC10 + 128 * r, 3),
              (std::vector<uint16_t>{uint16_t(0x30D8 + 36 + 6 * r), uint16_t(0x30D8 + 38 + 6 * r),
                                     uint16_t(0x30D8 + 40 + 6 * r)}));
  // Exactly the nine cells of the glyph may change, which rules out stray writes elsewhere in the
  // table.
  EXPECT_EQ(changed_cells(kHudTable, kHudBytes, 2).size(), 9u);
}

}  // namespace
}  // namespace kelvarn::game
