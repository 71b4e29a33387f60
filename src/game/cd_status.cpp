/*
 * Turns a guest position record into a frame address, moves the emulated drive there and reports
 * the drive's state to guest memory. Locating passes the drive's current position as the fallback,
 * so a record that names no place leaves the position unchanged.
 */
#include "game/cd_status.h"

#include "machine/machine.h"

namespace kelvarn::game {

uint32_t cd_request_position(uint32_t position, bool as_end, uint32_t fallback) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t kind = m.read32(position + CdPosition::kKind);
  if (kind == CdPosition::kByFad) return m.read32(position + CdPosition::kWhere) & 0xFFFFFF;
  if (kind != CdPosition::kByTrack) return fallback;
  // The modulo keeps the index within 0 to 99, so track byte 102 selects entry 2.
  const orv::CdState::TocEntry& track = m.cd.toc[m.read8(position + CdPosition::kWhere) % 100];
  if (track.end == 0) return fallback;
  return as_end ? track.end : track.start;
}

void cd_locate(orv::CdState& cd, uint32_t start) {
  cd.position = cd_request_position(start, false, cd.position);
  // The track is found from cd.position, so the new position must be stored first.
  orv::update_cd_track(cd);
  cd.index = 1;
  cd.fraction = 0;
}

void cd_status_report(uint32_t report, uint8_t status_bits) {
  orv::Machine& m = orv::Machine::instance();
  const orv::CdState& cd = m.cd;
  m.write8(report + CdStatusReport::kStatus, cd.status | status_bits);
  m.write8(report + CdStatusReport::kRepeat, cd.repeat);
  m.write8(report + CdStatusReport::kControl, cd.track == 1 ? 0x41 : 0x01);
  m.write8(report + CdStatusReport::kTrack, cd.track);
  m.write8(report + CdStatusReport::kIndex, cd.index);
  m.write32(report + CdStatusReport::kFad, cd.position & 0xFFFFFF);
}

}  // namespace kelvarn::game
