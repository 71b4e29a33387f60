// page_06038000.cpp: routines at 0x06038000-0x06038fff (the game's CD-drive routines).
#include "game/port/page_06038000.h"

#include "game/cd_status.h"
#include "machine/machine.h"

namespace kelvarn::game {

// The drive's status report.
uint32_t f_06038a20(uint32_t report) {
  cd_status_report(report, 0);
  return 0;
}

// The drive's status report with bit 5 of the status set.
uint32_t f_06038a6a(uint32_t report) {
  cd_status_report(report, 0x20);
  return 0;
}

// Starts CD audio play of the request's range; the V-Blank-IN step moves the position from here.
void f_06038dd8(uint32_t request) {
  orv::CdState& cd = orv::Machine::instance().cd;
  cd_locate(cd, request + CdPlayRequest::kStart);
  cd.repeat_start = cd.position;
  const uint32_t track_end = cd.toc[cd.track % 100].end;
  cd.end = cd_request_position(request + CdPlayRequest::kEnd, true, track_end != 0 ? track_end : cd.position + 1);
  cd.repeat = orv::Machine::instance().read8(request + CdPlayRequest::kMode) & 0xF;
  cd.status = orv::CdState::kPlaying;
}

// Seeks to a position and holds the drive paused there.
uint32_t f_06038e96(uint32_t position) {
  orv::CdState& cd = orv::Machine::instance().cd;
  cd_locate(cd, position);
  cd.status = orv::CdState::kPaused;
  return 0;
}

}  // namespace kelvarn::game
