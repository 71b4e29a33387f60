#include "support/game_data.h"

#include "game/course_data.h"
#include "machine/machine.h"
#include "support/guest_image.h"

namespace kelvarn::test {

SectionPattern GameData::stock_pattern(uint32_t sector) {
  return {uint8_t(sector & 1), {0, 4, 8, 12, -4}};
}

void GameData::write_section_pattern(uint32_t sector, const SectionPattern& pattern) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t at = kPatternBytes + kPatternStride * sector;
  m.write32(game::kSectionPatterns + 4 * sector, at);
  m.write8(at, pattern.selector);
  for (size_t i = 0; i < pattern.offsets.size(); ++i) m.write8(at + 1 + uint32_t(i), uint8_t(pattern.offsets[i]));
  m.write8(at + 1 + uint32_t(pattern.offsets.size()), 0xFF);
}

void GameData::write() {
  orv::Machine& m = orv::Machine::instance();
  plant_sine_table();
  plant_atan_table();
  for (uint32_t sector = 0; sector < 16; ++sector) write_section_pattern(sector, stock_pattern(sector));
  for (uint32_t k = 0; k < kNearOffsets.size(); ++k) m.write8(game::kNearSectionOffsets + k, uint8_t(kNearOffsets[k]));
  for (uint32_t kind = 0; kind < 16; ++kind) m.write16(game::kSurfaceBitsTable + 2 * kind, surface_bits(kind));
}

}  // namespace kelvarn::test
