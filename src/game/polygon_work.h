#pragma once
// Small reads of the records a model draw works on, shared by the model draws, the transforms
// and the polygon emitters.
#include <cstdint>

#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "machine/machine.h"

namespace kelvarn::game {

inline uint32_t work_area(uint32_t work) { return orv::Machine::instance().read32(work + kWorkArea); }

// The records a polygon's steps read and write many fields of, through their host bytes.
inline constexpr uint32_t kAreaRecordBytes = GeometryArea::kConverted + Matrix34::kSize;
inline constexpr uint32_t kCommandRecordBytes = 32;
inline GuestRecord work_record(uint32_t work) { return near_record(work, PolygonWork::kSize); }
inline GuestRecord area_record(uint32_t area) { return near_record(area, kAreaRecordBytes); }
inline GuestRecord command_record(uint32_t command) { return near_record(command, kCommandRecordBytes); }

// A polygon's work record and its GeometryArea, resolved once for the steps of its emission (none
// of them moves the work's area).
struct PolygonRecords {
  GuestRecord work, area;
};
inline PolygonRecords polygon_records(uint32_t work) {
  const GuestRecord w = work_record(work);
  return {w, area_record(w.read32(kWorkArea))};
}

inline uint32_t area_attribute(uint32_t area) {
  return orv::Machine::instance().read16(area + GeometryArea::kAttribute);
}

// Whether the area's next command number is still below its limit.
inline bool command_room(const GuestRecord& area) {
  return area.read16(GeometryArea::kNextCommand) < area.read16(GeometryArea::kCommandLimit);
}
inline bool command_room(uint32_t area) { return command_room(area_record(area)); }

// Adds command units to the area's next command number (16 bits).
inline void advance_command(const GuestRecord& area, uint32_t units) {
  area.write16(GeometryArea::kNextCommand, area.read16(GeometryArea::kNextCommand) + units);
}
inline void advance_command(uint32_t area, uint32_t units) { advance_command(area_record(area), units); }

}  // namespace kelvarn::game
