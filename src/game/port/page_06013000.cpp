// page_06013000.cpp: routines at 0x06013000-0x06013fff.
#include "game/port/page_06013000.h"

#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/hud_glyphs.h"
#include "game/quirks.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/race_pause.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

// One 8 x 2 row of the pause menu with the given cell base.
void draw_pause_row(uint32_t row, uint32_t base) {
  orv::Machine& m = machine();
  f_060056d4(m.read32(PauseMenu::kRowSources + 4 * row), m.read32(PauseMenu::kRowTargets + 4 * row), 8, 2, base);
}

constexpr uint32_t kMessageRequest = 0xF2;  // u16 in the car record
constexpr uint32_t kMessageCells = 0x25E3D2A8;
constexpr uint32_t kMessageSources = 0x00298DE8;  // 16 bytes a message
constexpr uint32_t kMessageBase = 0x407A;
constexpr uint16_t kMessageShown = 45;  // the passes a message stays

constexpr uint32_t kWindowOne = 0x25F800C8;   // start x, start y, end x, end y
constexpr uint32_t kLapWindows = 0x06013B74;  // four words a lap
constexpr uint32_t kFrameWord = 0x060AA004;
constexpr uint32_t kReplayBlock = 0x25E3CC3C, kReplayFirstCell = 0x41B4;

}  // namespace

void f_06013830(uint32_t) {
  orv::Machine& m = machine();
  const bool off1 = m.read8(kPlayerCar1 + CarRecord::kCourseQuadrant) != 0;
  const bool off2 = m.read8(kSecondCar + CarRecord::kCourseQuadrant) != 0;
  uint16_t blink = 0;
  if (!(off1 && off2)) {
    const uint16_t lit = off1 ? 512 : off2 ? 256 : 768;
    blink = uint16_t(m.read16(kHudBlink));
    if ((m.read32(kRaceFrameCounter) & 31) == 31) {
      if (blink == 0) m.write8(kStreamRequest, 30);
      blink = blink != 0 ? 0 : lit;
    }
  }
  m.write16(kHudBlink, blink);
}

void f_06013a84(uint32_t car) {
  orv::Machine& m = machine();
  const uint32_t lap = uint16_t(m.read16(car + CarRecord::kLapIndex));
  for (uint32_t i = 0; i < 4; ++i) m.write16(kWindowOne + 2 * i, m.read16(kLapWindows + 8 * lap + 2 * i));
  const bool finished = m.read8(car + CarRecord::kRaceState) == 8;
  const bool view = m.read8(kRaceViewFlag) != 0;
  if (m.read16(kFrameWord) & 0x08) {
    m.write16(kWindowControl, finished ? 0 : view ? 136 : 10);
    f_06005840(0, kReplayBlock, 12, 3, kHudRow);
  } else {
    m.write16(kWindowControl, (view || finished) ? 0 : 130);
    f_0600571c(kReplayFirstCell, kReplayBlock, 12, 3, 0);
  }
}

void f_0601308c(uint32_t car) {
  orv::Machine& m = machine();
  const uint16_t request = uint16_t(m.read16(car + kMessageRequest));
  if (m.read8(kMirrorFlag) != 0 || request == 0) return;
  if (m.read8(car + CarRecord::kCourseQuadrant) == 0) {
    m.write16(car + kMessageRequest, request & 0xFF00);
    f_060130e4();
  } else if ((request & 0xFF) == 0) {
    const uint32_t message = request >> 8;
    m.write8(kStreamRequest, uint8_t(message));
    m.write16(car + kMessageRequest, kMessageShown);
    f_0600575c(kMessageSources + 16 * message, kMessageCells, 4, 4, 128, kMessageBase);
  } else {
    m.write16(car + kMessageRequest, uint16_t(request - 1));
    if ((request & 0xFF) == 1) f_060130e4();
  }
}

void f_060130e4() { f_06005840(0, kMessageCells, 4, 4, 128); }

void f_06013aec() {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F800C0 + 2 * i, m.read16(0x06013B6C + 2 * i));
}

void f_06013ba4() {
  orv::Machine& m = machine();
  for (uint32_t a = PauseMenu::kCursor; a <= PauseMenu::kFlags; ++a) m.write8(a, 0);
  f_06013bb0();
}

void f_06013bb0() { f_060056d4(PauseMenu::kBlockSource, PauseMenu::kBlock, 8, 8, PauseMenu::kCellBase); }

void f_06013bc0() { f_06005840(0, PauseMenu::kBlock, 8, 8, 128); }

void f_06013bcc() {
  orv::Machine& m = machine();
  const uint8_t cursor = m.read8(PauseMenu::kCursor);
  if (cursor != m.read8(PauseMenu::kDrawnRow)) {
    draw_pause_row(m.read8(PauseMenu::kDrawnRow), PauseMenu::kCellBase);
    m.write8(PauseMenu::kDrawnRow, cursor);
    m.write8(PauseMenu::kBlink, 0);
  }
  const uint8_t passes = m.read8(PauseMenu::kBlink);
  m.write8(PauseMenu::kBlink, uint8_t(passes + 1));
  draw_pause_row(cursor, PauseMenu::kCellBase | ((passes & 0x08) ? 0 : PauseMenu::kHighlight));
}

}  // namespace kelvarn::game
