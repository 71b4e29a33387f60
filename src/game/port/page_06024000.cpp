// page_06024000.cpp: routines at 0x06024000-0x06024fff.
#include "game/port/page_06024000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/held_codes.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/one_player_menu.h"
#include "game/port/page_06005000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06023000.h"
#include "game/port/page_06025000.h"
#include "game/port/page_06026000.h"
#include "game/port/page_06029000.h"
#include "game/port/page_0602c000.h"
#include "game/port/page_0602d000.h"
#include "game/screen_loops.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kSetupMask = 0x06040063, kSetupCount = 0x0604002A;
constexpr uint32_t kCarSetups = 0x06040065, kCarSetupSize = 8, kCarSetupCar = 5;

// The reader's result in the pad word, the steps cleared and set from the directions, and the
// confirm word set by B (-1) and then by a confirm button (1), so a confirm wins.
void read_player_pad(uint32_t reader, uint32_t kind, uint32_t vertical_word, uint32_t confirm_word) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pad = uint32_t(f_0602d524(reader));
  m.write16(vertical_word, 0);
  m.write16(MenuWork::kHorizontal, 0);
  m.write32(MenuWork::kPad, pad);
  int32_t vertical = 0;
  if (kind != 1) {
    if (pad & kPadUp) vertical = -1;
    if (pad & kPadDown) vertical += 1;
    m.write16(vertical_word, uint32_t(vertical));
  }
  if (kind != 0) {
    int32_t horizontal = kind == 2 ? vertical : 0;
    if (pad & kPadLeft) horizontal = -1;
    if (pad & kPadRight) horizontal += 1;
    m.write16(MenuWork::kHorizontal, uint32_t(horizontal));
  }
  if (pad & kPadCancel) m.write16(confirm_word, 0xFFFF);
  if (pad & kPadConfirm) m.write16(confirm_word, 1);
}

uint8_t progress_bit(uint8_t flag) {
  return (orv::Machine::instance().read8(kProgressFlags) & flag) != 0;
}

}  // namespace

// ----- the one-player menu -----
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kQueueSound = 0x06016FBC, kColourCycleStep = 0x0602EF68, kMenuColourCycle = 0x060E5980;
constexpr uint32_t kMasterGeometryReset = 0x06018634;
constexpr uint32_t kStage = kOnePlayerStage;
constexpr uint32_t kLastCourse = MenuWork::kLastCourseEntry;
constexpr uint32_t kCarAnimation = 0x06024D1A, kCourseAnimation = 0x0602542A;
constexpr uint32_t kSoundCancel = 77, kSoundStart = 78;
constexpr int32_t kSlideStep = -25;

void queue_sound(uint32_t id) { call_guest(kQueueSound, id); }
int32_t word(uint32_t address) { return orv::sext16(machine().read16(address)); }
void set_state(uint32_t state) { machine().write32(MenuWork::kState, state); }

// The beginning of every choice state: the confirm word cleared and the pad read for Up and Down;
// on a move the cursor wraps over 0 to the last entry. True when the cursor moved.
bool read_choice(uint32_t which, int32_t last) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kConfirm, 0);
  f_06024a60(0);
  if (m.read16(MenuWork::kStep) == 0) return false;
  m.write16(MenuWork::kPrevCursor, m.read16(MenuWork::kCursor));
  f_06022e7a(which, uint32_t(last), 0);
  return true;
}

int32_t confirm_word() { return word(MenuWork::kConfirm); }

// The cursor and course_number back on the kept course.
void back_to_course() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kCursor, m.read16(MenuMemory::kMenuCourse));
  m.write16(kCourseNumber, m.read16(MenuMemory::kMenuCourse));
}

// The car the car choice's entry shows: the kept setup's car on the saved-setup entry.
void apply_car_entry(int32_t entry) {
  orv::Machine& m = machine();
  m.write16(MenuMemory::kCar, uint32_t(entry));
  uint32_t car = uint32_t(entry);
  const bool setup = entry == int32_t(m.read8(MenuWork::kLastCarEntry)) && m.read8(MenuWork::kSetupsExist) == 1;
  m.write16(MenuMemory::kSetupChosen, setup ? 1 : 0);
  if (setup) car = m.read8(CarSetup::slot(m.read16(MenuMemory::kSetupCursor)) + CarSetup::kCar);
  m.write8(RaceChoices::kCar, car);
  f_0602672c(CarModelView::kMenuPlayer1);
}

void begin_panel_slide(uint32_t next) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kActiveRows, 1);
  m.write16(MenuWork::kPanelStep, uint32_t(kSlideStep));
  set_state(next);
}

// The loop's steps around the state: the colour cycle before it; the drawing after it: the course
// model and the choice sprites from the course stage on, else the turning car and its name.
void cycle_colours() { call_guest(kColourCycleStep, kMenuColourCycle); }
void draw_one_player_menu() {
  f_06023c70();
  if (machine().read16(kStage) > 2) {
    f_06023bc8();
    f_06023d44();
  } else {
    f_060266fc(CarModelView::kMenuPlayer1, 128, MenuWork::kModelSprite);
    f_06023cc0();
  }
}

}  // namespace


// One-player menu set-up: the model view, priorities, the panels' line scroll, the menu words and
// the race words at their start values, the car choice on the kept entry, colours and texts.
void f_06024068() {
  orv::Machine& m = machine();
  f_06023b08();
  for (uint32_t i = 0; i < 4; ++i) m.write16(0x25F800F0 + 2 * i, 0x0404);
  m.write16(0x25F800F8, 0x0606);
  m.write16(0x25F800FA, 0x0404);
  m.write16(0x25F800FC, 2);
  m.write16(0x060B9048, 224);
  m.write16(0x25F8009A, 0x3200);
  m.write32(0x25F800A4, 0x12F3FF00);
  f_060267a8(25, 17, 0);
  for (uint32_t a : {MenuWork::kAnimating, 0x060AA8B0u, 0x060AA8B2u, 0x060AA8B4u, 0x060AA8B6u, MenuWork::kCursor,
                     MenuWork::kPrevCursor})
    m.write16(a, 0);
  m.write16(MenuWork::kPanelStep, uint32_t(-6));
  m.write16(MenuWork::kRepeats, 1);
  m.write16(MenuWork::kCountdownSteps, 14);
  for (uint32_t a : {MenuWork::kStep, MenuWork::kConfirm, kStage, MenuWork::kExit}) m.write16(a, 0);
  for (uint32_t a : {RaceChoices::kTransmission, RaceChoices::kSavedSetup, RaceChoices::kSavedSetup2, kMirrorFlag})
    m.write8(a, 0);
  m.write8(RaceChoices::kSetupValues + 4, 2);
  m.write8(RaceChoices::kFifthValue2, 2);
  m.write16(kGameMode, 4);
  m.write32(MenuWork::kBase + 0x50, 0xFFC40014);
  set_state(0x060243D6);
  f_0602d504();
  f_06029a00();
  f_06029a28();
  f_06029a50();
  m.write16(MenuWork::kCursor, m.read16(MenuMemory::kCar));
  if (m.read16(MenuMemory::kSetupChosen) != 0) m.write16(MenuWork::kCursor, m.read8(MenuWork::kLastCarEntry));
  f_06025718();
  f_0602573a();
  m.write32(MenuWork::kChoiceSprite, 0xFF130038);
  m.write32(MenuWork::kCourseSprite, 0xFF600049);
  m.write32(MenuWork::kSideSprite, 0x01150038);
  m.write16(MenuWork::kBlinks, 0);
}

// One-player menu loop: the menu form with the colour cycle every frame; then the main menu, or
// the race with the choices the menu left.
void f_0602425c() {
  orv::Machine& m = machine();
  f_06024068();
  m.write16(kPadPressed1, 0);
  m.write8(kMainLoopBlankOut, 2);
  m.write8(kMainLoopFields, 2);
  f_060051fc();
  MenuLoop loop;
  loop.first_state = m.read32(MenuWork::kState);
  loop.before_state = cycle_colours;
  loop.animations = true;
  loop.exit_on_any = true;
  loop.draw = draw_one_player_menu;
  run_menu_loop(loop);
  if (m.read16(MenuWork::kExit) == 1) {
    m.write32(kModePointer, 0x06022894);
    return;
  }
  m.write8(RaceChoices::kSavedSetup2, 0);
  m.write16(MenuWork::kExit, 0);
  m.write8(kRaceKind, 0);
  m.write32(kModePointer, 0x06015408);
}

// Car choice: the entries 0 and 1, the extra car, and the saved-setup entry last.
void f_060243d6() {
  orv::Machine& m = machine();
  if (read_choice(0, m.read8(MenuWork::kLastCarEntry))) {
    start_menu_animation(kCarAnimation);
    apply_car_entry(word(MenuWork::kCursor));
    f_0602573a();
    queue_sound(kSoundCursor);
  }
  if (confirm_word() == 1) {
    const int32_t entry = word(MenuWork::kCursor);
    if (entry == int32_t(m.read8(MenuWork::kLastCarEntry)) && m.read8(MenuWork::kSetupsExist) == 1) {
      m.write16(kStage, 1);
      m.write16(MenuWork::kCursor, 0);
      queue_sound(kSoundConfirm);
      set_state(0x060249AE);
      return;
    }
    m.write16(kStage, 2);
    const uint32_t kept = m.read16(entry != 0 ? MenuMemory::kTransmissionOther : MenuMemory::kTransmissionCar0);
    m.write16(MenuWork::kSecondCursor, kept);
    m.write16(MenuMemory::kTransmission, kept);
    m.write8(RaceChoices::kTransmission, kept);
    f_06024bbe();
    queue_sound(kSoundConfirm);
    set_state(0x060246DE);
  } else if (confirm_word() == -1) {
    queue_sound(kSoundCancel);
    set_state(0x06024994);
  }
}

// Saved-setup choice: one entry per saved setup.
void f_06024574() {
  orv::Machine& m = machine();
  m.write16(MenuMemory::kSetupChosen, 1);
  const uint32_t count = m.read8(CarSetup::kCount);
  if (read_choice(0, int32_t(count) - 1)) {
    if (count != 1) start_menu_animation(kCarAnimation);
    const uint32_t entry = uint32_t(word(MenuWork::kCursor));
    m.write16(MenuMemory::kSetupCursor, entry);
    m.write8(RaceChoices::kCar, m.read8(CarSetup::slot(entry) + CarSetup::kCar));
    m.write8(RaceChoices::kTransmission, m.read8(CarSetup::slot(entry) + CarSetup::kTransmission));
    f_0602672c(CarModelView::kMenuPlayer1);
    f_0602573a();
    queue_sound(kSoundCursor);
  }
  if (confirm_word() == 1) {
    const uint32_t entry = uint32_t(word(MenuWork::kCursor));
    m.write8(RaceChoices::kSavedSetup, 1);
    m.write16(MenuMemory::kSetupChosen, 1);
    m.write16(MenuMemory::kCar, entry);
    m.write8(RaceChoices::kTransmission, m.read8(CarSetup::slot(entry) + CarSetup::kTransmission));
    back_to_course();
    queue_sound(kSoundConfirm);
    set_state(0x060249D0);
  } else if (confirm_word() == -1) {
    m.write16(kStage, 0);
    m.write8(RaceChoices::kSavedSetup, 0);
    f_0602672c(CarModelView::kMenuPlayer1);
    m.write16(MenuWork::kCursor, m.read8(MenuWork::kLastCarEntry));
    queue_sound(kSoundCancel);
    set_state(0x060249AE);
  }
}

// Transmission choice: the second cursor over the two, kept per car entry.
void f_060246de() {
  orv::Machine& m = machine();
  m.write16(MenuWork::kConfirm, 0);
  f_06024a60(0);
  if (m.read16(MenuWork::kStep) != 0) {
    m.write16(MenuWork::kPrevCursor, m.read16(MenuWork::kCursor));
    const uint32_t entry = uint32_t(f_06022e7a(1, 1, 0));
    m.write8(RaceChoices::kTransmission, entry);
    m.write16(MenuMemory::kTransmission, entry);
    m.write16(m.read16(MenuMemory::kCar) != 0 ? MenuMemory::kTransmissionOther : MenuMemory::kTransmissionCar0, entry);
    f_06025afc();
    queue_sound(kSoundCursor);
  }
  if (confirm_word() == 1) {
    m.write8(RaceChoices::kSavedSetup, 0);
    back_to_course();
    queue_sound(kSoundConfirm);
    f_06024c20();
    set_state(0x060249D0);
  } else if (confirm_word() == -1) {
    m.write16(kStage, 0);
    queue_sound(kSoundCancel);
    f_06024c20();
    set_state(0x060243D6);
  }
}

// Course choice, with the hidden mirrored-course code held.
void f_060247ce() {
  orv::Machine& m = machine();
  f_06024a48();
  if (read_choice(0, m.read8(kLastCourse))) {
    start_menu_animation(kCourseAnimation);
    m.write16(kCourseNumber, m.read16(MenuWork::kCursor));
    m.write16(MenuMemory::kMenuCourse, m.read16(MenuWork::kCursor));
    f_06024c6c();
    f_0602573a();
    queue_sound(kSoundCursor);
  }
  if (confirm_word() == 1) {
    m.write16(kStage, 4);
    m.write16(MenuWork::kCursor, m.read16(MenuMemory::kRaceKind));
    queue_sound(kSoundConfirm);
    set_state(0x060249FE);
  } else if (confirm_word() == -1) {
    m.write8(kMirrorFlag, 0);
    f_0602608c();
    queue_sound(kSoundCancel);
    set_state(0x060249D0);
  }
}

// Race-kind choice: kind 1 is game mode 6, kind 0 mode 4.
void f_060248c6() {
  orv::Machine& m = machine();
  if (read_choice(0, 1)) {
    const uint32_t entry = m.read16(MenuWork::kCursor);
    m.write16(MenuMemory::kRaceKind, entry);
    m.write16(kGameMode, entry == 1 ? 6 : 4);
    f_06024c6c();
    f_0602573a();
    queue_sound(kSoundCursor);
  }
  if (confirm_word() == 1) {
    queue_sound(kSoundStart);
    set_state(0x06024A12);
  } else if (confirm_word() == -1) {
    m.write8(kMirrorFlag, 0);
    m.write16(MenuWork::kCursor, m.read16(MenuMemory::kMenuCourse));
    queue_sound(kSoundCancel);
    set_state(0x060249FE);
  }
}

void f_06024994() {
  f_0602253c(0, 255, 17);
  orv::Machine::instance().write32(MenuWork::kState, 0x0602767E);
}

void f_060249ae() {
  start_menu_animation(kCarAnimation);
  begin_panel_slide(0x06024E18);
}

// Back from the course panel the course records go.
void f_060249d0() {
  if (confirm_word() == -1) clear_menu_cells(0x25E38AC2, 9, 7);
  begin_panel_slide(0x06024F9A);
}

void f_060249fe() { begin_panel_slide(0x06025268); }

// Start of the race: the game mode of the race kind, the saved setup applied, the closing fade.
void f_06024a12() {
  orv::Machine& m = machine();
  if (m.read16(MenuMemory::kRaceKind) == 1) m.write16(kGameMode, 6);
  if (m.read16(MenuMemory::kSetupChosen) == 1) f_06025478();
  f_0602253c(0, 255, 17);
  set_state(0x0602769C);
}

void f_06024a48() {
  orv::Machine& m = orv::Machine::instance();
  if (m.read16(kPadHeld1) == kMirrorCode) m.write8(kMirrorFlag, m.read8(kMirrorFlag) | 1);
}

void f_06024a60(uint32_t kind) { read_player_pad(0, kind, MenuWork::kStep, MenuWork::kConfirm); }

void f_06024aec(uint32_t kind) { read_player_pad(1, kind, MenuWork::kStep2, MenuWork::kConfirm2); }

uint8_t f_06024b7c() { return progress_bit(kExtraCarFlag); }

uint8_t f_06024b8e() { return progress_bit(kExtraCourseFlag); }

// The count is the mask's bit length: the number of its highest set bit plus one.
uint8_t f_06024ba0() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t mask = m.read8(kSetupMask);
  uint32_t count = 0;
  while (mask >> count) ++count;
  m.write8(kSetupCount, count);
  return mask != 0;
}

uint32_t pick_setup_entry(uint32_t entry, uint32_t last_entry, uint32_t flag, uint32_t slot) {
  orv::Machine& m = orv::Machine::instance();
  if (entry == last_entry && m.read8(MenuWork::kSetupsExist) == 1) {
    m.write8(flag, 1);
    return m.read8(kCarSetups + kCarSetupSize * m.read8(slot) + kCarSetupCar);
  }
  m.write8(flag, 0);
  return entry;
}


// The transmission text, then the marker words of the car entry from their four guest tables
// (entries 4 bytes apart), each with its copy in MenuWork.
void f_06024bbe() {
  orv::Machine& m = machine();
  f_06025afc();
  const uint32_t car = m.read16(MenuMemory::kCar);
  constexpr uint32_t kMarkers[4][3] = {{0x06024C04, 0x060AA8A0, 0x060A8894}, {0x06024C06, 0x060AA8A4, 0x060A8898},
                                       {0x06024C10, 0x060AA8A2, 0x060A8896}, {0x06024C12, 0x060AA8A6, 0x060A889A}};
  for (const auto& k : kMarkers) {
    const uint32_t v = m.read16(k[0] + 4 * car);
    m.write16(k[1], v);
    m.write16(k[2], v);
  }
  m.write16(0x060AA8B0, 0x0202);
  m.write16(0x060AA8B2, 2);
  m.write16(0x060AA8B4, 0);
  m.write16(0x060AA8B6, 0);
}

void f_06024c20() {
  orv::Machine& m = machine();
  for (uint32_t i = 0; i < 4; ++i) {
    m.write16(0x060AA8A0 + 2 * i, 0);
    m.write16(0x060AA8B0 + 2 * i, 0);
    m.write16(0x060A8894 + 2 * i, 0);
  }
}

// The course records: the two label blocks, then the best lap always and the best race time
// unless the race-kind choice points at kind 1 (which records no race time).
void f_06024c6c() {
  orv::Machine& m = machine();
  f_06024ce2();
  const uint32_t list = call_guest(0x0602C9E8, 0);
  if (!(m.read16(kStage) == 4 && m.read16(MenuWork::kCursor) == 1)) f_06024caa(0x25E38BC2, 0x25E38C42, list);
  f_06024caa(0x25E38AC2, 0x25E38B42, list + 40);
}

// A BcdTime as digits two cells high: the minutes' low digit, the seconds and the hundredths.
void f_06024caa(uint32_t upper, uint32_t lower, uint32_t time) {
  orv::Machine& m = machine();
  auto digit = [&](uint32_t offset, uint32_t d) {
    m.write16(upper + offset, 0x6002 + 4 * d);
    m.write16(lower + offset, 0x6004 + 4 * d);
  };
  const uint32_t minutes = m.read8(time + 1), seconds = m.read8(time + 2), hundredths = m.read8(time + 3);
  digit(2, minutes & 0xF);
  digit(6, seconds >> 4);
  digit(8, seconds & 0xF);
  digit(12, hundredths >> 4);
  digit(14, hundredths & 0xF);
}

void f_06024ce2() {
  for (uint32_t row : {0x25E38AC4u, 0x25E38BC4u}) f_060056d4(0x06024D0C, row, 7, 2, 0x6002);
}

// The car name sprite out to -350 and back in to -128, 48 a frame; arrived, each call counts
// one pending animation off.
void f_06024d1a() {
  if (f_0602686e(uint32_t(-48), MenuWork::kNameSprite, uint32_t(-350))) machine().write32(MenuWork::kAnimation, 0x06024D3A);
}

void f_06024d3a() {
  orv::Machine& m = machine();
  if (f_06026848(48, MenuWork::kNameSprite, uint32_t(-128))) m.write16(MenuWork::kAnimating, m.read16(MenuWork::kAnimating) - 1);
}

// The car panel's rows out; then the saved-setup list (forward) or the car list's texts, and back in.
void f_06024e18() {
  orv::Machine& m = machine();
  const uint32_t result = step_menu_panel_rows(false, -160, 2);
  if (!(result & 0xFF)) return advance_panel_slide(result, false);
  m.write16(MenuWork::kPrevCursor, 0);
  if (confirm_word() == 1) m.write16(MenuWork::kCursor, m.read16(MenuMemory::kSetupCursor));
  else m.write16(MenuWork::kCursor, f_06024b7c() ? 3 : 2);
  f_06025ba8();
  f_0602573a();
  start_panel_slide(0x06024F18);
}

void f_06024f18() {
  orv::Machine& m = machine();
  const uint32_t result = step_menu_panel_rows(true, 0, -1);
  if (!(result & 0xFF)) return advance_panel_slide(result, true);
  set_state(confirm_word() == 1 ? 0x06024574 : 0x060243D6);
  m.write16(MenuWork::kConfirm, 0);
}

// Out to the course panel (forward) or back from it: the sprites leave, the panel goes out, and
// the other panel's texts are written for its way in.
void f_06024f9a() {
  orv::Machine& m = machine();
  const uint32_t step = uint32_t(word(MenuWork::kPanelStep));
  const bool forward = confirm_word() == 1;
  if (forward) {
    f_0602686e(step, MenuWork::kNameSprite, uint32_t(-350));
  } else {
    f_0602686e(step, MenuWork::kChoiceSprite, uint32_t(-284));
    f_0602686e(step, MenuWork::kCourseSprite, uint32_t(-300));
    f_06026848(0 - step, MenuWork::kSideSprite, 180);
  }
  f_0602686e(step, MenuWork::kModelSprite, uint32_t(-350));
  const uint32_t result = step_menu_panel(false, -160, 2);
  if (!(result & 0xFF)) return advance_panel_slide(result, false);
  m.write16(kStage, forward ? 3 : m.read16(MenuMemory::kSetupChosen));
  f_06025cf4();
  m.write16(MenuWork::kCursor, m.read16(forward ? MenuMemory::kMenuCourse : MenuMemory::kCar));
  m.write16(MenuWork::kPrevCursor, 0);
  f_0602573a();
  turn_panel_slide(0x0602513C);
}

}  // namespace kelvarn::game
