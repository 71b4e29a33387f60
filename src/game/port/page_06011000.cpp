// page_06011000.cpp: routines at 0x06011000-0x06011fff.
#include "game/port/page_06011000.h"

#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06013000.h"
#include "game/quirks.h"
#include "game/race_pause.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

void clear_pressed() {
  machine().write16(kPadPressed1, 0);
  machine().write16(kPadPressed2, 0);
}

// The hide toggle: true when the step ends here (the block shown or hidden, or kept hidden).
bool toggle_hidden(uint16_t pressed, uint16_t held) {
  orv::Machine& m = machine();
  uint8_t flags = m.read8(PauseMenu::kFlags);
  const bool hidden = flags & PauseMenu::kHidden;
  if (held != PauseMenu::kHideCombo) {
    flags &= uint8_t(~PauseMenu::kComboHeld);
    m.write8(PauseMenu::kFlags, flags);
    if (!hidden) return false;
    if (pressed == 0) return true;  // any press shows the menu again
  } else if (flags & PauseMenu::kComboHeld) {
    return hidden;  // still held: nothing changes
  }
  clear_pressed();
  if (hidden) {
    m.write8(PauseMenu::kFlags, uint8_t((flags & ~PauseMenu::kHidden) | PauseMenu::kComboHeld));
    f_06013bb0();
  } else {
    m.write8(PauseMenu::kFlags, uint8_t(flags | PauseMenu::kComboHeld | PauseMenu::kHidden));
    f_06013bc0();
  }
  return true;
}

// Clears the two tens cells of each of three big-digit rows.
void clear_big_tens(uint32_t row1, uint32_t row2, uint32_t row3) {
  for (uint32_t row : {row1, row2, row3}) {
    machine().write16(row, 0);
    machine().write16(row + 2, 0);
  }
}

uint32_t big_glyph(uint32_t digit) { return machine().read8(kBigDigitGlyphs + (digit & 15)); }

constexpr uint32_t kGearCells = 0x25E3AC10;
constexpr uint16_t kHudBlinkLit = 256;
constexpr uint8_t kBlinkSound = 30;
constexpr uint32_t kPlaceRows[3] = {0x25E3A144, 0x25E3A1C4, 0x25E3A244};

}  // namespace

void f_060113dc() {
  orv::Machine& m = machine();
  const bool second = m.read8(PauseMenu::kPlayer) != 0;
  const uint16_t pressed = uint16_t(m.read16(second ? kPadPressed2 : kPadPressed1));
  const uint16_t held = uint16_t(m.read16(second ? kPadHeld2 : kPadHeld1));
  if (toggle_hidden(pressed, held)) return;
  uint8_t cursor = m.read8(PauseMenu::kCursor);
  if ((pressed & kPadDown) && cursor < 2) {
    m.write8(PauseMenu::kCursor, ++cursor);
    m.write8(PauseMenu::kBlink, 0);
  }
  if ((pressed & kPadUp) && cursor > 0) {
    m.write8(PauseMenu::kCursor, --cursor);
    m.write8(PauseMenu::kBlink, 0);
  }
  if (pressed & PauseMenu::kStart) m.write8(kRaceState, m.read8(PauseMenu::kRowStates + cursor));
  clear_pressed();
  f_06013bcc();
}

void f_060114b4() {
  clear_pressed();
  f_06013bc0();
  machine().write8(kRaceState, kRaceLeaving);
  f_0600585c(1);
}

void f_060114d4() {
  orv::Machine& m = machine();
  clear_pressed();
  if (!(m.read8(kSceneFlags) & kSceneFade)) m.write8(kSceneFlags, uint8_t(m.read8(kSceneFlags) | kSceneEnd));
}

void f_06011cdc(uint32_t times) { f_06011cde(times, kRecordBlink); }

void f_06011cde(uint32_t times, uint32_t blink_state) {
  orv::Machine& m = machine();
  if (m.read8(times + RaceTimes::kBestLap) == 0) return;
  m.write8(blink_state, 2);
  m.write8(blink_state + 1, uint8_t(m.read8(blink_state + 1) | 1));
}

void f_06011ecc(uint32_t car) {
  orv::Machine& m = machine();
  uint16_t blink = kHudBlinkLit;
  if (m.read8(car + CarRecord::kCourseQuadrant) == 0) {
    blink = uint16_t(m.read16(kHudBlink));
    if ((m.read32(kRaceFrameCounter) & 31) == 31) {
      if (blink != 0) m.write8(kStreamRequest, kBlinkSound);
      blink = blink != 0 ? 0 : kHudBlinkLit;
    }
  }
  m.write16(kHudBlink, blink);
}

void f_06011ef8(uint32_t car) { f_06011efa(car, kGearCells); }

void f_06011efa(uint32_t car, uint32_t destination) {
  orv::Machine& m = machine();
  const uint16_t first = uint16_t(kGearGlyphs + 18 * m.read16(car + CarRecord::kGear));
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 3; ++c)
      m.write16(destination + kHudRow * r + 2 * c, uint16_t(first + 2 * (3 * r + c)));
}

void f_06011f2c(uint32_t car) {
  const uint32_t b = bcd_of(machine().read8(car + CarRecord::kPlace));
  const auto [r1, r2, r3] = kPlaceRows;
  uint32_t base = kBigDigits, offset = big_glyph(b);
  if (b < 16) {
    clear_big_tens(r1, r2, r3);
    if (b == 1) base = kFirstPlace, offset = 0;
  } else {
    f_06011f76(kBigTensOne, r1, kBigDigits, r2, r3);
  }
  f_06011f76(offset, r1 + 4, base, r2 + 4, r3 + 4);
}

void f_06011f76(uint32_t offset, uint32_t row1, uint32_t base, uint32_t row2, uint32_t row3) {
  orv::Machine& m = machine();
  const uint16_t first = uint16_t(base + offset);
  const uint32_t rows[3] = {row1, row2, row3};
  for (uint32_t r = 0; r < 3; ++r) {
    m.write16(rows[r], uint16_t(first + 4 * r));
    m.write16(rows[r] + 2, uint16_t(first + 4 * r + 2));
  }
}

void f_06011f9c(uint32_t car, uint32_t row1, uint32_t row2, uint32_t row3) {
  const uint32_t b = bcd_of(int16_t(machine().read16(car + CarRecord::kLapIndex)) + 1);
  if (b < 16) clear_big_tens(row1, row2, row3);
  else f_06011f76(kBigTensOne, row1, kBigDigits, row2, row3);
  f_06011f76(big_glyph(b), row1 + 4, kBigDigits, row2 + 4, row3 + 4);
}

}  // namespace kelvarn::game
