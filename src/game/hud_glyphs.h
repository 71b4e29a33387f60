#pragma once
// The race HUD's number glyphs: the BCD table numbers are looked up in, the big digits' glyph
// offsets and the cell bases of each digit form in the 1-word name table (16-bit cells).

#include <algorithm>
#include <cstdint>

#include "machine/machine.h"

namespace kelvarn::game {

inline constexpr uint32_t kBcdTable = 0x060A1000;    // u16 per number: the number in packed BCD
inline constexpr uint32_t kBcdTableLast = 999;
inline constexpr uint32_t kBigDigitGlyphs = 0x06011F90;  // byte per digit: the big digit's offset
inline constexpr uint32_t kBigDigits = 0x2002;       // 2 x 3 cells, six numbers in steps of 2
inline constexpr uint32_t kBigTensOne = 12;          // the big glyph offset of a leading 1
inline constexpr uint32_t kFirstPlace = 0x20CC;
inline constexpr uint32_t kTallDigits = 0x2090;      // 2 cells tall: 4 d on top, 4 d + 2 below
inline constexpr uint32_t kTallTensMask = 0xF0;
inline constexpr uint32_t kSmallDigits = 0x22B2;     // one cell: 2 d
inline constexpr uint32_t kSmallMinuteMark = 22, kSmallSecondMark = 20;
inline constexpr uint32_t kGearGlyphs = 0x30D8;      // 3 x 3 cells a gear, 18 numbers apart
inline constexpr uint32_t kSpeedUnit = 0x0604000D;   // byte, bit 0: the second unit
inline constexpr uint32_t kSpeedFactorSet = 0x430000, kSpeedFactorClear = 0x6C0000;
inline constexpr uint32_t kHudRow = 128;             // bytes between rows of the 1-word table

// HUD words in the race work area.
inline constexpr uint32_t kLapCount = 0x060AA006;        // s16
inline constexpr uint32_t kHudBlink = 0x060AA87A;        // u16: the NBG3 vertical scroll shadow
inline constexpr uint32_t kRecordBlink = 0x060AA301;     // byte: player 1's new-record blink state
inline constexpr uint32_t kRecordBits = 0x060AA302;      // byte: bit 0 best lap, 1 race time, 2 course record
inline constexpr uint32_t kTwoPlayerMode = 0x060AA80E;    // byte: 1 a lap-count race, 2 time-attack splits
inline constexpr uint32_t kLapRows = 0x00298570;         // two longs a lap: upper and lower row
inline constexpr uint32_t kWindowControl = 0x25F800D2;  // u16: the NBG2/NBG3 window control
// The car record's HUD addresses of its lap message (10 x 2) and second message line (8 x 2).
inline constexpr uint32_t kLapMessageCells = 0x5C8, kSecondLineCells = 0x5CC;
inline constexpr uint32_t kTopUpper = 0x25E3A106, kTopLower = 0x25E3A186;
inline constexpr uint32_t kTopUpper2 = 0x25E3A806, kTopLower2 = 0x25E3A886;

// The BCD word of a number, clamped to the table: a negative number (a car rolling backwards)
// would read words below it and draw garbage glyphs.
inline uint32_t bcd_of(int32_t n) {
  return orv::Machine::instance().read16(kBcdTable + 2 * uint32_t(std::clamp<int32_t>(n, 0, kBcdTableLast)));
}

}  // namespace kelvarn::game
