// page_06029000.cpp: routines at 0x06029000-0x06029fff.
#include "game/port/page_06029000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/menu_work.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602a000.h"
#include "game/two_player_menu.h"
#include "game/two_player_players.h"
#include "game/two_player_slides.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// Runs the choices both players share in the two-player menu, along with the panel slides and name
// animations around them. The state words hold routine addresses, so storing 0x060298D8 selects
// f_060298d8. A choice state reads player 1's pad, updates a remembered value and, on confirm or
// cancel, stores the next state; short starter states then prime a slide, which repeats until its
// rows arrive. The route runs from course to race length, then through handicap and catch-up or
// through gap seconds, and ends in the fade to the race. The confirm word must outlive a slide,
// because the slide code reads it to pick its destination.
orv::Machine& machine() { return orv::Machine::instance(); }

int32_t read_s16(uint32_t address) { return orv::sext16(machine().read16(address)); }

// Player 1's pad for a shared choice: the step, and the confirm word left for the caller.
int32_t shared_step() { return read_menu_player_pad(kMenuPlayer1); }
// 1 means confirm and -1 cancel; the choice states do nothing for other values. Call it after
// shared_step, which reads the pad and leaves this word.
int32_t shared_confirm() { return read_s16(MenuWork::kConfirm); }

// Shared stages run on player 1's state word; player 2's slides write kState2 directly.
void next_state(uint32_t state) { machine().write32(MenuWork::kState, state); }

// Player 2's panel slides on its own words.
constexpr PanelWords kPanelWords2 = {MenuWork::kState2, MenuWork::kActiveRows2, MenuWork::kPanelStep2,
                                     TwoPlayerWork::kPanelRepeats2};

int32_t read_s8(uint32_t address) { return orv::sext8(machine().read8(address)); }

// Balances the increment made when the animation started. A call without a matching start would
// wrap a count of 0 to 65535.
void count_animation_done(uint32_t pending) {
  orv::Machine& m = machine();
  m.write16(pending, m.read16(pending) - 1);
}

// Replaces the routine in player 1's animation word and adds one to the pending count, which the
// animation has to take off again when it ends.
void start_shared_animation(uint32_t routine) {
  orv::Machine& m = machine();
  m.write32(MenuWork::kAnimation, routine);
  m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) + 1);
}

// A shared choice's cursor moved over 0 to last into its memory byte; the entry texts; the sound.
void move_shared_cursor(uint32_t last, uint32_t memory) {
  machine().write8(memory, uint32_t(f_06022e7a(0, last, 0)));
  call_guest(kMenuPlayer1.entry_texts);
  queue_menu_sound(kSoundCursor);
}

// A value moved against the step (up raises it) and held between low and high, 0x060A88EC set
// when it met an end; the value.
int32_t step_bounded(uint32_t memory, int32_t low, int32_t high) {
  orv::Machine& m = machine();
  m.write16(TwoPlayerWork::kAtEnd, 0);
  // The byte is signed, so handicaps below zero survive the round trip. With a step of -1, a value
  // of 4 becomes 5.
  int32_t v = orv::sext8(m.read8(memory)) - read_s16(MenuWork::kStep);
  if (v > high || v < low) {
    // The flag marks an attempt to pass an end, not the arrival there: 29 to 30 leaves it 0, while
    // another step up gives 31, which is held at 30 and sets it to 1.
    v = v > high ? high : low;
    m.write16(TwoPlayerWork::kAtEnd, 1);
  }
  m.write8(memory, uint32_t(v));
  return v;
}

// Stays silent when the value was held at an end, so it must follow step_bounded, which resets the
// flag on each call.
void bounded_sound() {
  if (machine().read16(TwoPlayerWork::kAtEnd) != 1) queue_menu_sound(kSoundCursor);
}

// The shared slide begins: player 1's rows 1, step -25.
void begin_shared_slide(uint32_t slide) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kActiveRows, 1);
  m.write16(MenuWork::kPanelStep, uint32_t(-25));
  next_state(slide);
}

}  // namespace

void f_060290ea() { transmission_state(kMenuPlayer1); }

void f_06029178() { transmission_state(kMenuPlayer2); }

void f_06029308() { ready_state(kMenuPlayer1); }

void f_0602938e() { ready_state(kMenuPlayer2); }

// The course choice. A confirm loads the cursor from the remembered race length before sliding on;
// a cancel clears the mirror flag and slides back toward the players' panels.
void f_06029414() {
  orv::Machine& m = machine();
  f_06024a48();
  if (shared_step() != 0) {
    start_shared_animation(0x0602A862);
    // The upper limit comes from f_06029a50, so an extra course widens the range without a change
    // here. The result goes to both the menu memory and the live course number.
    const uint32_t course = uint32_t(f_06022e7a(0, m.read8(MenuWork::kLastCourseEntry), 0));
    m.write8(MenuMemory::kCourse, course);
    m.write16(kCourseNumber, course);
    call_guest(kMenuPlayer1.entry_texts);
    queue_menu_sound(kSoundCursor);
  }
  const int32_t confirm = shared_confirm();
  if (confirm == 1) {
    m.write16(TwoPlayerWork::kStage, kStageLaps);
    m.write16(MenuWork::kCursor, m.read8(MenuMemory::kRaceLength));
    queue_menu_sound(kSoundConfirm);
    next_state(0x060298D8);
  } else if (confirm == -1) {
    m.write8(kMirrorFlag, 0);
    queue_menu_sound(kSoundCancel);
    next_state(0x060298C4);
  }
}

// The race-length choice, with entries 0 to 2. Entry 2 skips the shared slide and goes through
// f_06029914 to the gap seconds.
void f_060294a8() {
  orv::Machine& m = machine();
  if (shared_step() != 0) {
    start_shared_animation(0x0602A8B0);
    move_shared_cursor(2, MenuMemory::kRaceLength);
  }
  const int32_t confirm = shared_confirm();
  if (confirm == 1) {
    const int32_t entry = read_s16(MenuWork::kCursor);
    // Entry 0 gives 3 laps and entry 1 gives 5. Entry 2 stores 0, as that race is set up by the
    // gap seconds instead.
    m.write16(kLapCount, entry == 0 ? 3 : entry == 1 ? 5 : 0);
    queue_menu_sound(kSoundConfirm);
    next_state(entry == 2 ? 0x06029914 : 0x060298EC);
  } else if (confirm == -1) {
    m.write8(kMirrorFlag, 0);
    // The cursor word is shared between stages, so it has to be reloaded with the course before
    // going back.
    m.write16(MenuWork::kCursor, m.read8(MenuMemory::kCourse));
    queue_menu_sound(kSoundCancel);
    next_state(0x060298D8);
  }
}

// The handicap confirmed gives player 1 (0 or more) or player 2 (negative) a wait of 30 per step.
void f_06029600() {
  orv::Machine& m = machine();
  if (shared_step() != 0) {
    step_bounded(MenuMemory::kHandicap, -30, 30);
    call_guest(0x0602B362);
    call_guest(0x0602B3DC);
    bounded_sound();
  }
  const int32_t confirm = shared_confirm();
  if (confirm == 1) {
    const int32_t v = orv::sext8(m.read8(MenuMemory::kHandicap));
    // Both words are written, so an earlier handicap cannot linger on the other side. A value of 4
    // gives 120 and 0; -4 gives 0 and 120.
    m.write16(TwoPlayerRace::kHeadStart, v < 0 ? 0 : uint32_t(v * 30));
    m.write16(TwoPlayerRace::kHeadStart2, v < 0 ? uint32_t(-v * 30) : 0);
    queue_menu_sound(kSoundConfirm);
    next_state(0x06029900);
  } else if (confirm == -1) {
    m.write16(MenuWork::kCursor, m.read8(MenuMemory::kRaceLength));
    queue_menu_sound(kSoundCancel);
    next_state(0x060298EC);
  }
}

// The last choice on the lap-race route. It clears the gap-race flag on every pass, which undoes a
// flag left by f_06029734.
void f_060296b6() {
  orv::Machine& m = machine();
  m.write8(TwoPlayerRace::kGapRace, 0);
  if (shared_step() != 0) move_shared_cursor(1, MenuMemory::kLastChoice);
  const int32_t confirm = shared_confirm();
  if (confirm == 1) {
    // Cursor 1 stores 3 and cursor 0 stores 2.
    m.write8(TwoPlayerRace::kCatchUp, read_s16(MenuWork::kCursor) == 1 ? 3 : 2);
    queue_menu_sound(kSoundStart);
    next_state(0x06029950);
  } else if (confirm == -1) {
    queue_menu_sound(kSoundCancel);
    next_state(0x06029900);
  }
}

// The gap-seconds choice, held from 1 to 9. A cancel puts the cursor back on the race length and
// returns through f_06029914, which clears the panel.
void f_06029734() {
  orv::Machine& m = machine();
  if (shared_step() != 0) {
    m.write8(TwoPlayerRace::kGapSeconds, uint32_t(step_bounded(MenuMemory::kGapSeconds, 1, 9)));
    call_guest(0x0602B490);
    bounded_sound();
  }
  const int32_t confirm = shared_confirm();
  if (confirm == 1) {
    m.write8(TwoPlayerRace::kGapRace, 1);
    // Copied again here because a confirm without any pad step would otherwise leave the race
    // value at the 0 set by f_060286e8.
    m.write8(TwoPlayerRace::kGapSeconds, m.read8(MenuMemory::kGapSeconds));
    queue_menu_sound(kSoundStart);
    next_state(0x06029950);
  } else if (confirm == -1) {
    m.write16(MenuWork::kCursor, m.read8(MenuMemory::kRaceLength));
    queue_menu_sound(kSoundCancel);
    next_state(0x06029914);
  }
}

// Begins player 1's panel change: one active row and a step of 27, then f_06029c7a takes the rows
// out.
void f_060297e2() {
  orv::Machine& m = machine();
  start_name_animation(kMenuPlayer1);
  m.write16(MenuWork::kActiveRows, 1);
  m.write16(MenuWork::kPanelStep, 27);
  next_state(0x06029C7A);
}

// The same for player 2 in the opposite direction, on separate words, so it does not disturb
// player 1's slide.
void f_060298a0() {
  orv::Machine& m = machine();
  start_name_animation(kMenuPlayer2);
  m.write16(MenuWork::kActiveRows2, 1);
  m.write16(MenuWork::kPanelStep2, uint32_t(-25));
  m.write32(MenuWork::kState2, 0x06029E42);
}

void f_060298c4() { begin_shared_slide(0x06029F9E); }

// Used both ways, after a confirm on the course and after a cancel on the race length; the confirm
// word is left untouched.
void f_060298d8() { begin_shared_slide(0x0602A39C); }

// Used after a confirm on the race length and after a cancel on the handicap.
void f_060298ec() { begin_shared_slide(0x0602A566); }

// Used after a confirm on the handicap and after a cancel on the catch-up choice.
void f_06029900() { begin_shared_slide(0x0602A6E0); }

// Forward to the gap seconds with their texts and digit; back clears the gap panel.
void f_06029914() {
  orv::Machine& m = machine();
  if (read_s16(MenuWork::kConfirm) == 1) {
    call_guest(0x0602B346);
    call_guest(0x0602B490);
    next_state(0x06029734);
    m.write16(TwoPlayerWork::kStage, kStageGap);
  } else {
    f_0601d986(0, 0x25E388C0, 8 << 16 | 5);
    next_state(0x060294A8);
    m.write16(TwoPlayerWork::kStage, kStageLaps);
  }
}

// The end of both routes. Each player whose choice ended on a saved setup gets an extra call
// before the fade is requested.
void f_06029950() {
  orv::Machine& m = machine();
  if (m.read8(MenuMemory::kOnSetup) == 1) f_0602a8fe();
  if (m.read8(MenuMemory::kOnSetup2) == 1) f_0602a9a0();
  f_0602253c(0, 255, 17);
  // f_0602769c waits for the fade flag to clear and then writes exit request 2, which f_06028a10
  // turns into the race mode.
  next_state(0x0602769C);
}

void f_06029a00() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t setups = f_06024ba0();
  const uint32_t extra_car = f_06024b7c();
  m.write8(MenuWork::kSetupsExist, setups);
  m.write8(MenuWork::kExtraCar, extra_car);
  // Also the index of the setups entry. f_060286e8 must call this before it sets the cursors, as
  // remembered_cursor falls back on this byte. If both calls return 1, the last entry is 3.
  m.write8(MenuWork::kLastCarEntry, setups + extra_car + 1);
}

// Turns a count into a last index: 4 gives 3, and 0 gives 255 in the stored byte.
void f_06029a28() {
  orv::Machine& m = orv::Machine::instance();
  m.write8(MenuWork::kLastSetup, m.read8(0x0604002A) - 1);
}

// Without an extra course the entries run from 0 to 2. This limit must be set before f_06029414
// moves the cursor.
void f_06029a50() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t extra_course = f_06024b8e();
  m.write8(MenuWork::kExtraCourse, extra_course);
  m.write8(MenuWork::kLastCourseEntry, 2 + extra_course);
}

// The marks of the chosen transmission, placed by the car cursor.
void f_06029a74() {
  call_guest(kMenuPlayer1.transmission_text);
  place_player_sprites(machine().read16(MenuWork::kCursor), 0x06029AD4, 0x06029B4C, TwoPlayerRace::kMarkers,
                       TwoPlayerWork::kMarkerCopies);
}

void f_06029ae0() {
  call_guest(kMenuPlayer2.transmission_text);
  place_player_sprites(machine().read16(MenuWork::kCursor2), 0x06029B40, 0x06029B4C, TwoPlayerRace::kMarkers2,
                       TwoPlayerWork::kMarkerCopies2);
}

void f_06029b5c() { clear_player_markers(kMenuPlayer1); }

void f_06029ba0() { clear_player_markers(kMenuPlayer2); }

// The name sprite goes out, comes back and counts one pending animation done on arrival.
void f_06029be4() {
  // The test succeeds once the sprite reaches -350; the animation word then names f_06029c04 for
  // the way back to -160.
  if (f_0602686e(uint32_t(-48), MenuWork::kNameSprite, uint32_t(-350))) machine().write32(MenuWork::kAnimation, 0x06029C04);
}

void f_06029c04() {
  if (f_06026848(48, MenuWork::kNameSprite, uint32_t(-160))) count_animation_done(MenuWork::kAnimating);
}

// Player 2's mirror image: out to 198 by positive steps, then f_06029c50 brings the sprite back to
// 8.
void f_06029c2e() {
  if (f_06026848(48, MenuWork::kNameSprite2, 198)) machine().write32(MenuWork::kAnimation2, 0x06029C50);
}

void f_06029c50() {
  if (f_0602686e(uint32_t(-48), MenuWork::kNameSprite2, 8)) count_animation_done(MenuWork::kAnimating2);
}

// Player 1's panel rows (NBG0 pairs from 14) slide out to 160, each row 2 faster than the one
// before; once there, the list of the other side is written and the panel slides back in.
void f_06029c7a() {
  orv::Machine& m = machine();
  const uint32_t result = step_panel_row_pairs(f_060267d8, 14, read_s16(MenuWork::kPanelStep), 2, 160,
                                               m.read16(MenuWork::kActiveRows));
  // The low byte stays 0 until the whole panel has arrived; until then the row count and step are
  // advanced for the next frame.
  if ((result & 0xFF) == 0) {
    advance_panel_slide(result, false);
    return;
  }
  m.write16(MenuWork::kPrevCursor, 0);
  // A confirm opens the setups on the remembered slot. Otherwise the car list returns with the
  // cursor on its last entry, the one that leads to the setups.
  m.write16(MenuWork::kCursor, read_s16(MenuWork::kConfirm) == 1 ? m.read8(MenuMemory::kSlot) : m.read8(MenuWork::kLastCarEntry));
  call_guest(0x0602AE38);
  call_guest(kMenuPlayer1.entry_texts);
  start_panel_slide(0x06029DD8);
}

// Slides player 1's new list in to 0, then hands control to the state that matches the list.
void f_06029dd8() {
  orv::Machine& m = machine();
  const uint32_t result = step_panel_row_pairs(f_06026818, 14, read_s16(MenuWork::kPanelStep), -1, 0,
                                               m.read16(MenuWork::kActiveRows));
  if ((result & 0xFF) == 0) {
    advance_panel_slide(result, true);
    return;
  }
  next_state(read_s16(MenuWork::kConfirm) == 1 ? kMenuPlayer1.setup_state : kMenuPlayer1.car_state);
  // Cleared only now, since f_06029c7a needed it to choose the cursor and the line above to choose
  // the state. Clearing it earlier would send a confirm back to the car list.
  m.write16(MenuWork::kConfirm, 0);
}

// Player 2's panel rows (NBG1 pairs from 14) slide out to -160, each row 2 slower than the one
// before; once there, the list of the other side is written and the panel slides back in.
void f_06029e42() {
  orv::Machine& m = machine();
  // Passing kPanelWords2 keeps the state, rows, step and repeats apart from player 1's, so the two
  // panels can slide independently.
  const uint32_t result = step_panel_row_pairs(f_06026808, 14, read_s16(MenuWork::kPanelStep2), 2, uint32_t(-160),
                                               m.read16(MenuWork::kActiveRows2), kPanelWords2);
  if ((result & 0xFF) == 0) {
    advance_panel_slide(result, false, kPanelWords2);
    return;
  }
  m.write16(MenuWork::kCursor2,
            read_s16(MenuWork::kConfirm2) == 1 ? m.read8(MenuMemory::kSlot2) : m.read8(MenuWork::kLastCarEntry));
  m.write16(TwoPlayerWork::kPrevCursor2, 0);
  call_guest(0x0602AECC);
  call_guest(kMenuPlayer2.entry_texts);
  start_panel_slide(0x06029F34, kPanelWords2);
}

// Player 2's way in, with the same rule as f_06029dd8: its confirm word is cleared after the next
// state has been chosen.
void f_06029f34() {
  orv::Machine& m = machine();
  const uint32_t result = step_panel_row_pairs(f_060267c6, 14, read_s16(MenuWork::kPanelStep2), -1, 0,
                                               m.read16(MenuWork::kActiveRows2), kPanelWords2);
  if ((result & 0xFF) == 0) {
    advance_panel_slide(result, true, kPanelWords2);
    return;
  }
  m.write32(MenuWork::kState2, read_s16(MenuWork::kConfirm2) == 1 ? kMenuPlayer2.setup_state : kMenuPlayer2.car_state);
  m.write16(MenuWork::kConfirm2, 0);
}

// To the course stage: both players' panels and the cars leave (player 1's NBG0 rows up to 157,
// the NBG1 rows down to -160) with the name and side sprites; back from it the course sprites
// leave instead. Once the NBG1 rows are out, the other side's texts and cursors are set and the
// slide turns to f_0602a258.
void f_06029f9e() {
  orv::Machine& m = machine();
  const int32_t step = shared_slide_step();
  const bool forward = shared_slide_forward();
  if (forward) {
    f_0602686e(uint32_t(step), MenuWork::kNameSprite, uint32_t(-340));
    f_0602686e(uint32_t(step), MenuWork::kSideSprite, uint32_t(-310));
    f_06026848(uint32_t(-step), MenuWork::kNameSprite2, 188);
    f_06026848(uint32_t(-step), MenuWork::kSideSprite2, 218);
  } else {
    f_0602686e(uint32_t(step), MenuWork::kCourseSprite, uint32_t(-300));
    f_06026848(uint32_t(-step), MenuWork::kChoiceSprite, 180);
  }
  f_0602686e(uint32_t(step), MenuWork::kModelSprite, uint32_t(-350));
  f_06026848(uint32_t(-step), MenuWork::kModelSprite2, 355);
  step_shared_head(f_06026808, -240, true);
  const uint32_t rows = m.read16(MenuWork::kActiveRows);
  const uint32_t player1 = step_panel_row_pairs(f_060267d8, 14, -step, 2, 157, rows);
  // Both layers use one step with opposite signs: at -25 the NBG1 rows move by -25 while player
  // 1's NBG0 rows move by 25.
  const uint32_t shared = step_panel_row_pairs(f_06026808, 12, step, 2, -160, rows);
  // Only the NBG1 result decides when the slide turns. The combined results go to the row count,
  // so an arrival on either layer is seen there.
  if ((shared & 0xFF) == 0) {
    count_panel_rows(player1 | shared, 5, 4);
    return;
  }
  const bool on_setup = m.read8(MenuMemory::kOnSetup) != 0, on_setup2 = m.read8(MenuMemory::kOnSetup2) != 0;
  // On the way back the setup flag serves as the stage number, returning player 1 to the list it
  // left.
  m.write16(TwoPlayerWork::kStage, forward ? kStageCourse : m.read8(MenuMemory::kOnSetup));
  m.write16(MenuWork::kPrevCursor, 0);
  m.write16(TwoPlayerWork::kPrevCursor2, 0);
  call_guest(0x0602B052);
  if (forward) {
    const uint32_t course = m.read8(MenuMemory::kCourse);
    m.write16(MenuWork::kCursor, course);
    m.write16(kCourseNumber, course);
  } else {
    m.write16(MenuWork::kCursor, uint32_t(read_s8(on_setup ? MenuMemory::kSlot : MenuMemory::kCarEntry)));
    // Player 2's stage and cursor are restored only on a cancel; on other backward slides they
    // keep their values.
    if (read_s16(MenuWork::kConfirm) == -1) {
      m.write16(TwoPlayerWork::kStage2, m.read8(MenuMemory::kOnSetup2));
      m.write16(MenuWork::kCursor2, uint32_t(read_s8(on_setup2 ? MenuMemory::kSlot2 : MenuMemory::kCarEntry2)));
    }
  }
  call_guest(kMenuPlayer1.entry_texts);
  call_guest(kMenuPlayer2.entry_texts);
  if (!forward) {
    // Runs after the stages are restored, because each player's stage selects which clearing
    // routine is called.
    for (const MenuPlayer* p : {&kMenuPlayer1, &kMenuPlayer2})
      call_guest(m.read16(p->stage) != kStageCar ? p->empty_rows_clear : p->marker_clear);
  }
  next_state(0x0602A258);
  // Reverses the direction at one more than the final speed: a last step of -20 starts the way in
  // at 21.
  m.write16(MenuWork::kPanelStep, uint32_t(1 - step));
  m.write16(MenuWork::kActiveRows, 1);
}

}  // namespace kelvarn::game
