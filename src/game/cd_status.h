#pragma once
// The game's CD-drive requests, served at once on the Machine's CdState: positions named by a
// frame address or a track, locating the drive, and the status report the game reads.

#include <cstdint>

namespace kelvarn::orv {
struct CdState;
}

namespace kelvarn::game {

// CdPosition (8 bytes, guest): +0 u32 kind (1 a FAD in the low 24 bits of +4; 2 a track at +4,
// taken modulo 100; anything else the caller's default), +4 byte track, +5 byte index (unused).
struct CdPosition {
  static constexpr uint32_t kKind = 0;
  static constexpr uint32_t kWhere = 4;
  static constexpr uint32_t kByFad = 1;
  static constexpr uint32_t kByTrack = 2;
};

// CdPlayRequest (20 bytes, guest): +0 start CdPosition, +8 end CdPosition, +16 byte play mode
// (its low 4 bits the repeat count, 15 endless).
struct CdPlayRequest {
  static constexpr uint32_t kStart = 0;
  static constexpr uint32_t kEnd = 8;
  static constexpr uint32_t kMode = 16;
};

// CdStatusReport (12 bytes, guest): +0 status, +4 repeat, +5 control and address (0x41 on
// track 1, else 0x01), +6 track, +7 index, +8 u32 FAD (low 24 bits). +1 to +3 are not written.
struct CdStatusReport {
  static constexpr uint32_t kStatus = 0;
  static constexpr uint32_t kRepeat = 4;
  static constexpr uint32_t kControl = 5;
  static constexpr uint32_t kTrack = 6;
  static constexpr uint32_t kIndex = 7;
  static constexpr uint32_t kFad = 8;
};

// The FAD a CdPosition names: a track's start, or its end when as_end is set; the default when
// the kind names none or the disc has no such track.
uint32_t cd_request_position(uint32_t position, bool as_end, uint32_t fallback);

// Moves the drive to a start position: position, the track holding it (unchanged when none),
// index 1, no part of a sector played.
void cd_locate(orv::CdState& cd, uint32_t start);

// Writes the drive's state to a report, with status_bits ORed into the status byte.
void cd_status_report(uint32_t report, uint8_t status_bits);

}  // namespace kelvarn::game
