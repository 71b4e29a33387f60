/*
 * Forwards calls to guest routines through the machine's dispatcher and works out switch targets
 * from displacement tables in guest memory.
 */
#include "game/call_guest.h"

#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {

uint32_t call_guest(uint32_t address, uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
  return orv::Machine::instance().dispatch_call(address, r4, r5, r6, r7);
}

uint32_t jump_target(uint32_t table, uint32_t index, uint32_t base) {
  // The index is a byte offset, and the sign matters: 0xFFF0 is -16, so base 0x06010000 gives
  // 0x0600FFF0.
  const auto displacement = static_cast<int16_t>(orv::Machine::instance().read16(table + index));
  return base + static_cast<uint32_t>(static_cast<int32_t>(displacement));
}

uint32_t known_jump_target(uint32_t table, uint32_t index, uint32_t base, std::initializer_list<uint32_t> known) {
  const uint32_t target = jump_target(table, index, base);
  for (uint32_t k : known)
    if (k == target) return target;
  raise_unported(target);
}

}  // namespace kelvarn::game
