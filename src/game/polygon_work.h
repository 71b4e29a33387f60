#pragma once
// Small reads of the records a model draw works on, shared by the model draws, the transforms
// and the polygon emitters.
#include <cstdint>

#include "game/geometry_records.h"
#include "machine/machine.h"

namespace kelvarn::game {

inline uint32_t work_area(uint32_t work) { return orv::Machine::instance().read32(work + kWorkArea); }

inline uint32_t area_attribute(uint32_t area) {
  return orv::Machine::instance().read16(area + GeometryArea::kAttribute);
}

// Whether the area's next command number is still below its limit.
inline bool command_room(uint32_t area) {
  orv::Machine& m = orv::Machine::instance();
  return m.read16(area + GeometryArea::kNextCommand) < m.read16(area + GeometryArea::kCommandLimit);
}

// Adds command units to the area's next command number (16 bits).
inline void advance_command(uint32_t area, uint32_t units) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(area + GeometryArea::kNextCommand, m.read16(area + GeometryArea::kNextCommand) + units);
}

}  // namespace kelvarn::game
