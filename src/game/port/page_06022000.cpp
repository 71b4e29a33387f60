// page_06022000.cpp: routines at 0x06022000-0x06022fff.
#include "game/port/page_06022000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/held_codes.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06023000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_0602d000.h"
#include "game/port_stop.h"
#include "game/screen_loops.h"
#include "game/start_fade.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kQueueSound = 0x06016FBC;
constexpr uint32_t kColourCycleStep = 0x0602EF68;
constexpr uint32_t kMenuColourCycle = 0x060E5980;

// The main menu's entries: 0 the mode select, 1 one-player, 2 two-player, 3 car setting,
// 4 records, 5 options.
constexpr int32_t kLastEntry = 5, kTwoPlayerEntry = 2;
constexpr uint32_t kSequenceTable = 0x06022D80;  // five u16 pad words
constexpr uint32_t kSequenceLength = 5;
constexpr uint32_t kEntryTitles = 0x06022FA0;    // six longs: each entry's title cells
constexpr uint32_t kModelPositions = 0x06023010, kNamePositions = 0x06023020;  // longs by cursor
constexpr uint32_t kPlayer1ModelHeight = 0x060E519C;
constexpr uint32_t kTitleSize = 0x00210002;      // 33 x 2 cells
constexpr uint32_t kSharedTitle = 0x25E2951C;

void queue_sound(uint32_t id) { call_guest(kQueueSound, id); }

FadeColour grey(uint16_t v) { return {v, v, v}; }

// A border cell: the first or last row or column.
bool on_border(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  return y == 0 || y == h - 1 || x == 0 || x == w - 1;
}

void require_size(uint32_t routine, uint32_t w, uint32_t h) {
  require_loop_count(routine, w, "block width");
  require_loop_count(routine, h, "block height");
}

// The border of a w x h rectangle of one value, cells of the given width and row pitch.
void fill_border(uint32_t routine, uint32_t value, uint32_t destination, uint32_t size, uint32_t cell,
                 uint32_t pitch) {
  orv::Machine& m = machine();
  const uint32_t w = size >> 16, h = size & 0xFFFF;
  require_size(routine, w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      if (!on_border(x, y, w, h)) continue;
      const uint32_t at = destination + y * pitch + x * cell;
      if (cell == 2) m.write16(at, value);
      else m.write32(at, value);
    }
}

// Writers of placement entries with the routines' natural results dropped.
void unpack_entry(uint32_t source, uint32_t destination, uint32_t argument) { f_06015870(source, destination, argument); }
void copy_entry(uint32_t source, uint32_t destination, uint32_t argument) { f_0601d694(source, destination, argument); }
void border_entry(uint32_t source, uint32_t destination, uint32_t base) { f_060226f6(source, destination, base); }

// One entry through a writer; the address of the next entry.
uint32_t run_placement_entry(uint32_t entry, uint32_t base, PlacementWriter writer) {
  orv::Machine& m = machine();
  writer(m.read32(entry) + base, m.read32(entry + 4), m.read32(entry + 8));
  return entry + 12;
}

// Up or Down on the pad word: -1, +1, or 0 for both or neither.
int32_t vertical_step(uint32_t pad) {
  int32_t step = 0;
  if (pad & kPadUp) step = -1;
  if (pad & kPadDown) step += 1;
  return step;
}

bool second_port_empty() {
  orv::Machine& m = machine();
  return m.read8(kPad2Kind) == kNoPadKind || m.read8(kPadCount) == 0;
}

// The main menu's drawing after the pressed word is cleared: while the confirm sequence runs and
// a mode with cars was chosen, the car models and the sprites of the chosen page.
void draw_main_menu() {
  orv::Machine& m = machine();
  const int32_t cursor = orv::sext16(m.read16(MenuWork::kCursor));
  if (m.read16(MenuWork::kAnimating) == 0 || cursor >= 4) return;
  f_06023c70();
  f_06017b90(0x06023C70);
  f_06026574();
  if (cursor == 1) f_06023cc0();
  else if (cursor == kTwoPlayerEntry) f_06023fc4();
}

uint32_t main_menu_successor(int32_t cursor) {
  switch (cursor) {
    case 1: return 0x0602425C;  // one-player menu
    case 2: return 0x06028A10;  // two-player menu
    case 3: return 0x06026A30;  // car setting
    case 4: return 0x0602CC74;  // records menu
    case 5: return 0x06032F60;  // options
    default: machine().write8(kMusicOn, 1); return 0x0601F978;  // mode select
  }
}

// A cursor moved by a step word with wrap-around; both bounds inclusive.
int32_t wrap_cursor(uint32_t cursor, uint32_t step, uint32_t high, uint32_t low) {
  orv::Machine& m = machine();
  const int32_t v = orv::sext16(m.read16(step) + m.read16(cursor));
  const int32_t result = v < int32_t(low) ? int32_t(high) : v > int32_t(high) ? int32_t(low) : v;
  m.write16(cursor, uint32_t(result));
  return orv::sext16(m.read16(cursor));
}

// The car select's four views: record, turn step, position word and matrix stack; a view is the
// current choice for the items of its car.
struct SelectView {
  uint32_t view;
  int32_t step;
  uint32_t position, matrix_stack;
};
constexpr SelectView kSelectViews[4] = {
    {0x060E4000, -182, 0xFFA1FFE7, 0x060D1000},
    {0x060E4400, +182, 0xFFC9FFA1, 0x060D1000},
    {0x060E4800, -182, 0x0038FFA1, 0x060D1800},
    {0x060E4C00, +182, 0x0057FFE7, 0x060D1800},
};

int32_t car_select_item() { return orv::sext16(machine().read16(MenuMemory::kCarItem)); }

void turn_select_view(uint32_t k, bool current) {
  const SelectView& v = kSelectViews[k];
  turn_model_view(v.view, current, v.step, v.position, v.matrix_stack);
}

}  // namespace

void f_06022198() {
  const int32_t item = car_select_item();
  init_model_view(kSelectViews[0].view, item == -1 ? 10 : 0, 0);
  init_model_view(kSelectViews[1].view, 0, 0x8000);
  init_model_view(kSelectViews[2].view, 1, 0);
  init_model_view(kSelectViews[3].view, item == 4 ? 10 : 1, 0x8000);
}

void f_06022250() { turn_select_view(0, car_select_item() < 1); }
void f_060222b0() { turn_select_view(1, car_select_item() == 1); }
void f_06022310() { turn_select_view(2, car_select_item() == 2); }
void f_06022370() { turn_select_view(3, car_select_item() > 2); }

// The channel moves by this field's share of its step and stops exactly at its target.
uint32_t step_fade_channel(uint32_t k, uint32_t offset_register) {
  orv::Machine& m = machine();
  const int32_t current = orv::sext16(m.read16(FadeState::kCurrent + 2 * k));
  const int32_t target = orv::sext16(m.read16(FadeState::kTarget + 2 * k));
  if (current == target) return 0;
  const int32_t s = half_step(orv::sext16(m.read16(FadeState::kStep + 2 * k)));
  const int32_t moved = current + s;
  const int32_t next = s >= 1 ? (moved < target ? moved : target) : (moved > target ? moved : target);
  m.write16(FadeState::kCurrent + 2 * k, uint32_t(next));
  m.write16(offset_register, uint32_t(next));
  return 1;
}

uint32_t f_0602253c(uint16_t start, uint16_t target, uint16_t step) {
  start_fade(1, grey(start), grey(target), grey(step));
  return 0;
}

// Every period passes the three channels step; a step in which none moved ends the fade.
uint32_t f_060225dc() {
  orv::Machine& m = machine();
  if (!(m.read8(kSceneFlags) & kSceneFade)) return 0;
  const uint32_t timer = m.read16(FadeState::kTimer);
  m.write16(FadeState::kTimer, timer - 1);
  if (timer != 1) return 0;
  m.write16(FadeState::kTimer, m.read16(FadeState::kPeriod));
  uint32_t moved = 0;
  for (uint32_t k = 0; k < 3; ++k) moved += step_fade_channel(k, kOffsetRgb + 2 * k) != 0;
  if (moved == 0) m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneFade);
  return moved;
}

// The source advances over every cell of the block, written or not.
uint32_t f_060226f6(uint32_t block, uint32_t destination, uint32_t base) {
  orv::Machine& m = machine();
  const uint32_t w = m.read16(block), h = m.read16(block + 2);
  require_size(0x060226f6, w, h);
  uint32_t source = block + 4;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x, source += 4)
      if (on_border(x, y, w, h)) m.write32(destination + y * 256 + x * 4, m.read32(source) + base);
  return h;
}

void f_06022740(uint32_t value, uint32_t destination, uint32_t size) {
  fill_border(0x06022740, value, destination, size, 2, 128);
}

void f_06022784(uint32_t value, uint32_t destination, uint32_t size) {
  fill_border(0x06022784, value, destination, size, 4, 256);
}

// deviation: a count of 0 is outside the list format and the guest loop would run 2^32 times;
// the run stops instead.
uint32_t run_placement_list(uint32_t routine, uint32_t list, uint32_t base, PlacementWriter writer) {
  const uint32_t count = machine().read32(list);
  require_loop_count(routine, count, "placement list count");
  uint32_t entry = list + 4;
  for (uint32_t i = 0; i < count; ++i) entry = run_placement_entry(entry, base, writer);
  return entry;
}

uint32_t f_060227c8(uint32_t list, uint32_t base) { return run_placement_list(0x060227c8, list, base, unpack_entry); }
uint32_t f_060227e4(uint32_t list, uint32_t base) { return run_placement_list(0x060227e4, list, base, f_0601d938); }
uint32_t f_06022800(uint32_t entry, uint32_t base) { return run_placement_entry(entry, base, f_0601d938); }
uint32_t f_06022816(uint32_t list, uint32_t base) { return run_placement_list(0x06022816, list, base, f_0601d964); }
uint32_t f_06022832(uint32_t list, uint32_t base) { return run_placement_list(0x06022832, list, base, copy_entry); }
uint32_t f_06022864(uint32_t entry, uint32_t base) { return run_placement_entry(entry, base, border_entry); }

// Main menu set-up: display, pictures, MenuWork start values and the opening fade from white.
void f_06022894() {
  orv::Machine& m = machine();
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  f_060051fc();
  f_06005560();
  f_06005474(0);
  f_06005310();
  f_06004600();
  f_06015e40();
  f_060233ec();
  f_060059b0();
  call_guest(0x060173AC, 3, 70);  // song 3
  m.write32(kModePointer, 0x06022B5C);
  call_guest(0x0601ABA2);  // object graphics
  call_guest(0x0601ADD8);  // selection-screen graphics
  call_guest(0x060183D4);  // both geometry areas
  f_06026510();
  m.write16(kKex2PlaneEnable, 0x0011);
  m.write16(kPlaneEnableShadow, 0x0011);
  m.write16(0x25F800F8, 0x0406);
  m.write16(0x25F800FA, 0x0604);
  m.write16(0x25F800FC, 2);
  m.write16(0x25F80038, 0);
  for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F800F0 + 2 * i, 0x0404);
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F80050 + 2 * i, m.read16(0x06022B4C + 2 * i));
  for (uint32_t a : {0x060B9048u, 0x060A8892u, 0x060AA868u, 0x060A8882u, 0x060AA8B0u, 0x060AA8B2u, 0x060AA8B4u,
                     0x060AA8B6u})
    m.write16(a, 0);
  for (uint32_t offset : {0xA6u, 0xD4u, 0xE2u, 0xC0u, 0xE4u, 0xCCu, 0xBEu}) m.write16(MenuWork::kBase + offset, 0);
  m.write16(MenuWork::kCountdownSteps, 1000);
  m.write8(0x060AA811, 0);
  m.write16(MenuWork::kPanelStep2, 0);
  m.write16(MenuWork::kConfirm, 0);
  m.write32(MenuWork::kModelSprite, m.read32(0x06022B44));
  m.write32(MenuWork::kModelSprite2, m.read32(0x06022B48));
  m.write32(MenuWork::kSideSprite, 0xFF7F00C6);
  m.write32(MenuWork::kSideSprite2, 0x002700C6);
  m.write32(MenuWork::kNameSprite, 0xFF80011C);
  m.write32(MenuWork::kNameSprite2, 0x000A011C);
  m.write16(MenuWork::kCursor, m.read16(MenuWork::kKeptCursor));
  f_0602d504();
  f_060236f4();
  f_0602358c();
  f_06023716();
  call_guest(kColourCycleStep, kMenuColourCycle);
  if (orv::sext16(m.read16(MenuWork::kExit)) != 2) {
    start_fade(1, grey(255), grey(0), grey(uint16_t(-18)));
    m.write16(MenuWork::kBlinks, 0);
  }
  f_0600553c();
}

// Main menu loop: the menu form with the hidden codes, then the successor by the cursor.
void f_06022b5c() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kExit, 0);
  MenuLoop loop;
  loop.first_state = 0x06022D8A;
  loop.second_cpu_jobs = true;
  loop.colour_cycle = kMenuColourCycle;
  loop.after_sounds = f_06022d16;
  loop.draw = draw_main_menu;
  loop.after_table = f_06022d00;
  run_menu_loop(loop);
  m.write16(MenuWork::kConfirm, 0);
  m.write32(kModePointer, main_menu_successor(orv::sext16(m.read16(MenuWork::kCursor))));
}

// Player 1 holding exactly the two buttons unlocks the extra course.
void f_06022d00() {
  orv::Machine& m = machine();
  if (m.read16(kPadHeld1) == kExtraCourseCode) m.write8(kProgressFlags, m.read8(kProgressFlags) | kExtraCourseFlag);
}

// Every pressed word is compared with the next entry of the sequence; any other press restarts
// it, and the fifth match unlocks the extra car.
void f_06022d16() {
  orv::Machine& m = machine();
  const uint32_t pressed = m.read16(kPadPressed1);
  if (pressed == 0) return;
  const uint32_t reached = m.read16(MenuWork::kSequence);
  if (pressed != m.read16(kSequenceTable + 2 * reached)) {
    m.write16(MenuWork::kSequence, 0);
    return;
  }
  if (reached + 1 == kSequenceLength) {
    m.write8(kProgressFlags, m.read8(kProgressFlags) | kExtraCarFlag);
    m.write16(MenuWork::kSequence, 0);
  } else {
    m.write16(MenuWork::kSequence, reached + 1);
  }
}

// Opening fade; once it has arrived, the cursor state, and a fade to white armed for the
// confirm sequence to step.
void f_06022d8a() {
  orv::Machine& m = machine();
  f_060225dc();
  if (m.read8(kSceneFlags) & kSceneFade) return;
  m.write32(MenuWork::kState, 0x06022DD8);
  start_fade(1, grey(0), grey(255), grey(51));
}

// Back to the mode select: a slow fade to white, the sound levels down, then the wait for it.
void f_06022db4() {
  start_fade(1, grey(0), grey(255), grey(8));
  call_guest(0x06016F3C, 0, 0, 48);
  machine().write32(MenuWork::kState, 0x0602767E);
}

// Cursor state: the pad moves the cursor over the six entries, passing the two-player entry by
// while port 2 is empty; a confirm goes to the entry's confirm state.
void f_06022dd8() {
  orv::Machine& m = machine();
  const int32_t cursor = orv::sext16(m.read16(MenuWork::kCursor));
  m.write16(MenuWork::kPrevCursor, uint32_t(cursor));
  const uint32_t pad = uint32_t(f_0602d524(0));
  m.write32(MenuWork::kPad, pad);
  const int32_t step = vertical_step(pad);
  m.write16(MenuWork::kStep, uint32_t(step));
  int32_t v = cursor + step;
  if (v < 0) v = kLastEntry;
  else if (v > kLastEntry) v = 0;
  else if (v == kTwoPlayerEntry && second_port_empty()) v = step + kTwoPlayerEntry;
  m.write16(MenuWork::kCursor, uint32_t(v));
  m.write16(MenuWork::kKeptCursor, uint32_t(v));
  if (pad & kPadConfirm) {
    m.write16(MenuWork::kConfirm, 1);
    if (v == 0) {
      queue_sound(74);
      m.write32(MenuWork::kState, 0x06022DB4);
    } else {
      m.write32(MenuWork::kState, 0x06022F38);
    }
  }
  if (step != 0) queue_sound(kSoundCursor);
  f_06023716();
}

int32_t f_06022e7a(uint32_t which, uint32_t high, uint32_t low) {
  return wrap_cursor(which == 0 ? MenuWork::kCursor : MenuWork::kSecondCursor, MenuWork::kStep, high, low);
}

int32_t f_06022e92(uint32_t which, uint32_t high, uint32_t low) {
  return wrap_cursor(which == 0 ? MenuWork::kCursor2 : MenuWork::kSecondCursor2, MenuWork::kStep2, high, low);
}

// Confirm of entries 1 to 5: the other entries' titles cleared, the player-1 car lowered for the
// one-player page, then the confirm sequence.
void f_06022f38() {
  orv::Machine& m = machine();
  queue_sound(74);
  queue_sound(71);
  const int32_t cursor = orv::sext16(m.read16(MenuWork::kCursor));
  for (int32_t i = 0; i <= kLastEntry; ++i)
    if (i != cursor) f_0601d9a6(0, m.read32(kEntryTitles + 4 * uint32_t(i)), kTitleSize);
  if (cursor != kLastEntry) f_0601d9a6(0, kSharedTitle, kTitleSize);
  if (cursor == 1) m.write32(kPlayer1ModelHeight, m.read32(kPlayer1ModelHeight) - 0x2000);
  m.write32(MenuWork::kState, 0x06022FB8);
}

// The panels start one screen height (224 lines) away; the car and name sprites of the page.
void f_06022fb8() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kAnimating, 1);
  for (uint32_t a : {0x060AA870u, 0x060AA876u, 0x060AA87Au, 0x060A8886u, 0x060A888Au, 0x060A888Eu}) m.write16(a, 0xFF20);
  m.write32(MenuWork::kState, 0x0602302C);
  const uint32_t cursor = uint32_t(orv::sext16(m.read16(MenuWork::kCursor)));
  m.write32(MenuWork::kModelSprite, m.read32(kModelPositions + 4 * cursor));
  m.write32(MenuWork::kNameSprite, m.read32(kNamePositions + 4 * cursor));
  m.write32(MenuWork::kNameSprite2, 0x0008011C);
}

}  // namespace kelvarn::game
