// page_06032000.cpp: routines at 0x06032000-0x06032fff.
#include "game/port/page_06032000.h"

#include <utility>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/options_screen.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602e000.h"
#include "game/port/page_06033000.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Drives the frame loops of the picture screen, the one-player result screen and the options
// screen, and draws the records menu's grid. State lives in guest memory, so loops, row objects
// and guest routines share it by address. Set-up stores the fade level and state byte first; a
// loop then works off one state a frame until kSceneEnd appears in kSceneFlags, and clears that
// bit on leaving so the next loop does not stop at once. On the result screen f_06032b10 must run
// before the row objects, because their highlight uses the flag it leaves.
orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kOffsetEnable = 0x25F80110, kOffsetSelect = 0x25F80112;
constexpr uint32_t kOffsetA = 0x25F80114, kOffsetB = 0x25F8011A;
constexpr uint32_t kLevel = 0x060A8C30;  // u32: the fade level, 255 dark; the hold's count
constexpr uint32_t kPictureState = 0x060A8C61;
constexpr uint32_t kResultState = 0x060A8CA0, kChoice = 0x060A8CA1, kEqualBest = 0x060A8CA3;
constexpr uint32_t kNoChoice = 0x060A8CA4, kResultStart = 0x060A8CA5;
constexpr uint32_t kNewPlace = 0x060A8C62, kNewBestLap = 0x060A8C63, kBehindNewEntry = 0x060A8C74;
constexpr uint32_t kRecordsReplay = 0x060A8C17, kKeepScreen = 0x060A88EA;
constexpr uint32_t kMirrorFlag = 0x060AA82E, kSongKeep = 0x060AA825;
constexpr uint32_t kRaceTime = 0x060B058C;  // then the lap times
constexpr uint32_t kBestLap = 0x060B0530;
constexpr uint32_t kCarRaceState = 0x060B00F5, kCarLapIndex = 0x060B00C8;
constexpr uint32_t kRows = 0x060E6000, kTitle = 0x060E4180, kCarView = 0x060E5180;
constexpr uint32_t kColourCycle = 0x060E4000;
constexpr uint32_t kModeSelect = 0x0601F978, kOnePlayerMenu = 0x060262A4, kRace = 0x06015408;
constexpr uint32_t kPlainDigits = 0x0602CC44, kMarkedDigits = 0x0602CC5C;
constexpr uint32_t kFinished = 8, kReplay = 2;
constexpr uint32_t kPadSides = 0xC000;

// The three words from first are the red, green and blue parts of one colour offset; setting them
// alike changes brightness without shifting the hue.
void write_offsets(uint32_t first, uint32_t level) {
  for (uint32_t i = 0; i < 3; ++i) machine().write16(first + 2 * i, level);
}
int32_t level() { return int32_t(machine().read32(kLevel)); }
void set_level(int32_t v) { machine().write32(kLevel, uint32_t(v)); }
void end_screen() { machine().write8(kSceneFlags, machine().read8(kSceneFlags) | kSceneEnd); }
void clear_scene_end() { machine().write8(kSceneFlags, machine().read8(kSceneFlags) & ~kSceneEnd); }
bool mirrored() { return machine().read8(kMirrorFlag) == 1; }
// A mirrored race drops the highlight, so even a marked time gets the plain writer there.
uint32_t digits_writer(bool marked) { return marked && !mirrored() ? kMarkedDigits : kPlainDigits; }
void clear_cells16(uint32_t cells, uint32_t width, uint32_t height) { f_0601d986(0, cells, width << 16 | height); }

// The one-player screen's state 1: Left or Right toggles the choice when the race counts, a
// confirm starts the fade out.
void one_player_choice() {
  orv::Machine& m = machine();
  const uint32_t pressed = m.read16(kPadPressed1);
  // Zeroing the press word here makes one press toggle once, and keeps the confirm that starts the
  // fade from also cutting it short in state 2.
  m.write16(kPadPressed1, 0);
  if (m.read8(kNoChoice) == 0 && (pressed & kPadSides)) {
    call_guest(0x06016FBC, 61);
    const uint32_t choice = m.read8(kChoice) ^ 1;
    m.write8(kChoice, choice);
    // The mode pointer and race kind change together with the choice, so a later confirm has
    // nothing left to set up beyond the fade.
    m.write32(kModePointer, choice == 1 ? kRace : kOnePlayerMenu);
    m.write8(kRaceKind, choice == 1 ? kReplay : 0);
    // The two numbers for one word differ by 0x5000: 8442 is 0x20FA and 28922 is 0x70FA, the same
    // cell under palette 2 or 7. The chosen word gets palette 7.
    f_0602ef2e(choice == 1 ? 28922 : 8442, 0x25E3CC3C, 4, 2);
    f_0602ef2e(choice == 1 ? 8394 : 28874, 0x25E3CC46, 4, 2);
  }
  // This test follows the toggle, so a side and a confirm pressed in one frame confirm the new
  // choice.
  if (pressed & kPadConfirm) {
    call_guest(0x06016FBC, 65);
    m.write8(kResultState, 2);
    set_level(0);
    call_guest(0x06016F3C, 0, 0, 32);  // master levels
  }
}

void set_up_one_player_result() {
  orv::Machine& m = machine();
  start_result_screen(kOnePlayerMenu);
  m.write8(kSongKeep, 0);
  // A replay is forced to the finished state before the state is tested below, so it is not
  // refused as too late and its rows do not come out blank.
  if (m.read8(kRaceKind) == kReplay) m.write8(kCarRaceState, kFinished);
  const bool too_late = m.read8(kCarRaceState) > 9;
  // The top byte is a flag byte and must be masked off, or it would outweigh the digits in the
  // comparison.
  const bool too_slow = (m.read32(kRaceTime) & kFullMask) > 0x100000;
  m.write8(kNoChoice, too_late || too_slow || m.read8(kRecordsReplay) == 1);
  m.write8(kResultStart, 2);
  uint32_t base = 0;
  if (m.read8(kSceneFlags) & kSceneDiscFiles) {
    f_0600f550(0x06032620);
    base = 0x038B0000;
  }
  f_0602d370(f_0602d330(f_0602d2b8(0x06032AB8, base), base));
  call_guest(0x06026162);  // the backgrounds
  set_result_registers(0x0603263C);
  f_0602ef2e(8358, 0x25E38492, 9, 2);
  f_0602ef2e(8250, 0x25E38694, 7, 2);
  f_0602ef2e(8250, 0x25E3C4B2, 8, 2);
  f_0602ef2e(8330, 0x25E3C6B2, 9, 2);
  f_0602ef2e(8282, 0x25E3C8B2, 12, 2);
  if (m.read8(kNoChoice) == 0) {
    f_0602ef2e(8410, 0x25E3CC2A, 8, 2);
    f_0602ef2e(8442, 0x25E3CC3C, 4, 2);
    f_0602ef2e(28874, 0x25E3CC46, 4, 2);
  }
  // The four row slots begin with the guest address of f_06032bb8 as handler; on its first run
  // that routine swaps in the handler for the following frames.
  f_0601bb5c(0x06032BB8, kRows, 4);
  f_06026510();
  m.write8(kCarView + 92, m.read8(0x060AA80A));  // player 1's car
  m.write8(kChoice, 0);
  set_level(255);
  write_offsets(kOffsetA, 255);
  f_0600553c();
  m.write8(kResultState, 0);
}

// The lap rows' place marker beside the race time: after the roll, the place of the new best time
// (the first of the equal times before it) blinks, 16 frames shown and 16 hidden.
void blink_place() {
  orv::Machine& m = machine();
  const uint32_t frame = m.read8(kResultFrame);
  // Completed rows run this one after another in the same frame. Counts 16 to 31 hide the marker.
  // At 32 or more, such as the count left by the roll, the first row clears it and resets the
  // count, and a further completed row already draws it again at 0.
  if ((frame & 0xF0) != 0) {
    clear_cells16(0x25E3858A, 4, 2);
    if ((frame >> 4) != 1) m.write8(kResultFrame, 0);
    return;
  }
  uint32_t place = m.read8(kNewPlace);
  if (place == 255) return;
  // The pointer is to the 8-byte entry after the new one, hence the step back. With times 5, 7, 7
  // and the new entry at place 2, the loop moves to place 1 and stops at the 5, so the marker
  // shows place 1. Whole words are compared, flag byte included.
  uint32_t entry = m.read32(kBehindNewEntry) - 8;
  while (place > 0 && m.read32(entry - 8) == m.read32(entry)) {
    entry -= 8;
    --place;
  }
  // The upper and lower halves are separate cell rows, 40 numbers apart in the picture and 128
  // bytes apart in the map; place 1 takes 8286 and 8326.
  f_0602ef2e(8278 + 8 * place, 0x25E3858A, 4, 1);
  f_0602ef2e(8318 + 8 * place, 0x25E3860A, 4, 1);
}

}  // namespace

void start_result_screen(uint32_t successor) {
  orv::Machine& m = machine();
  m.write32(kModePointer, successor);
  m.write16(kKeepScreen, 1);
  m.write8(kMusicOn, 1);
  call_guest(0x060173AC, 2, 60);
  f_06004600();
  f_06015e40();
  call_guest(0x0601ADD8);  // the selection graphics
  call_guest(0x060183D4);  // both geometry areas
}

void set_result_registers(uint32_t scroll_table) {
  orv::Machine& m = machine();
  // Enable 127 turns the offset on for seven layers, and select 0 leaves them on offset A, the one
  // the result loop fades.
  m.write16(kOffsetEnable, 127);
  m.write16(kOffsetSelect, 0);
  m.write16(0x25F800F8, 1030);
  m.write16(0x25F800FA, 1540);
  m.write16(0x25F800FC, 2);
  m.write16(0x25F80038, 0);
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F80050 + 2 * i, m.read16(scroll_table + 2 * i));
}

void f_06032378() {
  orv::Machine& m = machine();
  m.write32(kModePointer, kModeSelect);
  f_06005560();
  call_guest(0x0600F756, 9, 0);  // CD audio track 9
  f_06004600();
  f_0602d330(0x06032508, 0);
  m.write16(kOffsetEnable, 127);
  // Select bit 0 moves one layer to offset B. The loop fades B alone, and A keeps its 255.
  m.write16(kOffsetSelect, 1);
  write_offsets(kOffsetA, 255);
  write_offsets(kOffsetB, 255);
  for (uint32_t a : {0x060AA8A0u, 0x060AA8A4u, 0x060AA8B0u}) m.write32(a, 0);
  m.write32(0x060AA864, 512);
  m.write32(0x060AA868, 512);
  set_level(255);
  f_0600553c();
  m.write8(kPictureState, 0);
  do {
    const uint32_t state = m.read8(kPictureState);
    const bool confirm = (m.read16(kPadPressed1) & kPadConfirm) != 0;
    if (state == 0) {
      // From 255 the level is 15 after 12 frames, and the 13th gives -5, which is clamped to 0. A
      // confirm in this state has no effect, as the press word is cleared at the end of the frame.
      set_level(level() - 20);
      if (level() < 0) {
        set_level(0);
        m.write8(kPictureState, 1);
      }
    } else if (state == 1) {
      // The level word is a frame count here, so it must go back to 0 before state 2 uses it as a
      // fade level again.
      if (confirm || level() == 359) {
        m.write8(kPictureState, 2);
        set_level(0);
      } else {
        set_level(level() + 1);
      }
    } else if (state == 2) {
      // The level climbs from 0 to 250 in 50 frames; the next step would pass 254, so the 51st
      // frame ends the screen.
      if (confirm || level() + 5 > 254) {
        m.write16(kCourseNumber, 0);
        m.write8(kMusicOn, 1);
        end_screen();
        f_06005560();
        set_level(0);
      } else {
        set_level(level() + 5);
      }
    }
    // This tests the state the frame began with, so the last frame of the fade in still writes its
    // 0.
    if (state != 1) write_offsets(kOffsetB, uint32_t(level()));  // the hold counts in the level word
    m.write16(kPadPressed1, 0);
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & kSceneEnd) == 0);
  clear_scene_end();
}

void f_06032514() {
  orv::Machine& m = machine();
  set_up_one_player_result();
  do {
    call_guest(0x06017580);  // sound flush
    call_guest(0x06018634);  // the frame's geometry
    switch (m.read8(kResultState)) {
      case 0:
        // Steps of 10 bring 255 down to 5 in 25 frames; the 26th gives -5, clamped to 0 before the
        // registers are written.
        set_level(level() - 10);
        if (level() < 0) {
          m.write8(kResultState, 1);
          set_level(0);
        }
        write_offsets(kOffsetA, uint32_t(level()));
        break;
      case 1: one_player_choice(); break;
      case 2:
        // Without a confirm the fade reaches 240 in 12 frames and ends on the 13th. The level is
        // zeroed by then, so the write below returns the offset to 0 after the text cells are
        // cleared.
        if ((m.read16(kPadPressed1) & kPadConfirm) || level() + 20 > 254) {
          end_screen();
          m.write8(kMusicOn, 1);
          f_06005560();
          clear_cells16(0x25E3848A, 13, 12);
          clear_cells16(0x25E3C4AA, 18, 17);
          set_level(0);
        } else {
          set_level(level() + 20);
        }
        write_offsets(kOffsetA, uint32_t(level()));
        break;
      default: raise_port_fatal(0x06032514, "state out of range");
    }
    // This rebuilds kEqualBest from 0 each frame, and row 0 reads it when the rows run below, so
    // the order matters.
    f_06032b10();
    // The count advances before the rows run, so the rows handled in one frame start from the same
    // parity.
    m.write8(kResultFrame, m.read8(kResultFrame) + 1);
    f_0601bb02(kRows, 4);
    f_0601bb02(kTitle, 1);
    call_guest(0x060266FC, kCarView, 128, 0x060A882C);  // the car model turned and drawn
    call_guest(0x0601B284);                             // finish the command table
    call_guest(0x0602EF68, kColourCycle);
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & kSceneEnd) == 0);
  clear_scene_end();
}

void f_06032b10() {
  orv::Machine& m = machine();
  m.write8(kEqualBest, 0);
  const uint32_t table = f_0602c9e8(0);
  const uint32_t race = m.read32(kRaceTime) & kFullMask;
  // Either entry can raise the flag, and if both hold the race time both are highlighted. The flag
  // bytes are masked off first, so they cannot spoil a match.
  for (const auto& [entry, cells] : {std::pair{1u, 0x25E3C9B4u}, {0u, 0x25E3C5B4u}}) {
    const uint32_t time = m.read32(table + 8 * entry);
    const bool equal = (time & kFullMask) == race && !mirrored();
    if (equal) m.write8(kEqualBest, 1);
    f_0602caf8(cells, time, equal ? kMarkedDigits : kPlainDigits);
  }
  // deviation: 0x060A8C63 is 0 when a new best lap was entered (1 otherwise, also in mirror
  // races where nothing is entered), so the new record is the one highlighted.
  const bool new_best_lap = m.read8(kNewBestLap) == 0 && !mirrored();
  // The best lap sits at offset 40, behind five 8-byte time entries.
  f_0602caf8(0x25E3C7B4, m.read32(table + 40), new_best_lap ? kMarkedDigits : kPlainDigits);
}

void start_result_row(uint32_t row, uint32_t time, bool blank) {
  orv::Machine& m = machine();
  const uint32_t target = blank ? kBlankTime : time & kFullMask;
  m.write32(row + ResultRow::kTarget, target);
  // A blank row starts with shown equal to target and the full mask, so it counts as complete as
  // soon as the delay is over and its pattern is never rolled.
  m.write32(row + ResultRow::kShown, blank ? kBlankTime : 0);
  m.write32(row + ResultRow::kStep, 1);
  m.write32(row + ResultRow::kMask, blank ? kFullMask : 15);
  m.write32(row + ResultRow::kDelay, 20);
}

// For target 0x132 the low digit takes two additions of 1, then the mask widens to 0xFF and the
// step becomes 16 for three additions, then 0xFFF and 256 for one. Matched digits stay put because
// later steps touch higher nibbles. A digit of 0 matches at once and costs one frame.
void roll_result_row(uint32_t row, void (*complete)(), void (*write)(uint32_t row)) {
  orv::Machine& m = machine();
  const uint32_t delay = m.read32(row + ResultRow::kDelay);
  const uint32_t mask = m.read32(row + ResultRow::kMask);
  const uint32_t shown = m.read32(row + ResultRow::kShown);
  // A delay of 20 falls to 1 in 19 frames, and the 20th is the first to compare digits.
  if (int32_t(delay) > 1) {
    // Equality is tested before the frame parity, so a digit that has arrived cannot be counted
    // past its target.
    m.write32(row + ResultRow::kDelay, delay - 1);
  } else if ((shown & mask) == (m.read32(row + ResultRow::kTarget) & mask)) {
    if (mask == kFullMask) {
      complete();
    } else {  // the next digit up counts now
      // Five widenings take the mask from 0xF to kFullMask; completion is recognised by that exact
      // value.
      m.write32(row + ResultRow::kMask, mask * 16 + 15);
      m.write32(row + ResultRow::kStep, m.read32(row + ResultRow::kStep) * 16);
    }
  } else if ((m.read8(kResultFrame) & 1) == 0) {
    m.write32(row + ResultRow::kShown, shown + m.read32(row + ResultRow::kStep));
  }
  write(row);
}

void f_06032bb8(uint32_t, uint32_t row) {
  orv::Machine& m = machine();
  const uint32_t r = m.read16(row + ResultRow::kIndex);
  const int32_t laps = orv::sext16(m.read16(kCarLapIndex));
  // Row 0 is the race time and later rows are laps. For a car that did not finish, with a lap
  // index of 2, rows 1 and 2 show times while rows 0 and 3 are blank.
  start_result_row(row, m.read32(kRaceTime + 4 * r),
                   m.read8(kCarRaceState) != kFinished && (r == 0 || laps < int32_t(r)));
  if (m.read8(kRaceKind) == kReplay) {
    // A replay shows its times whole: full mask and equal words leave nothing to roll, though the
    // 20-frame delay still precedes completion.
    m.write32(row + ResultRow::kMask, kFullMask);
    m.write32(row + ResultRow::kShown, m.read32(row + ResultRow::kTarget));
  }
  m.write8(kResultFrame, 0);
  // From the next frame the slot goes straight to f_06032c24; the call below supplies this frame's
  // drawing.
  m.write32(row + ObjectSlot::kHandler, 0x06032C24);
  f_06032c24(0, row);
}

void f_06032c24(uint32_t, uint32_t row) { roll_result_row(row, blink_place, write_lap_row_digits); }

void write_lap_row_digits(uint32_t row) {
  orv::Machine& m = machine();
  const uint32_t time = m.read32(row + ResultRow::kShown);
  const uint32_t r = m.read16(row + ResultRow::kIndex);
  // A sixth digit needs one more 16-bit cell, so the text starts 2 bytes further left and the
  // other digits keep their columns.
  uint32_t cells = (time & 0x00F00000) != 0 ? 0x25E38592 : 0x25E38594;
  bool marked = m.read8(kEqualBest) == 1;
  if (r != 0) {
    // Laps are 256 bytes apart, but row 1 starts at 512, which leaves a gap below the race time.
    cells += (r + 1) * 256;
    marked = m.read32(row + ResultRow::kTarget) == m.read32(kBestLap);
  }
  write_time_digits(cells, time, digits_writer(marked), 0, -1);
}

// The list: a 32-bit group count, then per group a head {entry count, category, kind, progress
// mask} and its entries {16-bit cell, 16-bit offset}.
void f_06032d84() {
  orv::Machine& m = machine();
  f_0601d9a6(0, 0x25E32500, 64 << 16 | 8);
  uint32_t list = 0x06032F08;
  if (m.read8(0x06040048) == 4) list = m.read8(0x06040049) == 4 ? 0x06032EA0 : 0x06032ED8;
  const uint32_t groups = m.read32(list);
  uint32_t at = list + 4;
  for (uint32_t g = 0; g < groups; ++g) {
    const uint32_t count = m.read8(at), category = m.read8(at + 1) & 0xF;
    const uint32_t kind = m.read8(at + 2), mask = m.read8(at + 3);
    at += 4;
    // A skipped entry still advances i and at, so the list stays in step, and the remaining
    // entries keep their own cells, leaving a gap.
    for (uint32_t i = 0; i < count; ++i, at += 4) {
      const uint32_t left = count - i;
      const bool locked = (mask & m.read8(kProgressFlags)) == 0;
      if (kind == 3 && m.read8(0x0604004C) == 7 && (left == 3 || left == 1)) continue;
      // Kind 1 hides the whole group when its mask shares no bit with the progress flags; kind 2
      // hides just the last entry.
      if ((kind == 1 || (kind == 2 && left == 1)) && locked) continue;
      uint32_t palette = 0x5000;
      // The category's byte is 4 above the entry index: a 6 marks entry 2. A second byte then
      // decides which of two highlight palettes it gets.
      if (m.read8(0x06040040 + category) == i + 4) {
        const uint32_t v = m.read8(0x06040038 + category);
        palette = v == 0 || v == 2 || v == 8 || v == 9 ? 0x4000 : 0x7000;
      }
      const uint32_t cell = m.read16(at), offset = m.read16(at + 2);
      // The first group uses 16-bit cells with the palette in the top nibble; the others use
      // 32-bit cells, so 0x4000 is shifted to 0x400000.
      if (g == 0) f_0602ef2e(cell + palette, 0x25E3C000 + offset, 12, 2);
      else f_0602ef4a(cell + palette * 256, 0x25E30000 + offset, 12, 2);
    }
  }
}

namespace {

constexpr uint32_t kMainMenu = 0x06022894;

// Fills the n line-scroll words below a table's top word, then one word more below them.
void fill_scroll_words_below(uint32_t top, uint32_t n, uint32_t value) {
  // The top word itself is untouched: 22 words below 0x25E7FE6C run from 0x25E7FE68 down to
  // 0x25E7FE14.
  for (uint32_t i = 1; i <= n; ++i) machine().write32(top - 4 * i, value);
}

void set_up_options() {
  orv::Machine& m = machine();
  m.write32(kModePointer, kMainMenu);
  f_06005310();
  f_0602d370(0x06033958);
  f_06033970();
  for (uint32_t a : {0x060AA8A0u, 0x060AA8A4u, 0x060AA8B0u}) m.write32(a, 0);
  m.write16(0x060AA870, 0);
  m.write16(0x060AA87A, 0);
  m.write16(0x25F80110, 127);
  for (uint32_t a : {0x25F80114u, 0x25F80116u, 0x25F80118u}) m.write16(a, 0);
  m.write16(0x060B9044, 512);
  fill_scroll_words_below(0x25E7FE6C, 22, 0xFF000000);
  fill_scroll_words_below(0x25E7FC6C, 22, 0xFF000000);
  m.write32(0x25E7FE6C - 4 * 23, 0);
  for (const auto& [offset, value] : {std::pair{4u, 0x060EE800u}, {8u, 0x060B8800u}, {12u, 0x060B8E00u},
                                      {16u, 48u}, {20u, 0u}, {24u, 0x060B8400u}, {28u, 0u}})
    m.write32(kColourCycle + offset, value);
  m.write16(0x25F800F8, 0x606);
  m.write16(0x25F800FA, 0x604);
  m.write16(0x25F800FC, 2);
  m.write16(kPlaneEnableShadow, 31);
  m.write16(OptionsWork::kState, 0);  // state and current row
  // A step count of 1 is the resting value, so the first slide in leaves the scroll word alone.
  m.write32(OptionsWork::kSteps, 1);
  f_0602d504();
}

// The first page comes in through states 0, 5, 1. Going to the second page runs 4, 5, 2 and back
// 4, 5, 1. The pad page runs 4, 7, 9, 6 and returns by 10, 8, 5, 1. State 3 is the fade out.
void run_options_state(uint32_t pad) {
  orv::Machine& m = machine();
  const uint32_t state = m.read8(OptionsWork::kState);
  switch (state) {
    case 0: f_06033110(); break;
    case 1: f_0603312c(pad); break;
    case 2: f_060332ec(pad); break;
    case 3: f_060334aa(pad); break;
    case 4: f_060334f8(); break;
    case 5: f_060335da(); break;
    case 6: f_060336e4(pad); break;
    case 7: f_0603379a(); break;
    case 8: f_060337da(); break;
    case 9: f_06033894(); break;
    case 10: f_060338c4(); break;
    default: raise_unported(m.read32(OptionsTables::kStateRoutines + 4 * state));
  }
}

}  // namespace

void f_06032f60() {
  orv::Machine& m = machine();
  set_up_options();
  for (;;) {
    // The frame is finished before the end bit is tested, so the state that sets the bit still
    // gets its last picture shown.
    call_guest(0x0601B284);  // finish the command table
    call_guest(0x0602EF68, kColourCycle);
    f_0600521c(46);
    if (m.read8(kSceneFlags) & kSceneEnd) break;
    call_guest(0x06017580);  // sound flush
    call_guest(0x06018634);  // the frame's geometry
    const uint32_t pad = uint32_t(f_0602d524(0));
    m.write16(kPadPressed1, 0);
    run_options_state(pad);
  }
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
}

}  // namespace kelvarn::game
