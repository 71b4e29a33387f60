// page_06028000.cpp: routines at 0x06028000-0x06028fff.
#include "game/port/page_06028000.h"

#include "game/call_guest.h"
#include "game/car_setting.h"
#include "game/frame_words.h"
#include "game/hud_glyphs.h"
#include "game/one_player_menu.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06023000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_06029000.h"
#include "game/port/page_0602d000.h"
#include "game/screen_loops.h"
#include "game/two_player_menu.h"
#include "game/two_player_players.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

// ----- the car-setting screen -----
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

int32_t setting_word(uint32_t address) { return orv::sext16(machine().read16(address)); }

}  // namespace

void f_0602806c() { set_menu_colour_cycle(0x060B8400, 0x002BF000, 0x002BF200); }

// Nothing while the store blinks; on the slot list the colour cycle, else a blend of the stage's
// two palettes by the next weight of the table (a weight of 0 starts it again).
void f_0602808e() {
  orv::Machine& m = machine();
  if (m.read8(CarSetting::kStoreBlink) == 1) return;
  const uint32_t stage = m.read16(CarSetting::kStage);
  if (stage == 0) {
    call_guest(0x0602EF68, 0x060E5980);
    return;
  }
  const uint32_t step = m.read16(MenuWork::kBlinks);
  const uint32_t weight = m.read16(0x0602F000 + 2 * step);
  m.write16(MenuWork::kBlinks, weight == 0 ? 0 : step + 1);
  if (stage == 1) f_0601db80(0x060B8400, 0x060B8600, 0x060B8E00, 256, weight);
  else f_0601db80(0x060B8800, 0x002BF400, 0x060B8E00, 256, weight);
}

// Each stage's list of the previous entry, then the current one's: a pointer by stage plus the
// entry's offset.
void f_060280e6() {
  orv::Machine& m = machine();
  const uint32_t stage = m.read16(CarSetting::kStage);
  auto list = [&](uint32_t pointers, uint32_t cursor) {
    return m.read32(pointers + 4 * stage) + m.read16(0x060281AC + 2 * uint32_t(setting_word(cursor)));
  };
  write_setting_list(list(0x060281A0, MenuWork::kPrevCursor));
  write_setting_list(list(0x06028194, MenuWork::kCursor));
}

void f_06028460() { write_setting_list(0x0602848C); }

void f_060284a8() { write_setting_list(write_setting_list(0x060283A8)); }

// The row's previous and current value, each a list of the row plus the value's offset.
void f_060284ca() {
  orv::Machine& m = machine();
  const uint32_t row = uint32_t(setting_word(MenuWork::kCursor));
  if (row == CarSetting::kExitRow) return;
  auto list = [&](uint32_t rows, uint32_t value) {
    return m.read32(rows + 4 * row) + m.read16(0x06028544 + 2 * uint32_t(setting_word(value)));
  };
  write_setting_list(list(0x0602856C, CarSetting::kPrevValue));
  write_setting_list(list(0x06028550, CarSetting::kValue));
}

// ----- the two-player menu -----
namespace {

constexpr uint32_t kMenuColourCycle = 0x060E5980;

// Player 1 past the ready stage shows the course, otherwise both cars and the side sprites.
void draw_two_player_menu() {
  f_06023c70();
  f_06017b90(0x06023C70);
  if (machine().read16(TwoPlayerWork::kStage) > kStageReady) {
    f_06023bc8();
    f_06023e24();
  } else {
    f_0602674c();
    f_06023fc4();
  }
}

// The remembered car entry, or the setups entry when the last choice ended there.
uint32_t remembered_cursor(uint32_t on_setup, uint32_t car_entry) {
  orv::Machine& m = machine();
  return m.read8(on_setup) != 0 ? m.read8(MenuWork::kLastCarEntry) : uint32_t(orv::sext8(m.read8(car_entry)));
}

}  // namespace

void f_060286e8() {
  orv::Machine& m = machine();
  f_06023b88();
  for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F800F0 + 2 * i, 0x0404);
  m.write16(0x25F800F8, 0x0606);
  m.write16(0x25F800FA, 0x0604);
  m.write16(0x25F800FC, 2);
  m.write16(0x060B9048, 224);
  if (m.read16(MenuWork::kConfirm) == 0) {
    m.write16(0x25F8009A, 0x3232);
    m.write32(0x25F800A4, 0x12F3FF00);
    f_060267a8(27, 25, 0);
    m.write32(0x25F800A0, 0x12F3FE00);
    f_060267b4(27, 27, 0);
  }
  m.write16(MenuWork::kAnimating, 0);
  m.write16(MenuWork::kAnimating2, 0);
  m.write16(TwoPlayerRace::kSharedMarkers + 0, 0);
  m.write16(TwoPlayerRace::kSharedMarkers + 2, 10);
  m.write16(TwoPlayerRace::kSharedMarkers + 4, 0);
  m.write16(TwoPlayerRace::kSharedMarkers + 6, 0);
  for (uint32_t i = 0; i < 16; i += 2) m.write16(TwoPlayerRace::kMarkers + i, 0);
  call_guest(0x0602AB06);
  for (const MenuPlayer* p : {&kMenuPlayer1, &kMenuPlayer2}) {
    m.write16(p->prev_cursor, 0);
    m.write16(p->panel_step, uint32_t(-6));
    m.write16(p->repeats, 1);
    m.write16(p->step, 0);
    m.write16(p->confirm, 0);
    m.write16(p->stage, kStageCar);
  }
  m.write16(MenuWork::kCountdownSteps, 14);
  m.write16(MenuWork::kExit, 0);
  for (uint32_t b : {TwoPlayerRace::kTransmission, TwoPlayerRace::kFromSetup, TwoPlayerRace::kTransmission2,
                     TwoPlayerRace::kFromSetup2, kMirrorFlag, TwoPlayerRace::kCatchUp, TwoPlayerRace::kGapSeconds})
    m.write8(b, 0);
  m.write16(kGameMode, 10);
  m.write16(kLapCount, 0);
  m.write16(TwoPlayerRace::kHeadStart, 0);
  m.write16(TwoPlayerRace::kHeadStart2, 0);
  m.write16(TwoPlayerWork::kAtEnd, 0);
  m.write32(MenuWork::kState, kMenuPlayer1.car_state);
  m.write32(MenuWork::kState2, kMenuPlayer2.car_state);
  f_0602d504();
  f_06029a00();
  f_06029a28();
  f_06029a50();
  m.write16(MenuWork::kCursor, remembered_cursor(MenuMemory::kOnSetup, MenuMemory::kCarEntry));
  m.write16(MenuWork::kCursor2, remembered_cursor(MenuMemory::kOnSetup2, MenuMemory::kCarEntry2));
  call_guest(0x06025718);
  call_guest(kMenuPlayer1.entry_texts);
  call_guest(kMenuPlayer2.entry_texts);
  m.write32(MenuWork::kChoiceSprite, 0x01150042);
  m.write32(MenuWork::kCourseSprite, 0xFF600049);
  m.write32(MenuWork::kLapSprite, 0xFF800059);
}

// Leaves for the main menu on exit request 1, else for the race.
void f_06028a10() {
  orv::Machine& m = machine();
  f_060286e8();
  m.write16(kPadPressed1, 0);
  m.write16(kPadPressed2, 0);
  m.write8(0x060A0001, 2);
  m.write8(0x060A0013, 2);
  f_060051fc();
  MenuLoop loop;
  loop.first_state = kMenuPlayer1.car_state;
  loop.second_cpu_jobs = true;
  loop.colour_cycle = kMenuColourCycle;
  loop.two_players = true;
  loop.animations = true;
  loop.exit_on_any = true;
  loop.draw = draw_two_player_menu;
  run_menu_loop(loop);
  if (m.read16(MenuWork::kExit) == 1) {
    m.write32(kModePointer, 0x06022894);
  } else {
    m.write16(MenuWork::kExit, 0);
    m.write8(kRaceKind, 0);
    m.write32(kModePointer, 0x06015408);
  }
}

void f_06028bb0() { car_choice_state(kMenuPlayer1); }

void f_06028d18() { car_choice_state(kMenuPlayer2); }

void f_06028e84() { setup_choice_state(kMenuPlayer1); }

void f_06028ffa() { setup_choice_state(kMenuPlayer2); }

}  // namespace kelvarn::game
