#pragma once
// The synthetic tables that the car code reads from the game's code image, written into the
// Machine's guest memory. Every value is the tests' own, defined here once.
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn::test {

struct SectionPattern {
  uint8_t selector = 0;         // non-zero: the high nibble of the section spans limits the walk
  std::vector<int8_t> offsets;  // byte offsets into the section model table (4 a section)
};

struct GameData {
  // Where the pattern bytes are written (the word table at 0x0600821C points at them).
  static constexpr uint32_t kPatternBytes = 0x06047000;
  static constexpr uint32_t kPatternStride = 0x20;

  // The stock pattern of a facing sector: odd sectors select the high nibble; the car's own
  // section, the next three ahead and the one behind.
  static SectionPattern stock_pattern(uint32_t sector);
  // Ten signed section offsets of the near-section list: -2 to 7.
  static constexpr std::array<int8_t, 10> kNearOffsets{-2, -1, 0, 1, 2, 3, 4, 5, 6, 7};
  // Surface bit word of each ground kind: 0x0100 x kind + 0x11.
  static constexpr uint16_t surface_bits(uint32_t kind) { return uint16_t(0x0100 * kind + 0x11); }

  // Writes everything: the sine and atan tables, the section patterns, the near offsets and the
  // surface bits.
  static void write();
  static void write_section_pattern(uint32_t sector, const SectionPattern& pattern);
};

}  // namespace kelvarn::test
