#pragma once
// Host drawing's reads of guest data, limited to high work RAM (0x06000000-0x060FFFFF) and low
// work RAM (0x00200000-0x002FFFFF) in any cache alias. A read outside them gives 0 and sets the
// state's read error; the Machine's bus, devices and unmapped-access log are never touched.
// Inline: the model draw reads the game's tables several times a polygon.
#include <cstdint>

#include "machine/machine.h"

namespace kelvarn::gfx {

// Set by a read outside work RAM; cleared only by whoever checks a whole reading.
bool& guest_read_error();

// Clears the cache alias bits of the address and says whether the whole read lies in a work RAM,
// setting the read error when not. Both images are fixed RAM regions, so the Machine's own paged
// accessors read them without reaching a device or the unmapped-access log.
inline bool to_work_ram(uint32_t& address, uint32_t bytes) {
  address &= 0x0FFFFFFF;
  if (address - orv::kWramHBase <= orv::kWramHSize - bytes || address - orv::kWramLBase <= orv::kWramLSize - bytes)
    return true;
  guest_read_error() = true;
  return false;
}

inline uint32_t read_work8(uint32_t address) {
  return to_work_ram(address, 1) ? orv::Machine::instance().read8(address) : 0;
}
inline uint32_t read_work16(uint32_t address) {
  return to_work_ram(address, 2) ? orv::Machine::instance().read16(address) : 0;
}
inline uint32_t read_work32(uint32_t address) {
  return to_work_ram(address, 4) ? orv::Machine::instance().read32(address) : 0;
}

}  // namespace kelvarn::gfx
