// page_06020000.cpp: routines at 0x06020000-0x06020fff.
#include "game/port/page_06020000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/held_codes.h"
#include "game/menu_memory.h"
#include "game/menu_work.h"
#include "game/port/page_06004000.h"
#include "game/port/page_06005000.h"
#include "game/port/page_06015000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06021000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port_stop.h"
#include "game/screen_loops.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

constexpr uint32_t kQueueSound = 0x06016FBC;
constexpr uint32_t kSongStart = 0x060173AC, kSoundFlush = 0x06017580;
constexpr uint32_t kObjectGraphics = 0x0601ABA2, kBothGeometryAreas = 0x060183D4;
constexpr uint32_t kMasterGeometryReset = 0x06018634, kFinishCommandTable = 0x0601B284;
constexpr uint32_t kSlaveEmptyJob = 0x0601D5C0, kSlaveGeometryReset = 0x0601864A;
constexpr uint32_t kCountdownStart = 0x0601F6E0, kCountdownStep = 0x0601F714;
constexpr uint32_t kConfirmBlink = 0x0601FEA4, kFadeStep = 0x060225DC;
constexpr uint32_t kCountdownSteps = 11, kCountdownPeriod = 60;
constexpr uint32_t kSoundChoice = 42;
constexpr uint32_t kDiscCellOffset = 0xFDE40200;
constexpr uint32_t kPreRace = 0x06015408, kTitleScreen = 0x0601F978;

// MenuWork fields of the select screens.
constexpr uint32_t kBlinkDestination = MenuWork::kBase + 0x60, kBlinkCount = MenuWork::kBase + 0x64,
                   kBlinkShown = MenuWork::kBase + 0x68, kBlinkHidden = MenuWork::kBase + 0x6C,
                   kBlinkOffset = MenuWork::kBase + 0x70, kBlinkNext = MenuWork::kBase + 0x74,
                   kScreenKind = MenuWork::kBase + 0x78;
constexpr uint32_t kEntryItem = MenuWork::kBase + 0xEF, kEntryCourse = MenuWork::kBase + 0xF0,
                   kEditStart = MenuWork::kBase + 0xF1;
constexpr uint32_t kSlideReturn = MenuWork::kBase + 0x08;

// Player 1's axis (0 to 255) and the signed item offsets by 16 axis values.
constexpr uint32_t kAxis1 = 0x060AA99C;
constexpr uint32_t kCarAxisOffsets = 0x0602050C, kCourseAxisOffsets = 0x060210AC;
constexpr uint32_t kItemHandlers = 0x0602070C, kBlinkKeys = 0x06020638;

constexpr uint32_t kScrollNbg0 = 0x060AA864;
constexpr int32_t kListShown = 512, kListHidden = 608;

void queue_sound(uint32_t id) { call_guest(kQueueSound, id); }

int32_t item() { return orv::sext16(machine().read16(MenuMemory::kCarItem)); }
bool axis_pad() { return machine().read8(kSceneFlags) & kScenePad1Axes; }
uint32_t kept_item_word() {
  return machine().read16(MenuMemory::kTitleChoice) == 0 ? MenuMemory::kCarItemFirst : MenuMemory::kCarItemOther;
}

// The item clamped to the items that exist: -1 to 4 with the extra car, else 0 to 3.
int32_t clamp_item(int32_t v) {
  const bool extra = f_06024b7c() != 0;
  const int32_t low = extra ? -1 : 0, high = extra ? 4 : 3;
  return v < low ? low : v > high ? high : v;
}

void call_item_handler(int32_t v) { call_guest(machine().read32(kItemHandlers + 4 * uint32_t(v))); }

// Both select screens start the display the same way after it is turned off.
void start_select_display() {
  f_06005310();
  f_0600460c();
  f_06015e40();
  f_060059b0();
}

void start_select_countdown() {
  orv::Machine& m = machine();
  call_guest(kCountdownStart, kCountdownSteps, kCountdownPeriod);
  m.write16(MenuWork::kBlinks, 12);
  m.write32(MenuWork::kPad, 0);
}

void set_priorities(uint16_t first) {
  orv::Machine& m = machine();
  m.write16(0x25F800F8, first);
  m.write16(0x25F800FA, 0x0404);
  m.write16(0x25F800FC, 2);
}

// Opening fade; once it has arrived, the choosing state with the closing fade armed.
void open_then_choose(uint32_t choosing) {
  f_060225dc();
  if (machine().read8(kSceneFlags) & kSceneFade) return;
  machine().write32(MenuWork::kState, choosing);
  f_0602253c(0, 255, 34);
}

// The pad word the choosing states act on: the pressed word sign-extended.
uint32_t take_pressed() {
  const uint32_t pad = uint32_t(orv::sext16(machine().read16(kPadPressed1)));
  machine().write32(MenuWork::kPad, pad);
  return pad;
}

bool cancel_pressed(uint32_t pad) {
  if (!(pad & kPadCancel)) return false;
  machine().write16(MenuWork::kExit, 0);
  machine().write32(MenuWork::kState, kFadeStep);
  return true;
}

// The Up and Down moves of each item, -1 to 4: {Up, Down}.
constexpr int32_t kVerticalMoves[6][2] = {{+1, 0}, {+1, -1}, {0, -1}, {0, +1}, {-1, +1}, {-1, 0}};

void before_car_state() {
  call_guest(kMasterGeometryReset);
  f_06017b90(kSlaveEmptyJob);
  f_06017b90(kSlaveGeometryReset);
}

void car_select_pass_end() {
  f_06020308();
  f_06017b90(0x06022310);
  f_06022250();
  f_06017b90(0x06022370);
  f_060222b0();
  call_guest(kFinishCommandTable);
  f_06020d04();
  f_06020c88();
  f_06005934();
}

void take_slide_return() {
  if (take_course_slide_done()) machine().write32(MenuWork::kState, machine().read32(kSlideReturn));
}

}  // namespace

uint32_t select_cell_offset() { return machine().read8(kSceneFlags) & kSceneDiscFiles ? kDiscCellOffset : 0; }

// Car select set-up: the title music, display, graphics, pictures and model views of the kept
// item, the countdown and the opening fade from white.
void f_06020010() {
  orv::Machine& m = machine();
  f_06005560();
  call_guest(kSongStart, 0, 40);
  call_guest(kSoundFlush);
  start_select_display();
  m.write32(kModePointer, 0x0602015C);
  call_guest(kObjectGraphics);
  call_guest(kBothGeometryAreas);
  f_060181b8();
  set_priorities(0x0306);
  f_06020cb6();
  f_06021964();
  f_06022198();
  m.write8(MenuWork::kExtraCar, f_06024b7c());
  start_select_countdown();
  f_0602253c(255, 0, uint16_t(-34));
  m.write16(kScreenKind, 1);
  m.write16(MenuWork::kExit, 1);
  m.write16(MenuWork::kStep, 1);
  m.write8(kEntryItem, uint32_t(item()));
  f_0600553c();
}

// Car select loop: the select form with the models drawn each pass; then the race on the first
// course (title choice 0), the course select, or back to the title screen on a cancel.
void f_0602015c() {
  orv::Machine& m = machine();
  SelectLoop loop;
  loop.first_state = 0x060202C8;
  loop.before_state = before_car_state;
  loop.before_wait = car_select_pass_end;
  run_select_loop(loop);
  if (orv::sext16(m.read16(MenuWork::kExit)) <= 0) {
    m.write32(kModePointer, kTitleScreen);
    m.write8(kMusicOn, 0);
  } else if (m.read16(MenuMemory::kTitleChoice) == 0) {
    m.write16(MenuMemory::kCourse, 0);
    m.write16(kCourseNumber, 0);
    m.write8(kRaceKind, 0);
    m.write32(kModePointer, kPreRace);
  } else {
    m.write32(kModePointer, 0x06020D34);
  }
}

void f_060202c8() { open_then_choose(0x06020336); }

// Player 1 holding exactly its two buttons on title choice 0, off the extra car.
void f_06020308() {
  orv::Machine& m = machine();
  if (m.read16(MenuMemory::kTitleChoice) != 0 || m.read8(RaceChoices::kCar) == 2) return;
  if (m.read16(kPadHeld1) != kExtraCarCode) return;
  m.write8(kProgressFlags, m.read8(kProgressFlags) | 0x10);
  m.write8(RaceChoices::kSavedSetup, 2);
}

// Choosing: the countdown's end confirms; a pad of kind 16 sets the item from its axis, others
// move it by Right, Left, Up and Down; then cancel or confirm.
void f_06020336() {
  orv::Machine& m = machine();
  const bool timed_out = call_guest(kCountdownStep) == 0xFFFFFFFF;
  uint32_t pad = 0;
  if (!timed_out) {
    if (axis_pad()) {
      const int32_t offset = orv::sext8(m.read8(kCarAxisOffsets + m.read8(kAxis1) / 16));
      f_060206bc(orv::sext8(m.read8(kEntryItem)) + offset);
      pad = take_pressed();
    } else {
      pad = take_pressed();
      if (pad & kPadRight) return f_0602064c(1);
      if (pad & kPadLeft) return f_0602064c(-1);
      const int32_t v = item();
      const int32_t up = v >= -1 && v <= 4 ? kVerticalMoves[v + 1][0] : 0;
      const int32_t down = v >= -1 && v <= 4 ? kVerticalMoves[v + 1][1] : 0;
      if ((pad & kPadUp) && up != 0) return f_0602064c(up);
      if ((pad & kPadDown) && down != 0) return f_0602064c(down);
    }
    if (cancel_pressed(pad)) return;
  }
  if (timed_out || (pad & kPadConfirm)) {
    f_0602051c();
    queue_sound(kSoundChoice);
  }
}

// The item's blink key picks the colour destination and the two sources of its picture.
void f_0602051c() {
  struct Blink {
    uint32_t key, destination, shown, hidden;
  };
  static constexpr Blink kBlinks[] = {
      {0x06020584, 0x060B8600, 0x02411684, 0x0241221C}, {0x0602059A, 0x060B8800, 0x02412A88, 0x024122DC},
      {0x060205B0, 0x060B8A00, 0x02411684, 0x0241221C}, {0x060205C6, 0x060B8C00, 0x02411DB0, 0x0241227C},
      {0x060205DC, 0x060B8E00, 0x024131D4, 0x0241233C},
  };
  orv::Machine& m = machine();
  const uint32_t key = m.read32(kBlinkKeys + 4 * uint32_t(item()));
  const Blink* found = nullptr;
  for (const Blink& b : kBlinks)
    if (b.key == key) found = &b;
  if (!found) raise_unported(key);
  m.write32(kBlinkDestination, found->destination);
  m.write32(kBlinkCount, 24);
  m.write32(kBlinkShown, found->shown);
  m.write32(kBlinkHidden, found->hidden);
  m.write32(kBlinkOffset, select_cell_offset());
  m.write32(kBlinkNext, kFadeStep);
  m.write32(MenuWork::kState, kConfirmBlink);
}

// The extra-car flag byte and then the clamped item as a word over it, as the guest stores them.
void f_0602064c(int32_t step) {
  orv::Machine& m = machine();
  m.write8(MenuWork::kExtraCar, f_06024b7c());
  m.write16(MenuWork::kStep, uint32_t(item()));
  const int32_t v = clamp_item(item() + step);
  m.write16(MenuWork::kExtraCar, uint32_t(v));
  call_item_handler(v);
}

void f_060206bc(int32_t v) { call_item_handler(clamp_item(v)); }

void f_06020720() {
  select_car_item({-1, 2, 0, 10, 1, {0x25E28520, 0x25E28558, 0x25E28E68}, 0x060207C4});
}
void f_06020804() {
  select_car_item({0, 0, 1, 0, 1, {0x25E28520, 0x25E28558, 0x25E28E68}, 0x060208A8});
}
void f_060208e8() {
  select_car_item({1, 0, 0, 0, 1, {0x25E28E0C, 0x25E28558, 0x25E28E68}, 0x06020990});
}
void f_060209d0() {
  select_car_item({2, 1, 0, 0, 1, {0x25E28E0C, 0x25E28520, 0x25E28E68}, 0x06020A78});
}
void f_06020ab8() {
  select_car_item({3, 1, 1, 0, 1, {0x25E28E0C, 0x25E28520, 0x25E28558}, 0x06020B60});
}
void f_06020ba0() {
  select_car_item({4, 2, 1, 0, 10, {0x25E28E0C, 0x25E28520, 0x25E28558}, 0x06020C48});
}

void select_car_item(const CarItem& c) {
  orv::Machine& m = machine();
  m.write16(MenuMemory::kCarItem, uint32_t(c.item));
  m.write8(RaceChoices::kCar, c.car);
  m.write8(RaceChoices::kTransmission, c.transmission);
  m.write8(0x060E405C, c.view0_kind);
  m.write8(0x060E4C5C, c.view3_kind);
  for (uint32_t frame : c.cleared) f_06022784(0, frame, 0x000E000A);
  const uint32_t base = select_cell_offset();
  f_06022832(f_06022864(c.list, base), base);
}

void f_06020c88() {
  const bool extra = item() == -1;
  f_0601d964((extra ? 0x02411500 : 0x02412904) + select_cell_offset(), 0x25E28F10, extra ? 0x003000A0 : 0x00400048);
}

void f_06020cb6() { machine().write16(MenuMemory::kCarItem, machine().read16(kept_item_word())); }

void f_06020d04() { machine().write16(kept_item_word(), machine().read16(MenuMemory::kCarItem)); }

// Course select set-up: display, pictures, countdown, the opening fade, window 0, and the list
// scrolled to show the kept course. A slide that a restart cut short is dropped first, so this
// visit never takes its done flag.
uint32_t f_06020d34() {
  orv::Machine& m = machine();
  reset_course_slide();
  f_06005560();
  start_select_display();
  m.write32(kModePointer, 0x06020EA4);
  f_060181b8();
  set_priorities(0x0604);
  f_06021da0();
  start_select_countdown();
  m.write8(kEditStart, 0);
  f_0602253c(255, 0, uint16_t(-34));
  m.write16(kScreenKind, 2);
  m.write16(MenuWork::kExit, 1);
  m.write16(0x25F800C0, 48);
  m.write16(0x25F800C2, 40);
  m.write16(0x25F800C4, 640);
  m.write16(0x25F800C6, 192);
  m.write16(0x25F800D0, 3);
  const uint32_t course = m.read16(MenuMemory::kCourse);
  m.write16(MenuWork::kCursor, course);
  m.write8(kEntryCourse, course);
  const uint32_t scroll = course == 3 ? kListHidden : kListShown;
  m.write16(MenuWork::kPageScroll, scroll);
  m.write16(kScrollNbg0, scroll);
  f_0600553c();
  return 0;
}

// Course select loop: the select form returning to the saved state when a slide ends; then the
// race, or the car select on a cancel.
GuestWord f_06020ea4() {
  orv::Machine& m = machine();
  SelectLoop loop;
  loop.first_state = 0x06020F68;
  loop.after_state = take_slide_return;
  run_select_loop(loop);
  m.write16(kCourseNumber, m.read16(MenuMemory::kCourse));
  if (orv::sext16(m.read16(MenuWork::kExit)) > 0) {
    m.write8(kRaceKind, 0);
    m.write32(kModePointer, kPreRace);
  } else {
    m.write32(kModePointer, 0x06020010);
  }
  return {m.read32(kModePointer)};
}

uint32_t f_06020f68() {
  open_then_choose(0x06020FA8);
  return 0;
}

// Choosing: the countdown's end confirms; a pad of kind 16 sets the course from its axis, others
// step it by Right and Left; then cancel or confirm.
GuestWord f_06020fa8() {
  orv::Machine& m = machine();
  if (call_guest(kCountdownStep) == 0xFFFFFFFF) {
    f_060210b4();
    queue_sound(kSoundChoice);
    return {0};
  }
  uint32_t pad = 0;
  if (axis_pad()) {
    const int32_t offset = orv::sext8(m.read8(kCourseAxisOffsets + m.read8(kAxis1) / 32));
    f_0602117c(m.read8(kEntryCourse), offset);
    pad = take_pressed();
  } else {
    pad = take_pressed();
    if (pad & (kPadRight | kPadLeft)) {
      f_06021148(pad & kPadRight ? 1 : -1);
      return {0};
    }
  }
  if (cancel_pressed(pad)) return {0};
  if (pad & kPadConfirm) {
    m.write16(kCourseNumber, m.read16(MenuMemory::kCourse));
    f_060210b4();
    queue_sound(kSoundChoice);
  }
  return {0};
}

}  // namespace kelvarn::game
