#include "gfx/side_blocks.h"

#include <array>

#include "game/half_step.h"
#include "gfx/capture_state.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSectorLists = 0x0600821C;  // a block offset list per facing sector
constexpr uint32_t kBlockRecords = 0x06048000;
constexpr uint32_t kSelectedCount[2] = {0x060AA002, 0x060AA022};
constexpr uint32_t kSelectedBlocks[2] = {0x060AA140, 0x060AA1D4};
constexpr uint32_t kListEnd = 0xFF;
constexpr uint32_t kMaxSteps = 256;
// The game selects on whole steps only while half-stepping, so a selection lives twice as long.
constexpr uint32_t kMaxAge = 2, kMaxAgeHalfStepping = 4;

}  // namespace

std::vector<uint8_t> sector_blocks(const BlockSelection& selection, uint32_t sector) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t list = m.read32(kSectorLists + 4 * (sector & 15));
  // The list's first byte picks the run byte's nibble; a count of 0 walks to the list's end.
  const size_t limit = (m.read8(list) != 0 ? selection.run >> 4 : selection.run) & 15;
  uint32_t cost = 0;
  std::vector<uint8_t> blocks;
  for (uint32_t step = 0; step < kMaxSteps; ++step) {
    const uint32_t offset = m.read8(list + 1 + step);
    if (offset == kListEnd) break;
    const uint32_t slot = (selection.first_offset + uint32_t(int8_t(offset))) & 0x1FC;
    cost += m.read16(m.read32(kBlockRecords + slot) + 2);
    if (cost > selection.budget) break;
    blocks.push_back(uint8_t(slot >> 2));
    if (blocks.size() == limit) break;
  }
  return blocks;
}

std::vector<uint8_t> neighbour_blocks(uint32_t view) {
  const BlockSelection& selection = capture_state().selections[view & 1];
  const uint32_t max_age = game::half_stepping() ? kMaxAgeHalfStepping : kMaxAge;
  if (!selection.valid || selection.age > max_age) return {};
  orv::Machine& m = orv::Machine::instance();
  std::array<bool, 128> marked{};
  const uint32_t selected = m.read16(kSelectedCount[view & 1]);
  for (uint32_t k = 0; k < selected && k < 128; ++k) marked[m.read8(kSelectedBlocks[view & 1] + k) & 0x7F] = true;
  std::vector<uint8_t> blocks;
  for (uint32_t sector : {selection.facing_sector + 15u, selection.facing_sector + 1u}) {
    for (uint8_t block : sector_blocks(selection, sector)) {
      if (marked[block]) continue;
      marked[block] = true;
      blocks.push_back(block);
    }
  }
  return blocks;
}

}  // namespace kelvarn::gfx
