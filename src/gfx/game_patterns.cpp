#include "gfx/game_patterns.h"

#include <array>

#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

// The routine offsets of a table, in the order of the patterns A A B C, A B B C, A B C C, A B C A;
// any other offset writes A B C D.
using RoutineOffsets = std::array<int32_t, 4>;

CornerPattern pattern_of_table(uint32_t table, const RoutineOffsets& offsets, uint8_t pattern_byte) {
  static constexpr std::array<CornerPattern, 4> kPatterns = {{{0, 0, 1, 2}, {0, 1, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 0}}};
  const int32_t offset = orv::sext16(orv::Machine::instance().read16(table + (pattern_byte & 0x0E)));
  for (size_t i = 0; i < offsets.size(); ++i) {
    if (offset == offsets[i]) return kPatterns[i];
  }
  return kPlainPattern;
}

}  // namespace

CornerPattern capture_pattern(uint8_t pattern_byte) {
  return pattern_of_table(0x06018D78, {16, 30, 44, 58}, pattern_byte);
}

CornerPattern colour_pattern(uint8_t pattern_byte) {
  return pattern_of_table(0x060190A8, {16, 30, 44, 58}, pattern_byte);
}

CornerPattern second_window_pattern(uint8_t pattern_byte) {
  return pattern_of_table(0x0601A5F8, {8, 16, 24, 32}, pattern_byte);
}

}  // namespace kelvarn::gfx
