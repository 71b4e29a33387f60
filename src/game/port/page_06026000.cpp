// page_06026000.cpp: routines at 0x06026000-0x06026fff.
#include "game/port/page_06026000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/car_setting.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/one_player_menu.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06023000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06025000.h"
#include "game/port/page_06027000.h"
#include "game/port/page_06028000.h"
#include "game/port/page_0602d000.h"
#include "game/port/page_0602f000.h"
#include "game/screen_loops.h"
#include "game/port_stop.h"
#include "game/sh2_onchip.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kScreenOffset = 0x060186E4;   // the running CPU's geometry-area word +160
constexpr uint32_t kDrawCar = 0x060104F4;        // (view block, flags, view)
constexpr uint32_t kDrawCarParts = 0x060104FC;   // (matrix stack, draw kind, view)
constexpr uint32_t kMasterViews = 0x060D1000, kSlaveViews = 0x060D1800;
constexpr uint32_t kCar1 = 0x060AA80A, kCar2 = 0x060AA813;
constexpr uint32_t kModelSprite2 = 0x060A883C;

void add_turn(uint32_t view, int32_t step) {
  orv::Machine& m = machine();
  m.write32(view + CarModelView::kTurn, m.read32(view + CarModelView::kTurn) + uint32_t(step));
}

// While the main menu's panel scrolls, the model moves with it.
void follow_panel(uint32_t sprite_word) {
  orv::Machine& m = machine();
  if (m.read16(MenuWork::kSliding) != 1) return;
  m.write32(sprite_word, m.read32(sprite_word) - uint32_t(orv::sext16(m.read16(MenuWork::kPanelStep))));
}

void reset_view(uint32_t view, uint32_t tilt, uint32_t turn) {
  orv::Machine& m = machine();
  m.write8(view + CarModelView::kCar, 0);
  m.write32(view + CarModelView::kAngle4, 0);
  m.write32(view + CarModelView::kHeight, 0);
  m.write32(view + CarModelView::kDistance, 0x78000);
  m.write32(view + CarModelView::kTilt, tilt);
  m.write32(view + CarModelView::kTurn, turn);
  m.write32(view + CarModelView::kAngle3, 0);
}

uint32_t entry_address(uint32_t table, uint32_t entry) { return table + 4 * entry; }

void set_entries(uint32_t routine, uint32_t table, uint32_t first, uint32_t count, uint32_t value) {
  require_loop_count(routine, count, "line-scroll entry count");
  for (uint32_t i = 0; i < count; ++i) machine().write16(entry_address(table, first - i), value);
}

// Each entry moves by d, but never past the limit in the direction of travel.
uint8_t step_entries(uint32_t routine, uint32_t table, bool up, uint32_t first, uint32_t count, uint32_t step,
                     uint32_t limit) {
  orv::Machine& m = machine();
  require_loop_count(routine, count, "line-scroll entry count");
  const int32_t l = orv::sext16(limit);
  int32_t last = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = entry_address(table, first - i);
    const int32_t v = orv::sext16(m.read16(at) + step);
    last = up ? (v < l ? v : l) : (v > l ? v : l);
    m.write16(at, uint32_t(last));
  }
  return last == l;
}

// The new x is kept while it is on the near side of the limit; else x = the limit, written as
// L x 0x10000 plus the sign-extended y (so a negative y leaves L - 1).
uint8_t move_sprite(bool up, uint32_t step, uint32_t sprite_word, uint32_t limit) {
  orv::Machine& m = machine();
  const uint32_t word = m.read32(sprite_word);
  const int32_t x = orv::sext16((word >> 16) + step);
  const int32_t l = orv::sext16(limit);
  if (up ? x < l : x > l) {
    m.write32(sprite_word, uint32_t(x) << 16 | (word & 0xFFFF));
    return 0;
  }
  m.write32(sprite_word, (uint32_t(l) << 16) + uint32_t(orv::sext16(word)));
  return 1;
}

LineStepper nbg1_stepper(bool up) { return up ? f_060267c6 : f_06026808; }

// One row of two entries stepped the panel's repeats times; its limit result of the last repeat.
uint8_t step_row(LineStepper stepper, uint32_t first, uint32_t width, int32_t step, int32_t limit,
                 const PanelWords& panel = kPanelWords1) {
  const uint32_t repeats = machine().read16(panel.repeats);
  uint8_t reached = 0;
  for (uint32_t r = 0; r < repeats; ++r) reached = stepper(first, width, uint32_t(step), uint32_t(limit));
  return reached;
}

// Rows k = 0 .. rows - 1 at first + k x spacing, each `width` entries, stepped s + k x c.
uint32_t step_rows(LineStepper stepper, uint32_t first, uint32_t spacing, uint32_t width, int32_t s, int32_t c,
                   int32_t limit, uint32_t rows, const PanelWords& panel = kPanelWords1) {
  uint32_t any = 0, last = 0;
  for (uint32_t k = 0; k < rows; ++k) {
    last = step_row(stepper, first + k * spacing, width, s + int32_t(k) * c, limit, panel);
    any |= last;
  }
  return any << 8 | last;
}

uint32_t active_rows(const PanelWords& panel = kPanelWords1) { return machine().read16(panel.rows); }
int32_t panel_step(const PanelWords& panel = kPanelWords1) { return orv::sext16(machine().read16(panel.step)); }

}  // namespace

// The race-kind text, the saved-setup marker, the empty setup rows and the extra-course marker
// cleared.
void f_0602608c() { clear_menu_cells(0x25E38AE8, 9, 4); }

void f_060260b4() {
  if (f_06024ba0() == 0) clear_menu_cells(0x25E3883E + (f_06024b7c() ? 256 : 0), 13, 3);
}

// Each slot from the count on is empty; the table holds each slot's row.
void f_060260f6() {
  f_06024ba0();
  for (uint32_t slot = machine().read8(CarSetup::kCount); slot < 4; ++slot)
    clear_menu_cells(machine().read32(0x06026134 + 4 * slot), 13, 3);
}

void f_06026144() {
  if (f_06024b8e() == 0) clear_menu_cells(0x25E3893E, 13, 3);
}

// The result and menu background layouts: the name tables cleared, the NBG0 and NBG1 scroll
// shadows at 0, the preloaded graphics unpacked unless they come from disc files, then five lists
// (tile map, long copy, tile map with one displacement; 16-bit tile map, long copy with another).
void f_06026162() {
  orv::Machine& m = machine();
  f_060233ec();
  m.write16(0x060AA864, 0);
  m.write16(0x060AA868, 0);
  const bool disc = m.read8(kSceneFlags) & kSceneDiscFiles;
  if (!disc) f_060227c8(f_060227c8(f_060227c8(0x06026204, 0), 0), 0);
  const uint32_t first = disc ? 0xFDA44000 : 0, second = disc ? 0xFDA38200 : 0;
  uint32_t list = f_06022816(f_06022832(f_06022816(0x06026234, first), first), first);
  f_06022832(f_060227e4(list, second), second);
}

// Back from a one-player race: the display rebuilt, the music, the menu's graphics, then a fade
// in from white with the car turning before the menu's own loop takes over.
void f_060262a4() {
  orv::Machine& m = machine();
  f_06005560();
  const bool rebuild = m.read16(MenuWork::kExit) == 0;
  if (rebuild) {
    f_06005310();
    f_06004600();
    f_06015e40();
    f_060233ec();
    m.write16(kPadPressed1, 0);
  }
  call_guest(0x0601ABA2);
  call_guest(0x0601ADD8);
  call_guest(0x060183D4);
  f_06026510();
  f_0602672c(CarModelView::kMenuPlayer1);
  m.write16(kKex2PlaneEnable, 31);
  m.write16(kPlaneEnableShadow, 31);
  m.write16(0x25F800F8, 0x0406);
  m.write16(0x25F800FA, 0x0604);
  m.write16(0x25F800FC, 2);
  m.write16(0x25F80038, 0);
  for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F800F0 + 2 * i, 0x0404);
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x25F80050 + 2 * i, m.read16(0x06026500 + 2 * i));
  m.write16(0x060B9048, 224);
  for (uint32_t a : {0x060AA864u, 0x060AA868u, 0x060AA86Cu, 0x060AA870u, 0x060AA874u, 0x060AA876u, 0x060AA878u,
                     0x060AA87Au})
    m.write16(a, 0);
  call_guest(0x060173AC, 3, 71);
  call_guest(0x06017580);
  if (rebuild) f_0602358c();
  f_0602552c();
  m.write16(MenuWork::kExit, 0);
  m.write32(MenuWork::kModelSprite, 0xFFC40016);
  m.write32(MenuWork::kNameSprite, 0xFF80003C);
  f_0602253c(255, 0, uint16_t(-18));
  f_0600553c();
  do {
    call_guest(0x06018634);
    f_060225dc();
    call_guest(0x06017580);
    if (!(m.read8(kSceneFlags) & kSceneFade)) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
    call_guest(0x0601A750, 40960, 0, 0);
    f_060266fc(CarModelView::kMenuPlayer1, 128, MenuWork::kModelSprite);
    f_06023cc0();
    call_guest(0x0601B284);
    f_0600521c(46);
  } while (!(m.read8(kSceneFlags) & kSceneEnd));
  m.write8(kSceneFlags, m.read8(kSceneFlags) & ~kSceneEnd);
  m.write16(MenuWork::kConfirm, 0);
  m.write32(kModePointer, 0x0602425C);
}

uint32_t f_06026510() {
  reset_view(CarModelView::kMenuPlayer1, 3840, 0);
  reset_view(CarModelView::kMenuPlayer2, 3584, 0x8000);
  return 0;
}

// Player 1's model turns and is drawn here; player 2's is the second CPU's job.
void f_06026574() {
  orv::Machine& m = machine();
  add_turn(CarModelView::kMenuPlayer1, 128);
  follow_panel(MenuWork::kModelSprite);
  call_guest(kScreenOffset, m.read32(MenuWork::kModelSprite));
  call_guest(kDrawCar, kMasterViews, 0, CarModelView::kMenuPlayer1);
  f_06017b90(0x060265BA);
}

// Player 2's model is drawn only on the two-player entry.
void f_060265ba() {
  orv::Machine& m = machine();
  purge_cache();
  add_turn(CarModelView::kMenuPlayer2, -128);
  follow_panel(kModelSprite2);
  call_guest(kScreenOffset, m.read32(kModelSprite2));
  if (orv::sext16(m.read16(MenuWork::kCursor)) == 2) call_guest(kDrawCar, kMasterViews, 0, CarModelView::kMenuPlayer2);
}

void f_060266fc(uint32_t view, uint32_t step, uint32_t sprite_word) {
  orv::Machine& m = machine();
  add_turn(view, int32_t(step));
  call_guest(kScreenOffset, m.read32(sprite_word));
  call_guest(kDrawCar, running_slave() ? kSlaveViews : kMasterViews, 0, view);
}

void f_0602672c(uint32_t view) { machine().write8(view + CarModelView::kCar, machine().read8(kCar1)); }

void f_06026734(uint32_t view) { machine().write8(view + CarModelView::kCar, machine().read8(kCar2)); }

void f_0602674c() {
  f_060266fc(CarModelView::kMenuPlayer1, 128, MenuWork::kModelSprite);
  f_06017b90(0x06026780);
}

void f_06026780() {
  purge_cache();
  f_060266fc(CarModelView::kMenuPlayer2, uint32_t(-128), kModelSprite2);
}

void f_060267a8(uint32_t first, uint32_t count, uint32_t value) {
  set_entries(0x060267a8, kNbg1LineScroll, first, count, value);
}

void f_060267b4(uint32_t first, uint32_t count, uint32_t value) {
  set_entries(0x060267b4, kNbg0LineScroll, first, count, value);
}

uint8_t f_060267c6(uint32_t first, uint32_t count, uint32_t step, uint32_t limit) {
  return step_entries(0x060267c6, kNbg1LineScroll, true, first, count, step, limit);
}

uint8_t f_060267d8(uint32_t first, uint32_t count, uint32_t step, uint32_t limit) {
  return step_entries(0x060267d8, kNbg0LineScroll, true, first, count, step, limit);
}

uint8_t f_06026808(uint32_t first, uint32_t count, uint32_t step, uint32_t limit) {
  return step_entries(0x06026808, kNbg1LineScroll, false, first, count, step, limit);
}

uint8_t f_06026818(uint32_t first, uint32_t count, uint32_t step, uint32_t limit) {
  return step_entries(0x06026818, kNbg0LineScroll, false, first, count, step, limit);
}

uint8_t f_06026848(uint32_t step, uint32_t sprite_word, uint32_t limit) {
  return move_sprite(true, step, sprite_word, limit);
}

uint8_t f_0602686e(uint32_t step, uint32_t sprite_word, uint32_t limit) {
  return move_sprite(false, step, sprite_word, limit);
}

// ----- the car-setting screen -----
namespace {

constexpr uint32_t kQueueSound = 0x06016FBC, kSoundCancel = 77, kSoundLeave = 78;
constexpr uint32_t kViewCar = CarModelView::kMenuPlayer1 + CarModelView::kCar;
constexpr uint32_t kEditor = 0x06026D6E, kValueColumnOut = 0x06026FD2;

void setting_sound(uint32_t id) { call_guest(kQueueSound, id); }
void set_setting_state(uint32_t state) { machine().write32(MenuWork::kState, state); }
int32_t cursor_word() { return orv::sext16(machine().read16(MenuWork::kCursor)); }

// The screen's car: into the race choice and the model's car byte.
void show_car(uint32_t car) {
  machine().write8(kCar1, car);
  machine().write8(kViewCar, car);
}

void start_value_column(uint32_t animation) {
  machine().write32(MenuWork::kAnimation, animation);
  machine().write16(MenuWork::kAnimating, 1);
}

// Both confirm states read the pad first with the confirm word cleared.
void read_setting_pad(uint32_t kind) {
  machine().write16(MenuWork::kConfirm, 0);
  f_06024a60(kind);
}

}  // namespace

// Car-setting set-up, the loop's first state: the model view, the line scroll, the screen's words
// at their start values, the colour cycle, the slot list's texts.
void f_06026894() {
  orv::Machine& m = machine();
  m.write16(0x25F800F8, 0x0606);
  m.write16(0x25F800FA, 0x0604);
  m.write16(0x25F800FC, 2);
  call_guest(0x0601A750, 40960, 0, 0);
  f_06023b48();
  m.write16(0x060B9048, 224);
  m.write16(0x25F8009A, 0x3200);
  m.write32(0x25F800A4, 0x12F3FF00);
  f_060267a8(25, 18, 0);
  for (uint32_t a : {0x060AA8B0u, 0x060AA8B2u, 0x060AA8B4u, 0x060AA8B6u, MenuWork::kCursor, CarSetting::kValue,
                     MenuWork::kPrevCursor})
    m.write16(a, 0);
  m.write16(MenuWork::kPanelStep, uint32_t(-6));
  m.write16(MenuWork::kRepeats, 1);
  m.write16(MenuWork::kCountdownSteps, 14);
  for (uint32_t a : {MenuWork::kStep, MenuWork::kConfirm, CarSetting::kStage, MenuWork::kExit}) m.write16(a, 0);
  for (uint32_t a : {CarSetting::kNewCar, CarSetting::kEntry, 0x0604002Bu, kCar1}) m.write8(a, 0);
  m.write16(MenuWork::kAnimating, 0);
  m.write16(MenuWork::kBase + 0xAA, 0);
  m.write32(MenuWork::kChoiceSprite, m.read32(MenuWork::kModelSprite));
  m.write32(MenuWork::kBase + 0x50, 0x00460020);
  f_0602d504();
  f_0602806c();
  f_060280e6();
  set_setting_state(0x06026B54);
}

namespace {

// The loop's drawing: the turning car on the slot list and the new car's choice; in the editor
// an existing slot's car on the slot row (none on the new-slot value), else the row's model.
void draw_car_setting() {
  orv::Machine& m = machine();
  if (m.read16(CarSetting::kStage) < 2) {
    f_060266fc(CarModelView::kMenuPlayer1, 128, MenuWork::kModelSprite);
  } else if (cursor_word() != int32_t(CarSetting::kSlotRow)) {
    f_06023c14();
  } else if (uint32_t(orv::sext16(m.read16(CarSetting::kValue))) != setup_count()) {
    f_0602765c();
    f_060266fc(CarModelView::kMenuPlayer1, 128, MenuWork::kChoiceSprite);
  }
}

}  // namespace

// Car-setting loop: the menu form with the colour work each frame; then the main menu.
void f_06026a30() {
  MenuLoop loop;
  loop.first_state = 0x06026894;
  loop.after_sounds = f_0602808e;
  loop.animations = true;
  loop.exit_on_any = true;
  loop.draw = draw_car_setting;
  run_menu_loop(loop);
  machine().write32(kModePointer, 0x06022894);
}

// Slot list: entry 0 a new setup, then one entry per saved setup.
void f_06026b54() {
  orv::Machine& m = machine();
  read_setting_pad(0);
  if (m.read16(MenuWork::kStep) != 0) {
    m.write16(MenuWork::kPrevCursor, m.read16(MenuWork::kCursor));
    const uint32_t entry = uint32_t(f_06022e7a(0, setup_count(), 0));
    m.write8(CarSetting::kEntry, entry);
    show_car(entry == 0 ? m.read8(CarSetting::kNewCar) : m.read8(CarSetup::slot(entry - 1) + CarSetup::kCar));
    f_060280e6();
    setting_sound(kSoundCursor);
  }
  const int32_t confirm = orv::sext16(m.read16(MenuWork::kConfirm));
  if (confirm == 1 && cursor_word() == 0) {
    m.write16(MenuWork::kBlinks, 0);
    m.write16(CarSetting::kStage, 1);
    m.write16(MenuWork::kPrevCursor, 0);
    const int32_t car = orv::sext8(m.read8(CarSetting::kNewCar));
    m.write16(MenuWork::kCursor, uint32_t(car < 1 ? car : 1));
    f_06028460();
    setting_sound(kSoundConfirm);
    set_setting_state(0x06026C8A);
  } else if (confirm == 1) {
    setting_sound(kSoundConfirm);
    set_setting_state(0x06026F8E);
  } else if (confirm == -1) {
    setting_sound(kSoundCancel);
    set_setting_state(0x06026F74);
  }
}

void f_06026c8a() {
  f_060280e6();
  set_setting_state(0x06026C9E);
}

// The car of a new setup, chosen by Left and Right.
void f_06026c9e() {
  orv::Machine& m = machine();
  read_setting_pad(1);
  const uint32_t horizontal = m.read16(MenuWork::kHorizontal);
  if (horizontal != 0) {
    m.write16(MenuWork::kStep, horizontal);
    m.write16(MenuWork::kPrevCursor, m.read16(MenuWork::kCursor));
    const uint32_t car = uint32_t(f_06022e7a(0, 1, 0));
    m.write8(CarSetting::kNewCar, car);
    show_car(car);
    f_060280e6();
    setting_sound(kSoundCursor);
  }
  const int32_t confirm = orv::sext16(m.read16(MenuWork::kConfirm));
  if (confirm == 1) {
    setting_sound(kSoundConfirm);
    set_setting_state(0x06026F8E);
  } else if (confirm == -1) {
    m.write16(CarSetting::kStage, 0);
    m.write16(MenuWork::kCursor, 0);
    f_060284a8();
    f_060280e6();
    setting_sound(kSoundCancel);
    set_setting_state(0x06026B54);
  }
}

// Editor: Up and Down choose the row (the value column slides out and in), Left and Right change
// the row's value at once, a confirm on the slot row stores, on the exit row leaves.
void f_06026d6e() {
  orv::Machine& m = machine();
  read_setting_pad(2);
  if (m.read16(MenuWork::kStep) != 0) {
    m.write16(MenuWork::kPrevCursor, m.read16(MenuWork::kCursor));
    f_06022e7a(0, CarSetting::kExitRow, 0);
    f_060280e6();
    setting_sound(kSoundCursor);
    start_value_column(kValueColumnOut);
    return;
  }
  if (m.read16(MenuWork::kAnimating) != 0) return;
  const uint32_t row = uint32_t(cursor_word());
  const uint32_t horizontal = m.read16(MenuWork::kHorizontal);
  if (horizontal != 0) {
    m.write16(MenuWork::kStep, horizontal);
    m.write16(CarSetting::kPrevValue, m.read16(CarSetting::kValue));
    if (row <= CarSetting::kSlotRow) {
      uint32_t high = 0;
      if (row < CarSetting::kSlotRow) {
        high = m.read16(0x06026EDC + 2 * row);
      } else {
        high = setup_count();
        if (high == 4) high = 3;
      }
      f_06022e7a(1, high, 0);
      f_06027574();
      f_060284ca();
      setting_sound(kSoundCursor);
    }
  }
  const int32_t confirm = orv::sext16(m.read16(MenuWork::kConfirm));
  if (confirm == 1 && row == CarSetting::kSlotRow) {
    f_060275b0();
    f_06026ee8();
    setting_sound(kSoundConfirm);
  } else if (confirm == 1 && row == CarSetting::kExitRow) {
    setting_sound(kSoundLeave);
    set_setting_state(0x06026F54);
  } else if (confirm == -1) {
    m.write16(MenuWork::kActiveRows, 1);
    m.write16(MenuWork::kPanelStep, uint32_t(-25));
    setting_sound(kSoundCancel);
    set_setting_state(0x060271CE);
  }
}

// The store's confirmation: every second frame one of two colour images into the colour buffer,
// twenty times, then the editor on the exit row.
void f_06026ee8() {
  orv::Machine& m = machine();
  m.write8(CarSetting::kStoreBlink, 1);
  m.write16(MenuWork::kBlinks, 20);
  m.write32(MenuWork::kBase + 0x60, 0x060B8E00);
  m.write32(MenuWork::kBase + 0x64, 128);
  m.write32(MenuWork::kBase + 0x68, 0x0281B668);
  m.write32(MenuWork::kBase + 0x6C, 0x0281C268);
  m.write32(MenuWork::kBase + 0x74, 0x06026F22);
  m.write16(MenuWork::kBase + 0x78, 0);
  set_setting_state(0x0601FEA4);
}

void f_06026f22() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kCursor, CarSetting::kExitRow);
  m.write16(MenuWork::kPrevCursor, CarSetting::kSlotRow);
  f_060280e6();
  start_value_column(kValueColumnOut);
  m.write8(CarSetting::kStoreBlink, 0);
  set_setting_state(kEditor);
}

// Leaving from the exit row: the game data saved, then the fade out to the main menu.
void f_06026f54() {
  f_0602fc40();
  f_0602253c(0, 255, 17);
  set_setting_state(0x0602767E);
}

void f_06026f8e() {
  machine().write16(MenuWork::kActiveRows, 1);
  machine().write16(MenuWork::kPanelStep, 25);
  set_setting_state(0x06026FF2);
}

void f_06026fa4() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kAnimating, 0);
  f_06027b68();
  m.write32(MenuWork::kModelSprite, m.read32(MenuWork::kChoiceSprite));
  m.write16(MenuWork::kActiveRows, 1);
  m.write16(MenuWork::kPanelStep, 25);
  set_setting_state(0x060272E4);
}

void f_06026fd2() {
  f_06027554();
  machine().write16(MenuWork::kActiveRows, 1);
  machine().write16(MenuWork::kPanelStep, uint32_t(-35));
  machine().write32(MenuWork::kAnimation, 0x060271CE);
}

// From the slot list to the editor, out: the slot list's panels and the car leave; the rows grow
// by one a frame below 7, else stay at 5 with the step slowing while none has arrived.
void f_06026ff2() {
  orv::Machine& m = machine();
  const int32_t step = orv::sext16(m.read16(MenuWork::kPanelStep));
  f_060267c6(10, 3, uint32_t(step), 160);
  f_06026808(15, 5, uint32_t(-step), uint32_t(-180));
  f_06026848(uint32_t(step), MenuWork::kModelSprite, 250);
  const uint32_t result = step_setting_panel_rows(true, 17, step, 2, 160);
  if (!(result & 0xFF)) {
    const uint32_t rows = m.read16(MenuWork::kActiveRows);
    if (rows + 1 < 7) {
      m.write16(MenuWork::kActiveRows, rows + 1);
    } else {
      m.write16(MenuWork::kActiveRows, 5);
      if (!(result >> 8)) m.write16(MenuWork::kPanelStep, uint32_t(step - 2));
    }
    return;
  }
  m.write32(MenuWork::kModelSprite, m.read32(MenuWork::kModelSprite) - 6);
  f_06027980();
  f_06027b68();
  set_setting_state(0x0602714C);
  m.write16(CarSetting::kStage, 2);
  m.write16(MenuWork::kCursor, 0);
  m.write16(MenuWork::kPanelStep, uint32_t(1 - step));
  m.write16(MenuWork::kActiveRows, 9);
}

// Rows of the main panel: NBG1 entries 13 + 2k and 12 + 2k.
uint32_t step_menu_panel_rows(bool up, int32_t limit, int32_t per_row) {
  return step_rows(nbg1_stepper(up), 13, 2, 2, panel_step(), per_row, limit, active_rows());
}

// The panel's head, NBG1 entries 10 and 9, then its rows.
uint32_t step_menu_panel(bool up, int32_t limit, int32_t per_row) {
  const uint32_t head = step_row(nbg1_stepper(up), 10, 2, panel_step(), limit);
  return step_menu_panel_rows(up, limit, per_row) | head << 8;
}

uint32_t step_setting_panel_rows(bool up, uint32_t first, int32_t step, int32_t per_row, int32_t limit) {
  return step_rows(nbg1_stepper(up), first, 2, 2, step, per_row, limit, active_rows());
}

uint32_t step_panel_row_pairs(LineStepper stepper, uint32_t first, int32_t step, int32_t per_row, int32_t limit,
                              uint32_t rows, const PanelWords& panel) {
  return step_rows(stepper, first, 2, 2, step, per_row, limit, rows, panel);
}

// Row k is the `width` entries from 12 + k x width downwards.
uint32_t step_panel_rows_from(LineStepper stepper, uint32_t width, int32_t step, int32_t per_row, int32_t limit,
                              const PanelWords& panel) {
  return step_rows(stepper, 12, width, width, step, per_row, limit, active_rows(panel), panel);
}

void advance_panel_slide(uint32_t result, bool always, const PanelWords& panel) {
  count_panel_rows(result, 4, always ? 0 : 3, panel);
}

void count_panel_rows(uint32_t result, uint32_t cap, uint32_t slowing_from, const PanelWords& panel) {
  orv::Machine& m = machine();
  const uint32_t rows = active_rows(panel);
  if (rows < slowing_from) {
    m.write16(panel.rows, rows + 1);
    return;
  }
  if ((result >> 8 & 0xFF) == 0) m.write16(panel.step, uint32_t(panel_step(panel) - 1));
  m.write16(panel.rows, rows + 1 >= cap ? cap : rows + 1);
}

void start_panel_slide(uint32_t state, const PanelWords& panel) {
  orv::Machine& m = machine();
  m.write32(panel.state, state);
  m.write16(panel.step, uint32_t(-panel_step(panel)));
  m.write16(panel.rows, 1);
}

void init_model_view(uint32_t view, uint32_t kind, uint32_t turn) {
  orv::Machine& m = machine();
  m.write8(view + CarModelView::kCar, kind);
  m.write32(view + CarModelView::kAngle4, 0);
  m.write32(view + CarModelView::kHeight, uint32_t(-0x40000));
  m.write32(view + CarModelView::kDistance, 0x100000);
  m.write32(view + CarModelView::kTilt, 0);
  m.write32(view + CarModelView::kAngle3, 0);
  m.write32(view + CarModelView::kTurn, turn);
}

void turn_model_view(uint32_t view, bool current, int32_t step, uint32_t position, uint32_t matrix_stack) {
  machine().write8(view + CarModelView::kNotChosen, current ? 0 : 1);
  add_turn(view, half_step(step));
  call_guest(kScreenOffset, position);
  call_guest(kDrawCarParts, matrix_stack, 0, view);
}

}  // namespace kelvarn::game
