#pragma once
// A guest record of the 3D drawing (geometry area, polygon work, command, screen vertex) through
// its host bytes: the records live in work RAM-H and on the port stack, so one range test when
// the record is taken replaces the bus's range test and page lookup on every access. A record
// anywhere else, or one that runs past its image, goes through the bus as before.
#include <cstdint>

#include "game/guest_span.h"
#include "machine/machine.h"

namespace kelvarn::game {

// The host bytes of [address, address + size) in work RAM-H or the port stack at their own
// (not aliased) addresses, else null.
inline uint8_t* ram_record_bytes(uint32_t address, uint32_t size) {
  orv::Machine& m = orv::Machine::instance();
  if (address - orv::kWramHBase <= orv::kWramHSize - size) return m.wram_h.data() + (address - orv::kWramHBase);
  if (address - orv::kPortStackBase <= orv::kPortStackSize - size)
    return m.port_stack.data() + (address - orv::kPortStackBase);
  return nullptr;
}

inline GuestRecord ram_record(uint32_t address, uint32_t size) { return {ram_record_bytes(address, size), address}; }

}  // namespace kelvarn::game
