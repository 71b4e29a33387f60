// page_06011000.cpp: routines at 0x06011000-0x06011fff.
#include "game/port/page_06011000.h"

#include "game/call_guest.h"
#include "game/camera_records.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06013000.h"
#include "game/port_stop.h"
#include "game/quirks.h"
#include "game/race_pause.h"
#include "game/sh2_onchip.h"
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

constexpr uint32_t kModeKindTable = 0x06005B84;
constexpr uint32_t kOnePlayerLoop = 0x06011170;
constexpr uint32_t kOnePlayerStates = 0x060112A8, kOnePlayerBase = 0x0601118E;
constexpr uint32_t kTwoPlayerStates = 0x06011164, kTwoPlayerBase = 0x06011120;
constexpr uint16_t kOnePlayerFrameWord = 0x2404, kTwoPlayerFrameWord = 0x3004;
constexpr uint8_t kOnePlayerSecondWait = 0x26, kTwoPlayerSecondWait = 0x32;
constexpr uint32_t kRacing = 0x060112B4, kPauseStart = 0x0601132C, kPauseMenu = 0x060113DC,
                   kPauseEnd = 0x0601149C, kLeave = 0x060114B4, kLeft = 0x060114D4;
constexpr uint32_t kSoundFlush = 0x06017580, kFadeStep = 0x060225DC, kVolumeFadeStep = 0x06017374;
constexpr uint32_t kHudUpdate = 0x060123F8;
constexpr uint32_t kFrameCounter = 0x060AA168, kFrameCounterWord = 0x060AA004;
constexpr uint8_t kScenePadsStarted = 0x40;  // the cars have started: Start is taken
constexpr uint8_t kRacePauseRequested = 2;

// race_end's bytes and successors.
constexpr uint32_t kRaceEndFlags = 0x060AA80D, kRaceFilesKept = 0x060AA825, kRaceEndBits = 0x060AA82A;
constexpr uint32_t kRaceEndTable = 0x06011200;
constexpr uint32_t kEndTwoPlayers = 0x0601120C, kEndChampionship = 0x0601121C, kEndOther = 0x06011234,
                   kEndTimeAttack = 0x0601124C;
constexpr uint32_t kAfterRace = 0x0602FF84, kRaceStart = 0x06010F0C, kTwoPlayerMenu = 0x0602B7E4,
                   kModeSelect = 0x0601F978, kPreRace = 0x06015408;
constexpr uint32_t kSoundSequenceReset = 0x06017080, kEnginesIdle = 0x06017548, kRaceOver = 0x06006A18,
                   kEnginesSilent = 0x0601753C, kSoundStop = 0x06017514, kRaceGivenUp = 0x06006BA8;

uint8_t scene_flags() { return machine().read8(kSceneFlags); }
void clear_scene_flags(uint8_t bits) { machine().write8(kSceneFlags, uint8_t(scene_flags() & ~bits)); }
void set_bits8(uint32_t address, uint8_t bits) { machine().write8(address, uint8_t(machine().read8(address) | bits)); }
void clear_bits8(uint32_t address, uint8_t bits) { machine().write8(address, uint8_t(machine().read8(address) & ~bits)); }

// The 60 Hz decision of a race loop's fresh entry.
void decide_race_rate() {
  orv::Machine& m = machine();
  m.one_field = mode_allows_60hz() && (m.tick == 60 || m.full_step);
  m.sub = false;
}

// The 60 Hz end of a frame: the volume fade once a step, sub toggled while halving, one blank.
void wait_one_field() {
  orv::Machine& m = machine();
  if (is_whole_step()) call_guest(kVolumeFadeStep);
  if (half_stepping()) m.sub = !m.sub;
  finish_blank_in_wait();
}

void end_race_loop() {
  orv::Machine& m = machine();
  m.one_field = false;
  m.sub = false;
  race_end();
}

// The speed display alone, on the second field of a halved step, belongs to the HUD's port,
// which has not landed: the run stops at the HUD routine until it does.
void draw_speed_alone() { raise_unported(kHudUpdate); }

// The race end's successor by the game mode's case, d the pause choice and e the race kind.
void choose_after_left_race(uint8_t d, uint8_t e) {
  orv::Machine& m = machine();
  const uint32_t t = known_jump_target(kRaceEndTable, uint32_t(orv::sext16(m.read16(kGameMode))), kRaceEndTable,
                                       {kEndTwoPlayers, kEndChampionship, kEndOther, kEndTimeAttack});
  switch (t) {
    case kEndTwoPlayers: m.write32(kModePointer, d == 2 ? kRaceStart : kTwoPlayerMenu); return;
    case kEndChampionship:
      if (e != 2) m.write32(kModePointer, d == 2 ? kRaceStart : kModeSelect);
      return;
    case kEndOther:
      if (e == 2 && d == 2) m.write32(kModePointer, kRaceStart);
      return;
    default:  // kEndTimeAttack
      clear_bits8(kRaceFilesKept, 1);
      if (e == 2) {
        if (d == 2) {
          m.write32(kModePointer, kPreRace);
          m.write16(kCourseNumber, 0);
        }
      } else if (m.read16(kCourseNumber) != 3) {
        m.write16(kCourseNumber, 0);
        m.write32(kModePointer, d == 1 ? kModeSelect : kPreRace);
      }
      set_bits8(kRaceEndBits, 1);
  }
}

}  // namespace

bool mode_allows_60hz() {
  const int32_t entry = orv::sext16(machine().read16(kModeKindTable + uint32_t(orv::sext16(machine().read16(kGameMode)))));
  return entry == 12 || entry == 172 || entry == 308;
}

void f_06011108() {
  orv::Machine& m = machine();
  decide_race_rate();
  do {
    store_frame_word(kTwoPlayerFrameWord);
    race_step(kTwoPlayerStates, kTwoPlayerBase);
    call_guest(kSoundFlush);
    call_guest(kFadeStep);
    if (m.one_field) {
      wait_one_field();
    } else {
      call_guest(kVolumeFadeStep);
      f_0600521c(kTwoPlayerSecondWait);
    }
  } while (!(scene_flags() & kSceneEnd));
  end_race_loop();
}

void f_06011170() { race_loop(false); }

void race_loop(bool resumed) {
  orv::Machine& m = machine();
  if (resumed) {
    m.frame_point = 0;
    if (scene_flags() & kSceneEnd) return end_race_loop();
  } else {
    decide_race_rate();
  }
  do {
    store_frame_word(kOnePlayerFrameWord);
    call_guest(kSoundFlush);
    race_step(kOnePlayerStates, kOnePlayerBase);
    call_guest(kFadeStep);
    if (m.one_field) {
      m.frame_point = kOnePlayerLoop;
      wait_one_field();
    } else {
      call_guest(kVolumeFadeStep);
      finish_blank_in_wait();
      m.frame_point = kOnePlayerLoop;
      f_0600520c(kOnePlayerSecondWait);
    }
    m.frame_point = 0;
  } while (!(scene_flags() & kSceneEnd));
  end_race_loop();
}

void enter_race_loop() { race_loop(true); }

void race_step(uint32_t table, uint32_t base) {
  const uint32_t state = uint32_t(orv::sext8(machine().read8(kRaceState)));
  const uint32_t t = known_jump_target(table, state, base, {kRacing, kPauseStart, kPauseMenu, kPauseEnd, kLeave, kLeft});
  if (t == kRacing) f_060112b4();
  else call_guest(t);
}

void f_060112b4() {
  orv::Machine& m = machine();
  purge_cache();
  if (is_whole_step()) {
    call_guest(kHudUpdate);
    m.write32(kFrameCounter, m.read32(kFrameCounter) + 1);
    m.write16(kFrameCounterWord, uint16_t(m.read16(kFrameCounterWord) + 1));
  } else {
    draw_speed_alone();
  }
  purge_cache();
  f_06005b78();
  if (scene_flags() & kScenePadsStarted) {
    const uint16_t p = m.read16(kPadPressed1);
    f_060085ec(p);
    if (p & PauseMenu::kStart) {
      m.write8(kRaceState, kRacePauseRequested);
      m.write8(PauseMenu::kPlayer, 0);
    }
    const uint16_t q = m.read16(kPadPressed2);
    f_060085f4(q);
    if ((q & PauseMenu::kStart) && orv::sext16(m.read16(kGameMode)) == 10) {
      m.write8(kRaceState, kRacePauseRequested);
      m.write8(PauseMenu::kPlayer, 1);
    }
  }
  clear_pressed();
}

void race_end() {
  orv::Machine& m = machine();
  call_guest(kSoundSequenceReset);
  clear_scene_flags(kSceneEnd);
  set_bits8(kRaceEndFlags, 1);
  clear_bits8(kRaceFilesKept, 1);
  if (m.read8(kRaceState) == kRaceRacing) {
    call_guest(kEnginesIdle);
    call_guest(kRaceOver);
    return;
  }
  m.write32(kModePointer, kAfterRace);
  const uint8_t d = m.read8(PauseMenu::kCursor), e = m.read8(kRaceKind);
  if (d == 2) set_bits8(kRaceFilesKept, 1);
  choose_after_left_race(d, e);
  call_guest(kEnginesSilent);
  call_guest(kSoundStop);
  call_guest(kRaceGivenUp);
}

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
