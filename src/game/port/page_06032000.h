#pragma once
// page_06032000: routines at 0x06032000-0x06032fff: the picture screen, the one-player result
// screen with its lap rows, the records menu's category grid, and the options screen's loop.
#include <cstdint>

namespace kelvarn::game {

// The result screens' row objects (ObjectSlot records, run with r5 = the slot).
struct ResultRow {
  static constexpr uint32_t kTimer = 4;      // u32
  static constexpr uint32_t kStep = 24;      // u32: what a counting step adds
  static constexpr uint32_t kMask = 28;      // u32: the digits counted so far
  static constexpr uint32_t kDelay = 32;     // u32: frames before the digits count
  static constexpr uint32_t kTarget = 56;    // u32: the time shown at the end, or the position word
  static constexpr uint32_t kShown = 60;     // u32: the time shown now
  static constexpr uint32_t kState = 68;     // u16
  static constexpr uint32_t kIndex = 70;     // u16: the row
};
inline constexpr uint32_t kBlankTime = 0x000CCCCC;  // a row with no time: every digit blank
inline constexpr uint32_t kFullMask = 0x00FFFFFF;
inline constexpr uint32_t kResultFrame = 0x060A8C38;  // byte: bit 0 paces the digit roll

// The result screens' start: the successor, the menu re-entry kept, music and song 2, the
// display, the selection graphics and the geometry areas.
void start_result_screen(uint32_t successor);
// Their KEX2 colour offsets (A), priorities and the eight words from 0x25F80050 from a table.
void set_result_registers(uint32_t table);
// A result row's counting start: the time without its flag byte as the target, 0 shown, the
// lowest digit counting after a 20-frame delay; a blank row shows the blank pattern whole.
void start_result_row(uint32_t row, uint32_t time, bool blank);
// One frame of a result row: the delay, then each digit counting up to its target on frames
// with bit 0 of the frame counter clear, lowest first; complete is run on a completed row each
// frame; then the row is written.
void roll_result_row(uint32_t row, void (*complete)(), void (*write)(uint32_t row));

// The picture screen: fade in, a hold of 360 frames, fade out; a confirm cuts hold and fade.
void f_06032378();
// The one-player result screen: the race time and laps rolling in, the best times, and the
// choice between going on and the replay.
void f_06032514();
void f_06032b10();  // the two best times and the best lap, the equal ones highlighted
void f_06032bb8(uint32_t, uint32_t row);  // a lap row's set-up, then its first frame
void f_06032c24(uint32_t, uint32_t row);  // one frame of a lap row
// A one-player lap row's digits, the race's best lap (or a new best time) highlighted.
void write_lap_row_digits(uint32_t row);
// The records menu's category grid: the groups of its list, locked entries left out.
void f_06032d84();

// The options screen: set-up, then one state a frame until leaving sets bit 1 of scene_flags.
// A state outside 0-10 reaches the game's own state routine through its table.
void f_06032f60();

}  // namespace kelvarn::game
