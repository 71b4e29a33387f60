// page_06025000.cpp: routines at 0x06025000-0x06025fff.
#include "game/port/page_06025000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/one_player_menu.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port/page_06026000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

int32_t word(uint32_t address) { return orv::sext16(machine().read16(address)); }
int32_t confirm_word() { return word(MenuWork::kConfirm); }
bool extra_car() { return f_06024b7c() != 0; }
void set_state(uint32_t state) { machine().write32(MenuWork::kState, state); }

constexpr uint32_t kPanelTexts = 0x25E384AC;  // 22 x 12 cells

// The list of an entry: pointer table by choice, then a long per entry.
uint32_t entry_list(uint32_t pointers, uint32_t choice, uint32_t entry) {
  return machine().read32(machine().read32(pointers + 4 * choice) + 4 * entry);
}

}  // namespace

// Back in from the course panel: the course-side sprites return (forward) or the car name does
// (back); the model and the panel come in.
void f_0602513c() {
  orv::Machine& m = machine();
  const uint32_t step = uint32_t(word(MenuWork::kPanelStep));
  const bool forward = confirm_word() == 1;
  if (forward) {
    f_06026848(step, MenuWork::kChoiceSprite, uint32_t(-112));
    f_06026848(step, MenuWork::kCourseSprite, uint32_t(-128));
    f_0602686e(0 - step, MenuWork::kSideSprite, 0);
  } else {
    f_06026848(step, MenuWork::kNameSprite, uint32_t(-128));
  }
  f_06026848(step, MenuWork::kModelSprite, uint32_t(-60));
  const uint32_t result = step_menu_panel(true, 0, -1);
  if (!(result & 0xFF)) return advance_panel_slide(result, true);
  if (forward) {
    f_06024c6c();
    set_state(0x060247CE);
  } else {
    set_state(m.read16(MenuMemory::kSetupChosen) != 0 ? 0x06024574 : 0x060243D6);
  }
}

// Out to the race-kind panel or back from it; the panel's texts for the way in.
void f_06025268() {
  orv::Machine& m = machine();
  const uint32_t result = step_menu_panel(false, -160, 2);
  if (!(result & 0xFF)) return advance_panel_slide(result, false);
  const bool forward = confirm_word() == 1;
  if (forward) {
    m.write16(kOnePlayerStage, 4);
    m.write16(MenuWork::kCursor, m.read16(MenuMemory::kRaceKind));
  } else {
    m.write16(kOnePlayerStage, 3);
    m.write16(MenuWork::kCursor, m.read16(MenuMemory::kMenuCourse));
    m.write16(kCourseNumber, m.read16(MenuMemory::kMenuCourse));
  }
  m.write16(MenuWork::kPrevCursor, 0);
  clear_menu_cells(kPanelTexts, 22, 12);
  write_one_player_list(forward ? 0x06025FE8 : 0x06026034);
  if (!forward) f_06026144();
  f_0602573a();
  start_panel_slide(0x0602537A);
}

void f_0602537a() {
  orv::Machine& m = machine();
  const uint32_t result = step_menu_panel(true, 0, -1);
  if (!(result & 0xFF)) return advance_panel_slide(result, true);
  f_06024c6c();
  if (confirm_word() == 1) {
    set_state(0x060248C6);
  } else {
    m.write16(kGameMode, 4);
    set_state(0x060247CE);
  }
  m.write16(MenuWork::kConfirm, 0);
}

// The course sprite out to -160 and back in from x -328 to -128, 25 a frame; arrived, each call
// counts one pending animation off.
void f_0602542a() {
  orv::Machine& m = machine();
  if (!f_0602686e(uint32_t(-25), MenuWork::kCourseSprite, uint32_t(-160))) return;
  m.write32(MenuWork::kCourseSprite, 0xFEB80049);
  m.write32(MenuWork::kAnimation, 0x0602544E);
}

void f_0602544e() {
  orv::Machine& m = machine();
  if (f_06026848(25, MenuWork::kCourseSprite, uint32_t(-128))) m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) - 1);
}

// Every value of the saved setup in the kept slot, for player 1 alone.
void f_06025478() {
  orv::Machine& m = machine();
  const uint32_t slot = CarSetup::slot(m.read16(MenuMemory::kCar));
  m.write8(RaceChoices::kSavedSetup, 1);
  m.write8(RaceChoices::kSavedSetup2, 0);
  m.write8(RaceChoices::kCar, m.read8(slot + CarSetup::kCar));
  m.write8(RaceChoices::kTransmission, m.read8(slot + CarSetup::kTransmission));
  for (uint32_t i = 0; i < 4; ++i) m.write8(RaceChoices::kSetupValues + i, m.read8(slot + i));
  m.write8(RaceChoices::kSetupValues + 4, m.read8(slot + CarSetup::kFifthValue));
}

// From disc files the menu's archive is loaded, else the preloaded copy unpacked; then the
// layouts, with the extra car's and the setups' lines only where they exist.
void f_0602552c() {
  orv::Machine& m = machine();
  if (m.read8(kSceneFlags) & kSceneDiscFiles) {
    call_guest(0x0600F354, 0x0602570C);
  } else {
    f_060227c8(f_060227c8(f_060227c8(0x060255E8, 0), 0), 0);
  }
  const uint32_t base = one_player_base();
  const bool extra = extra_car();
  f_060227e4(0x06025618, base);
  if (extra) f_060227e4(0x06025690, base);
  if (f_06024ba0()) f_060227e4(0x06025670 + (extra ? 16 : 0), base);
  f_06022832(0x060256A0, base);
  f_06022832(f_060227e4(0x060256EC, base), base);
}

void f_06025718() { set_menu_colour_cycle(0x060B8400, 0x060B8800, 0x060B8A00); }

// The pointer tables are indexed by the stage; the car choice with the extra car has its own.
void f_0602573a() {
  orv::Machine& m = machine();
  uint32_t choice = m.read16(kOnePlayerStage);
  if (choice == 0 && extra_car()) choice = 2;
  write_one_player_list(entry_list(0x060257E0, choice, m.read16(MenuWork::kPrevCursor)));
  write_one_player_list(entry_list(0x060257CC, choice, m.read16(MenuWork::kCursor)));
}

void f_06025afc() {
  orv::Machine& m = machine();
  const uint32_t entry = 0x06025B60 + m.read16(0x06025B5C + 2 * m.read8(RaceChoices::kTransmission)) +
                         m.read16(0x06025B54 + 2 * m.read16(MenuMemory::kCar));
  f_06022800(entry, one_player_base());
}

void f_06025ba8() {
  clear_menu_cells(0x25E3863E, 11, 8);
  if (confirm_word() == 1) {
    write_one_player_list(0x06025C34);
    f_060260f6();
  } else {
    write_one_player_list(extra_car() ? 0x06025CC0 : 0x06025C98);
    f_060260b4();
  }
}

void f_06025cf4() {
  clear_menu_cells(kPanelTexts, 22, 12);
  if (confirm_word() == 1) {
    write_one_player_list(0x06025DB0);
    f_06026144();
  } else if (machine().read16(MenuMemory::kSetupChosen) != 0) {
    write_one_player_list(0x06025E08);
    f_060260f6();
  } else {
    write_one_player_list(extra_car() ? 0x06025F0C : 0x06025EA8);
    f_060260b4();
  }
}

void f_06025f7c() {
  clear_menu_cells(kPanelTexts, 22, 12);
  write_one_player_list(confirm_word() == 1 ? 0x06025FE8 : 0x06026034);
  if (confirm_word() == -1) f_06026144();
}

}  // namespace kelvarn::game
