// page_06035000.cpp: routines at 0x06035000-0x06035fff (the game's runtime library).
#include "game/port/page_06035000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0600f000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602e000.h"
#include "game/port/page_0602f000.h"
#include "game/port/page_06032000.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

// ----- the two-player result screen -----

namespace {

orv::Machine& result_machine() { return orv::Machine::instance(); }

// A result sprite's words beside the ResultRow ones.
constexpr uint32_t kScale = 20, kImage = 36, kSlide = 24;
constexpr uint32_t kLapCount = 0x060AA006;  // s16
constexpr uint32_t kGapSeconds = 0x060AA827;  // s8: above 0 a gap race, no lap tables
constexpr uint32_t kPlace = 0x060B00B6;       // player car 1's place
constexpr uint32_t kLevel = 0x060A8C30, kState = 0x060A8CA0;
constexpr uint32_t kOffsetA = 0x25F80114;
constexpr uint32_t kRows = 0x060E6000, kWinnerMarkers = 0x060E6500, kPlayerMarkers = 0x060E6600;
constexpr uint32_t kLabel = 0x060E6700, kTitle = 0x060E4180;
constexpr uint32_t kPlayer1View = 0x060E5180, kPlayer2View = 0x060E5580;
constexpr uint32_t kLapRace = 6, kTwoPlayerGame = 10;
constexpr uint32_t kAnyButton = 0x0F00;

int32_t lap_count() { return orv::sext16(result_machine().read16(kLapCount)); }
bool lap_race() { return orv::sext8(result_machine().read8(kGapSeconds)) < 1; }
int32_t game_mode() { return orv::sext16(result_machine().read16(kGameMode)); }
uint32_t sprite_state(uint32_t slot) { return result_machine().read16(slot + ResultRow::kState); }
void set_sprite_state(uint32_t slot, uint32_t s) { result_machine().write16(slot + ResultRow::kState, s); }

// State 1 stops step_sprite from running the set-up again, so the values written here stay until
// something else changes them. The position packs two signed halves: 0xFF780054 is -136 in the
// upper and 84 in the lower. The scale 0x10000 is 1.0 in 16.16 fixed point.
void place_sprite(uint32_t slot, uint32_t image, uint32_t position) {
  orv::Machine& m = result_machine();
  m.write32(slot + kImage, image);
  m.write32(slot + ResultRow::kTarget, position);
  m.write32(slot + kScale, 0x10000);
  set_sprite_state(slot, 1);
}

void draw_sprite(uint32_t slot, uint32_t position) {
  orv::Machine& m = result_machine();
  call_guest(0x06018360, position, m.read32(slot + kImage), m.read32(slot + kScale));
}
void draw_sprite(uint32_t slot) { draw_sprite(slot, result_machine().read32(slot + ResultRow::kTarget)); }

// The sprites' states: 0 set-up, 1 waiting, 2 sliding by the step; others end the run.
void step_sprite(uint32_t slot, uint32_t routine, int32_t slide, void (*set_up)(uint32_t slot)) {
  // A sprite in state 0 is set up and not moved in that call. The set-ups go through place_sprite,
  // which leaves state 1, and the callers draw right after this returns, so a new sprite already
  // appears in its first frame.
  switch (sprite_state(slot)) {
    case 0: set_up(slot); break;
    case 1: break;
    case 2: move_object_y(slot, slide); break;
    default: raise_port_fatal(routine, "state out of range");
  }
}

// The three halfwords from kOffsetA are VDP2's colour offset A for red, green and blue. Giving
// them one level brightens the components equally: 255 drives the layers that use the offset to
// white, 0 leaves their colours as they are.
void write_offsets(uint32_t level) {
  for (uint32_t i = 0; i < 3; ++i) result_machine().write16(kOffsetA + 2 * i, level);
}
void end_screen() {
  orv::Machine& m = result_machine();
  m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
}
void no_completion() {}

void set_up_two_player_result() {
  orv::Machine& m = result_machine();
  f_06005560();
  start_result_screen(0x0602B7E4);
  m.write32(0x060AA864, 0);
  m.write32(0x060AA868, 256);
  if (m.read8(kSceneFlags) & kSceneDiscFiles) f_0600f550(0x06035458);
  f_0602d370(f_0602d330(f_0602d2b8(0x060358A8, 0), 0));
  call_guest(0x0602B6C2);  // the backgrounds
  set_result_registers(0x06035474);
  // With three laps the tables start 256 bytes, one row of cells, further down.
  // write_two_player_lap_row applies the same shift to the times, so the two must change together.
  const bool three_laps = lap_count() == 3;
  if (lap_race()) {
    f_0602ef2e(8250, three_laps ? 0x25E38510 : 0x25E38410, 7, 2);
    f_0602ef2e(8366, three_laps ? 0x25E3C53A : 0x25E3C43A, 7, 2);
  }
  // The time comes from the winner's car: player 2's when player 1 is placed second, otherwise
  // player 1's. Either word lies directly before that car's lap times, which f_060358f8 reads from
  // 0x060B0510 and 0x060B0B10.
  f_0602caf8(0x25E3CCC0, m.read32(m.read8(kPlace) == 2 ? 0x060B0B0C : 0x060B050C), 0x0602CC44);
  // One row per lap and player, so three laps make six. f_0603539c runs the rows with the same
  // expression, and the two counts must agree.
  if (lap_race()) f_0601bb5c(0x060358F8, kRows, uint32_t(2 * lap_count()));
  f_0601bb5c(0x060352DC, kWinnerMarkers, 2);
  f_0601bb5c(0x060351A8, kPlayerMarkers, 2);
  f_0601bb5c(0x06035260, kLabel, 1);
  f_0601bb5c(0x06035110, kTitle, 1);
  f_06026510();
  m.write8(kPlayer1View + 92, m.read8(0x060AA80A));
  m.write8(kPlayer2View + 92, m.read8(0x060AA813));
  // The screen starts fully white in state 0, from where step_two_player_result fades it in.
  m.write32(kLevel, 255);
  write_offsets(255);
  f_0600553c();
  m.write8(kState, 0);
}

// One step a frame: state 0 fades in from white, 1 waits for a button, 2 fades back to white and
// ends the scene. The level in kLevel carries the fade from frame to frame.
void step_two_player_result() {
  orv::Machine& m = result_machine();
  const int32_t level = int32_t(m.read32(kLevel));
  switch (m.read8(kState)) {
    case 0:
      if (game_mode() == kLapRace) {  // nothing to show
        m.write8(kRaceKind, 0);
        end_screen();
        break;
      }
      // The level falls by 10 to 5 in 25 frames; the 26th would give -5, so it is held at 0 and
      // state 1 follows. The test is on the signed difference, because the stored word is
      // unsigned.
      m.write32(kLevel, level - 10 < 0 ? 0 : uint32_t(level - 10));
      if (level - 10 < 0) m.write8(kState, 1);
      write_offsets(m.read32(kLevel));
      break;
    case 1: {
      const uint32_t pressed = m.read16(kPadPressed1);
      // The press is consumed here. State 2 tests the same word, and a press left in it would cut
      // the fade out short on its first frame.
      m.write16(kPadPressed1, 0);
      if (pressed & kAnyButton) {
        call_guest(0x06016FBC, 65);
        m.write32(kLevel, 0);
        m.write8(kState, 2);
        call_guest(0x06016F3C, 0, 0, 32);  // master levels
      }
      break;
    }
    case 2:
      // From 0 the level climbs by 20 to 240 in twelve frames; on the thirteenth 260 exceeds 254
      // and the scene ends. A new button press ends it sooner. Either way the level goes back to
      // 0, and the write below the branch puts that into the offsets.
      if ((m.read16(kPadPressed1) & kAnyButton) || level + 20 > 254) {
        end_screen();
        m.write8(kMusicOn, 1);
        f_06005560();
        f_0601d986(0, 0x25E3840A, 12 << 16 | 12);
        f_0601d986(0, 0x25E3C42A, 19 << 16 | 19);
        m.write32(kLevel, 0);
      } else {
        m.write32(kLevel, uint32_t(level + 20));
      }
      write_offsets(m.read32(kLevel));
      break;
    default: raise_port_fatal(0x0603539c, "state out of range");
  }
}

}  // namespace

void f_06035110(uint32_t, uint32_t slot) {
  step_sprite(slot, 0x06035110, -20, [](uint32_t s) {
    orv::Machine& m = result_machine();
    const uint32_t course = m.read16(kCourseNumber);
    place_sprite(s, m.read32(0x06035180 + 4 * course), game_mode() == kTwoPlayerGame ? 0xFF780054 : 0xFF780050);
  });
  // The timer is reloaded in every frame spent waiting, the set-up frame included, so it holds 24
  // when the state changes to sliding.
  if (sprite_state(slot) == 1) result_machine().write32(slot + ResultRow::kTimer, 24);
  draw_sprite(slot);
}

void f_060351a8(uint32_t, uint32_t slot) {
  orv::Machine& m = result_machine();
  // The two markers slide in opposite directions, index 1 by +20 and the other by -20.
  const bool second = m.read16(slot + ResultRow::kIndex) == 1;
  step_sprite(slot, 0x060351a8, second ? 20 : -20, [](uint32_t s) {
    const uint32_t index = result_machine().read16(s + ResultRow::kIndex);
    place_sprite(s, result_machine().read32(0x0603522C + 4 * index), index == 1 ? 0x0008FFC0 : 0xFF60FFC0);
  });
  uint32_t position = m.read32(slot + ResultRow::kTarget);
  // The shift goes into the drawn copy and not into the stored target, so it doesn't add up over
  // the frames. Masking keeps a carry out of the upper half: a lower half of 0xFFC0 (-64) becomes
  // 0xFFD0 (-48).
  if (orv::sext8(m.read8(kGapSeconds)) > 0 || lap_count() == 3)
    position = (position & 0xFFFF0000) | ((position + 16) & 0xFFFF);  // below the third lap's row
  draw_sprite(slot, position);
}

void f_06035260(uint32_t, uint32_t slot) {
  step_sprite(slot, 0x06035260, 24,
              [](uint32_t s) { place_sprite(s, result_machine().read32(0x060352B0), 0xFFF20053); });
  draw_sprite(slot);
}

// Each winner marker's position and slide step by the place and the marker's index.
void f_060352dc(uint32_t, uint32_t slot) {
  orv::Machine& m = result_machine();
  // The slide step is read before the set-up has stored it. That does no harm, as state 0 doesn't
  // use the step.
  step_sprite(slot, 0x060352dc, int32_t(m.read32(slot + kSlide)), [](uint32_t s) {
    orv::Machine& mm = result_machine();
    const uint32_t index = mm.read16(s + ResultRow::kIndex);
    // The table holds 8-byte entries, position then step, two to a place, with places counted from
    // 1. Place 1 gives offsets 0 and 8, place 2 gives 16 and 24.
    const uint32_t at = 16 * mm.read8(kPlace) + 8 * index - 16;
    place_sprite(s, mm.read32(0x06035350 + 4 * index), mm.read32(0x06035358 + at));
    mm.write32(s + kSlide, mm.read32(0x0603535C + at));
  });
  draw_sprite(slot);
}

void move_object_y(uint32_t slot, int32_t step) { move_menu_object(slot, step, 0); }

// Runs the whole screen and returns when it is over. The state is stepped before the sprites are
// drawn, and the drawing comes before the command table is finished. The end flag is tested after
// the frame, so even a mode with nothing to show passes through the loop once.
void f_0603539c() {
  orv::Machine& m = result_machine();
  set_up_two_player_result();
  do {
    call_guest(0x06017580);  // sound flush
    call_guest(0x06018634);  // the frame's geometry
    f_06017b90(0x0601864A);  // the second CPU's
    step_two_player_result();
    m.write8(kResultFrame, m.read8(kResultFrame) + 1);
    if (lap_race()) f_0601bb02(kRows, uint32_t(2 * lap_count()));
    f_0601bb02(kTitle, 1);
    call_guest(0x0602674C);  // both car models, player 2's on the second CPU
    f_0601bb02(kWinnerMarkers, 2);
    f_0601bb02(kPlayerMarkers, 2);
    f_0601bb02(kLabel, 1);
    call_guest(0x0601B284);  // finish the command table
    f_0600521c(46);
  } while ((m.read8(kSceneFlags) & kSceneEnd) == 0);
  // The flag is cleared on the way out; left set, it would end another loop that tests it after a
  // single frame.
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
}

// Rows below lap_count are player 1's laps, the others player 2's; a row shows for the winner
// and for the laps driven.
void f_060358f8(uint32_t, uint32_t row) {
  orv::Machine& m = result_machine();
  const int32_t r = m.read16(row + ResultRow::kIndex), laps = lap_count();
  // With three laps, rows 0 to 2 are player 1's and 3 to 5 player 2's; row 4 is player 2's lap 1,
  // counted from 0.
  const bool second = r >= laps;
  const int32_t lap = second ? r - laps : r;
  const int32_t driven = orv::sext16(m.read16(second ? 0x060B06C8 : 0x060B00C8));
  const bool won = m.read8(kPlace) == (second ? 2u : 1u);
  // The last argument is true for a row to be hidden. A loser who has driven two laps keeps laps 0
  // and 1 and loses lap 2, while the winner's rows all show.
  start_result_row(row, m.read32((second ? 0x060B0B10 : 0x060B0510) + 4 * uint32_t(lap)), !(won || lap < driven));
  // Later frames go straight to the rolling routine; the call below gives the row its first step
  // in this frame.
  m.write32(row + ObjectSlot::kHandler, 0x06035988);
  f_06035988(0, row);
}

void f_06035988(uint32_t, uint32_t row) { roll_result_row(row, no_completion, write_two_player_lap_row); }

void write_two_player_lap_row(uint32_t row) {
  orv::Machine& m = result_machine();
  const uint32_t time = m.read32(row + ResultRow::kShown);
  const int32_t r = m.read16(row + ResultRow::kIndex), laps = lap_count();
  // Rows lie 256 bytes apart. With three laps, row 4 starts at 0x25E3C53A + 256 and moves down one
  // more row below, to 0x25E3C73A.
  uint32_t cells = r < laps ? 0x25E38510 + 256 * uint32_t(r) : 0x25E3C53A + 256 * uint32_t(r - laps);
  if (time & 0x00F00000) cells -= 2;  // room for the minutes' tens
  if (laps == 3) cells += 256;
  f_0602caf8(cells, time, 0x0602CC44);
}

// ----- the runtime library -----

// memmove: copies bytes, upward when the destination lies below the source, else downward from
// the last, so overlapping ranges come out whole. Returns the destination.
GuestWord f_06035ba8(uint32_t destination, uint32_t source, uint32_t bytes) {
  orv::Machine& m = orv::Machine::instance();
  if (destination < source) {
    for (uint32_t i = 0; i < bytes; ++i) m.write8(destination + i, m.read8(source + i));
  } else if (destination > source) {
    // Counting from bytes down to 1 and indexing with i - 1 keeps the unsigned counter from
    // wrapping below zero. Equal addresses reach neither loop, as there is nothing to move.
    for (uint32_t i = bytes; i != 0; --i) m.write8(destination + i - 1, m.read8(source + i - 1));
  }
  return {destination};
}

// strncpy: copies a string of at most n bytes and fills the rest of the n with zeros; a source
// of n or more characters gets no NUL. Returns the destination.
GuestWord f_06035c04(uint32_t destination, uint32_t source, uint32_t bytes) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t i = 0;
  for (; i < bytes; ++i) {
    const uint32_t b = m.read8(source + i);
    if (b == 0) break;
    m.write8(destination + i, b);
  }
  // i carries on from where the copy stopped, so the terminating NUL is written here too: "AB"
  // with n = 5 copies two bytes and zeroes offsets 2 to 4. When the copy used up all n bytes, this
  // loop does nothing.
  for (; i < bytes; ++i) m.write8(destination + i, 0);
  return {destination};
}

}  // namespace kelvarn::game
