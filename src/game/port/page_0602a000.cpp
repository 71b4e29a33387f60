// page_0602a000.cpp: routines at 0x0602a000-0x0602afff.
#include "game/port/page_0602a000.h"

#include <utility>

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_work.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602b000.h"
#include "game/two_player_menu.h"
#include "game/two_player_players.h"
#include "game/two_player_slides.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kOffLeft = 0xFEB8;  // x -328: where a sprite re-enters from

// The sprite moves left by 25 to -160, then re-enters from the far left with its y.
void sprite_out(uint32_t sprite_word, uint32_t y, uint32_t next) {
  orv::Machine& m = orv::Machine::instance();
  if (!f_0602686e(uint32_t(-25), sprite_word, uint32_t(-160))) return;
  m.write32(sprite_word, kOffLeft << 16 | y);
  m.write32(MenuWork::kAnimation, next);
}

// The sprite moves right by 25 to -128; there one pending animation is done.
void sprite_in(uint32_t sprite_word) {
  orv::Machine& m = orv::Machine::instance();
  if (f_06026848(25, sprite_word, uint32_t(-128))) m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) - 1);
}

// A player's list panel: player 1's of 32-bit cells, player 2's of 16-bit ones; its lists of the
// ready player, of the car entries with the extra car, and without it.
struct ListPanel {
  uint32_t cells;
  void (*clear)(uint32_t destination, uint32_t packed_size);
  uint32_t (*write)(uint32_t list, uint32_t base);
  uint32_t ready_list, extra_car_list, car_list;
  void (*empty_rows_clear)();
  void (*marker_clear)();
};

const ListPanel kListPanel1 = {0x25E2ED18, [](uint32_t at, uint32_t size) { f_0601d9a6(0, at, size); },
                               f_06022816, 0x0602BED4, 0x0602BF60, 0x0602BF38, f_0602b60a, f_0602b506};
const ListPanel kListPanel2 = {0x25E386B6, [](uint32_t at, uint32_t size) { f_0601d986(0, at, size); },
                               f_060227e4, 0x0602BF94, 0x0602C020, 0x0602BFF8, f_0602b65c, f_0602b5be};

void write_list_panel(const ListPanel& panel, bool ready) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t list = ready ? panel.ready_list : m.read8(MenuWork::kExtraCar) != 0 ? panel.extra_car_list : panel.car_list;
  panel.write(list, (m.read8(kSceneFlags) & kSceneDiscFiles) != 0 ? 0xFD9D5C20 : 0);
}

// The panel cleared and its list by the confirm word, then the rows it has nothing for cleared.
void redraw_list_panel(const ListPanel& panel, uint32_t confirm) {
  const bool forward = orv::Machine::instance().read16(confirm) == 1;
  panel.clear(panel.cells, 12 << 16 | 8);
  write_list_panel(panel, forward);
  (forward ? panel.empty_rows_clear : panel.marker_clear)();
}

bool disc_pictures() { return (orv::Machine::instance().read8(kSceneFlags) & kSceneDiscFiles) != 0; }
uint32_t list_base() { return disc_pictures() ? 0xFD9D5C20 : 0; }

// A shared slide's way out has arrived: the stage and cursor of the side coming in, its texts,
// and the slide turns back in.
void shared_slide_out_done(uint32_t stage, uint32_t cursor, uint32_t texts, bool entry_texts, uint32_t next) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(TwoPlayerWork::kStage, stage);
  m.write16(MenuWork::kCursor, cursor);
  m.write16(MenuWork::kPrevCursor, 0);
  call_guest(texts);
  if (entry_texts) call_guest(kMenuPlayer1.entry_texts);
  start_panel_slide(next);
}

// A shared slide's way in has arrived: the choice state of its direction.
void shared_slide_in_done(uint32_t forward_state, uint32_t back_state) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(MenuWork::kState, shared_slide_forward() ? forward_state : back_state);
  m.write16(MenuWork::kConfirm, 0);
}

// A player's previous entry, then its current one: the list of the stage (the car choice with
// the extra car has its own, the shared stages are one lower) plus the cursor's offset, from the
// saved-setup offsets on stage 1.
struct EntryTexts {
  uint32_t stage, cursor, prev_cursor;
  uint32_t current_lists, previous_lists, offsets, setup_offsets;
};

void write_entry_texts(const EntryTexts& t, uint32_t (*write)(uint32_t list, uint32_t base)) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t stage = m.read16(t.stage);
  const uint32_t index = stage == kStageCar && f_06024b7c() != 0 ? 2 : stage >= kStageCourse ? stage - 1 : stage;
  const uint32_t offsets = stage == kStageSetup ? t.setup_offsets : t.offsets;
  for (const auto& [lists, cursor] : {std::pair{t.previous_lists, t.prev_cursor}, std::pair{t.current_lists, t.cursor}})
    write(m.read32(lists + 4 * index) + m.read16(offsets + 2 * m.read16(cursor)), list_base());
}

}  // namespace

// Into the course stage: the course and transmission-mark sprites come in; back, the players'
// name and side sprites. Both cars return, the shared head and NBG1 rows come up to 0 and player
// 1's NBG0 rows down to 0; then the course choice or, back, each player's own choice.
void f_0602a258() {
  orv::Machine& m = orv::Machine::instance();
  const int32_t step = shared_slide_step();
  const bool forward = shared_slide_forward();
  if (forward) {
    f_06026848(uint32_t(step), MenuWork::kCourseSprite, uint32_t(-128));
    f_0602686e(uint32_t(-step), MenuWork::kChoiceSprite, 0);
  } else {
    f_06026848(uint32_t(step), MenuWork::kNameSprite, uint32_t(-160));
    f_06026848(uint32_t(step), MenuWork::kSideSprite, uint32_t(-129));
    f_0602686e(uint32_t(-step), MenuWork::kNameSprite2, 8);
    f_0602686e(uint32_t(-step), MenuWork::kSideSprite2, 39);
  }
  f_06026848(uint32_t(step), MenuWork::kModelSprite, uint32_t(-75));
  f_0602686e(uint32_t(-step), MenuWork::kModelSprite2, 80);
  step_shared_head(f_060267c6, 0, true);
  step_panel_row_pairs(f_06026818, 14, -step, 2, 0, m.read16(MenuWork::kActiveRows));
  if (!step_shared_rows(f_060267c6, 2, -1, 0, 5, 0)) return;
  if (forward) {
    m.write32(MenuWork::kState, 0x06029414);
    return;
  }
  m.write32(MenuWork::kState, m.read8(MenuMemory::kOnSetup) != 0 ? kMenuPlayer1.setup_state : kMenuPlayer1.car_state);
  if (orv::sext16(m.read16(MenuWork::kConfirm)) == -1)
    m.write32(MenuWork::kState2, m.read8(MenuMemory::kOnSetup2) != 0 ? kMenuPlayer2.setup_state : kMenuPlayer2.car_state);
}

// The course and lap stages swap: the shared panel's two-entry rows go out to -160 and come back.
void f_0602a39c() {
  orv::Machine& m = orv::Machine::instance();
  step_shared_head(f_06026808, -240, true);
  if (!step_shared_rows(f_06026808, 2, 2, -160, 4, 4)) return;
  if (shared_slide_forward()) {
    shared_slide_out_done(kStageLaps, m.read8(MenuMemory::kRaceLength), 0x0602B1CC, true, 0x0602A4EA);
  } else {
    m.write16(kCourseNumber, m.read8(MenuMemory::kCourse));
    shared_slide_out_done(kStageCourse, m.read8(MenuMemory::kCourse), 0x0602B1CC, true, 0x0602A4EA);
  }
}

void f_0602a4ea() {
  step_shared_head(f_060267c6, 0, true);
  if (step_shared_rows(f_060267c6, 2, -1, 0, 4, 0)) shared_slide_in_done(0x060294A8, 0x06029414);
}

// The lap and handicap stages swap: the lap panel's rows are two entries wide, the handicap's
// three, so going forward the handicap's extra lines are first put out at -160 too.
void f_0602a566() {
  orv::Machine& m = orv::Machine::instance();
  const bool forward = shared_slide_forward();
  step_shared_head(f_06026808, -240, false);
  if (!step_shared_rows(f_06026808, forward ? 2 : 3, 2, -160, 5, 4)) return;
  if (forward) {
    f_060267a8(10, 1, uint32_t(-160));
    f_060267a8(24, 5, uint32_t(-160));
    shared_slide_out_done(kStageHandicap, 0, 0x0602B240, false, 0x0602A668);
  } else {
    shared_slide_out_done(kStageLaps, m.read8(MenuMemory::kRaceLength), 0x0602B240, true, 0x0602A668);
  }
}

void f_0602a668() {
  step_shared_head(f_060267c6, 0, true);
  if (step_shared_rows(f_060267c6, shared_slide_forward() ? 3 : 2, -1, 0, 5, 0))
    shared_slide_in_done(0x06029600, 0x060294A8);
}

// The handicap and last-choice stages swap (three-entry and two-entry rows).
void f_0602a6e0() {
  const bool forward = shared_slide_forward();
  step_shared_head(f_06026808, -240, true);
  if (!step_shared_rows(f_06026808, forward ? 3 : 2, 2, -160, 5, 4)) return;
  if (forward) {
    shared_slide_out_done(kStageLast, orv::Machine::instance().read8(MenuMemory::kLastChoice), 0x0602B2CA, true,
                          0x0602A794);
  } else {
    shared_slide_out_done(kStageHandicap, 0, 0x0602B2CA, false, 0x0602A794);
  }
}

void f_0602a794() {
  step_shared_head(f_060267c6, 0, true);
  if (step_shared_rows(f_060267c6, shared_slide_forward() ? 2 : 3, -1, 0, 5, 0))
    shared_slide_in_done(0x060296B6, 0x06029600);
}

void f_0602a862() { sprite_out(MenuWork::kCourseSprite, 0x0049, 0x0602A886); }

void f_0602a886() { sprite_in(MenuWork::kCourseSprite); }

void f_0602a8b0() { sprite_out(MenuWork::kLapSprite, 0x0059, 0x0602A8D4); }

void f_0602a8d4() { sprite_in(MenuWork::kLapSprite); }

void f_0602a8fe() { apply_saved_setup(kMenuPlayer1); }

void f_0602a9a0() { apply_saved_setup(kMenuPlayer2); }

// The menu's graphics: the archive from disc, else the preloaded copy unpacked; then the layouts
// (player 2's car list in 16-bit cells, with the extra car's and the setups' lines only where they
// exist) and the long copies, the last from the transmission texts' file.
void f_0602aa0c() {
  const bool disc = disc_pictures();
  if (disc) call_guest(0x0600F354, 0x0602AAFC);
  else f_060227c8(f_060227c8(f_060227c8(f_060227c8(0x0602BAC8, 0), 0), 0), 0);
  const uint32_t base = list_base();
  const bool extra = f_06024b7c() != 0;
  f_060227e4(0x0602BB08, base);
  if (extra) f_060227e4(0x0602BBB0, base);
  if (f_06024ba0()) f_060227e4(extra ? 0x0602BB94 : 0x0602BB78, base);
  f_06022832(0x0602BBCC, base);
  f_06022832(f_060227e4(0x0602BC18, base), disc ? 0xFDA35000 : 0);
}

// The fixed texts: the shared panel cleared, player 1's car list in 32-bit cells.
void f_0602ab06() {
  f_0601d986(0, 0x25E38686, 19 << 16 | 15);
  const uint32_t base = list_base();
  const bool extra = f_06024b7c() != 0;
  f_06022816(0x0602BC38, base);
  if (extra) f_06022816(0x0602BC74, base);
  if (f_06024ba0()) f_06022816(0x0602BC54 + (extra ? 16 : 0), base);
}

// Player 1's entries: in its 32-bit panel up to the ready stage, in the shared 16-bit panel after.
void f_0602ab9c() {
  const EntryTexts t = {TwoPlayerWork::kStage, MenuWork::kCursor, MenuWork::kPrevCursor, 0x0602ACB0,
                        0x0602ACCC,            0x0602ACE8,       0x0602ACF0};
  write_entry_texts(t, orv::Machine::instance().read16(t.stage) < kStageCourse ? f_06022816 : f_060227e4);
}

// Player 2's entries in its 16-bit panel; none once player 2 is ready.
void f_0602acf8() {
  if (orv::Machine::instance().read16(TwoPlayerWork::kStage2) == kStageReady) return;
  write_entry_texts({TwoPlayerWork::kStage2, MenuWork::kCursor2, TwoPlayerWork::kPrevCursor2, 0x0602AD94, 0x0602ADA0,
                     0x0602ADAC, 0x0602ADB4},
                    f_060227e4);
}

// Both players' transmission texts lie in one row of a 16-bit plane (at the marks' cells
// 0x25E3C71C and 0x25E3C746, which the transmission states clear as 16-bit cells), so both go
// through the one-entry 16-bit writer. The offset tables are of 16-bit words, as the one-player
// menu's: the car table at 0x0602AE2C holds the four car entries up to the transmission table at
// 0x0602AE34, whose two entries end where f_0602ae38 begins.
void write_transmission_text(uint32_t entries, uint32_t transmission, uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t entry = entries + m.read16(0x0602AE34 + 2 * transmission) + m.read16(0x0602AE2C + 2 * car);
  f_06022800(entry, disc_pictures() ? 0xFDA35000 : 0);
}

void f_0602adbc() {
  orv::Machine& m = orv::Machine::instance();
  write_transmission_text(0x0602BE44, m.read16(MenuWork::kSecondCursor), m.read16(MenuWork::kCursor));
}

void f_0602add4() {
  orv::Machine& m = orv::Machine::instance();
  write_transmission_text(0x0602BE8C, m.read16(MenuWork::kSecondCursor2), m.read16(MenuWork::kCursor2));
}

void f_0602ae38() { redraw_list_panel(kListPanel1, MenuWork::kConfirm); }

void f_0602aecc() { redraw_list_panel(kListPanel2, MenuWork::kConfirm2); }

// 15 x 8 cells: player 1's panel is of 32-bit cells, player 2's of 16-bit ones.
void f_0602af64() { f_0601d9a6(0, 0x25E2ED18, 15 << 16 | 8); }

void f_0602af78() { f_0601d986(0, 0x25E386B6, 15 << 16 | 8); }

void f_0602af8c() { write_list_panel(kListPanel1, orv::Machine::instance().read16(TwoPlayerWork::kStage) != 0); }

void f_0602aff6() { write_list_panel(kListPanel2, orv::Machine::instance().read16(TwoPlayerWork::kStage2) != 0); }

}  // namespace kelvarn::game
