// page_0601f000.cpp: routines at 0x0601f000-0x0601ffff.
#include "game/port/page_0601f000.h"

#include "game/call_guest.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06016000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
#include "game/port/page_06024000.h"
#include "game/port_stop.h"
#include "game/screen_loops.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }

// MenuWork words of the countdown and the mode select's blink.
constexpr uint32_t kPeriod = MenuWork::kBase + 0xBA;       // u16: the countdown's step length
constexpr uint32_t kOnesDigit = MenuWork::kBase + 0xC0;    // u16; the blink phase during the blink
constexpr uint32_t kBlinkDestination = MenuWork::kBase + 0x60;
constexpr uint32_t kBlinkWords = MenuWork::kBase + 0x64;
constexpr uint32_t kBlinkSourceA = MenuWork::kBase + 0x68, kBlinkSourceB = MenuWork::kBase + 0x6C;
constexpr uint32_t kBlinkBase = MenuWork::kBase + 0x70;
constexpr uint32_t kAfterBlink = MenuWork::kBase + 0x74;   // u32: the state when the blink is done
constexpr uint32_t kBlinkKind = MenuWork::kBase + 0x78;    // u16: 2 the second pair of steps
constexpr uint32_t kPad16 = MenuWork::kBase + 0x10;        // u16 half of kPad the screen start clears
constexpr uint32_t kLastEntry = MenuWork::kBase + 0xEE;    // byte: entry chosen last time
constexpr uint32_t kKeepDigits = MenuWork::kBase + 0x102;  // byte: 1 the digits stay lit

constexpr uint32_t kChosenEntry = 0x06040010;  // u16, kept across games
constexpr uint32_t kPad1Axis = 0x060AA99C;     // byte: player 1's first axis, 127 the centre
constexpr uint32_t kDigitBlocks = 0x0601F81C;  // u32 per digit: its tile block before relocation
constexpr uint32_t kScreenBase = 0xFDE40200;   // relocation of the screen data read from disc
constexpr uint32_t kTensCells = 0x25E3A0CA, kOnesCells = 0x25E3A0D0;
constexpr uint32_t kDigitSize = 0x00030003;    // 3 x 3 cells

constexpr uint32_t kDisplayOff = 0x06005560, kPadSetUp = 0x06005310, kDisplayInit = 0x0600460C,
                   kFrontEndKex2 = 0x06015E40, kSongStart = 0x060173AC, kClearCommands = 0x060181B8,
                   kDisplayOn = 0x0600553C;
constexpr uint32_t kScreenPictures = 0x0602169C, kFramePicture = 0x060215DC;
constexpr uint32_t kFadeStep = 0x060225DC;
constexpr uint32_t kModeSelectLoop = 0x0601FAC4, kFadeInState = 0x0601FB44, kChoiceState = 0x0601FB6E,
                   kBlinkStart = 0x0601FEA4, kBlinkState = 0x0601FF0C;
constexpr uint32_t kMainMenu = 0x06022894, kCarSelect = 0x06020010;
constexpr uint32_t kMenuReturn = 0x060AA80D;  // byte: 1 the main menu is entered from a screen
constexpr uint8_t kConfirmEffect = 42;

// The blink tables: the chosen entry's blink record, and the step of each phase (+8 for kind 2).
constexpr uint32_t kBlinkRecords = 0x0601FD58, kBlinkEntry0 = 0x0601FD20, kBlinkEntry1 = 0x0601FD3C;
constexpr uint32_t kBlinkSteps = 0x0601FF74;
constexpr uint32_t kCopyA = 0x0601FF88, kCopyB = 0x0601FF9C, kBlockA = 0x0601FFB0, kClearB = 0x0601FFC4;

// The race choices the screen start resets, and their values.
struct ChoiceByte {
  uint32_t address;
  uint8_t value;
};
constexpr ChoiceByte kChoiceDefaults[] = {
    {0x060AA80A, 0}, {0x060AA809, 0}, {0x060AA81B, 2}, {0x060AA820, 2}, {0x060AA811, 0}, {0x060AA82E, 0},
};

uint16_t word(uint32_t address) { return machine().read16(address); }

// Entry 0 or 1: cursor, game mode, the kept choice and the cursor frame around the entry.
void choose_entry(uint16_t entry, uint16_t game_mode, uint32_t frame, uint32_t placement) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kCursor, entry);
  m.write16(kGameMode, game_mode);
  m.write16(kChosenEntry, entry);
  f_06022784(0, frame, 0x00130012);
  f_06022832(f_06022864(placement, kScreenBase), kScreenBase);
}

void confirm() {
  f_0601fc4e();
  f_06016fbc(kConfirmEffect);
}

}  // namespace

void f_0601f6e0(uint16_t steps, uint16_t period) {
  orv::Machine& m = machine();
  m.write16(MenuWork::kCountdownSteps, steps);
  m.write16(MenuWork::kTimer, period);
  m.write16(kPeriod, period);
  call_guest(kFramePicture);
  f_0601f770();
}

uint32_t f_0601f714() {
  orv::Machine& m = machine();
  if (!is_whole_step()) return 0;
  const uint16_t timer = word(MenuWork::kTimer);
  m.write16(MenuWork::kTimer, uint16_t(timer - 1));
  if (timer != 1) return 0;
  m.write16(MenuWork::kTimer, word(kPeriod));
  const uint16_t steps = word(MenuWork::kCountdownSteps);
  if (steps == 0) return 0xFFFFFFFF;
  m.write16(MenuWork::kCountdownSteps, uint16_t(steps - 1));
  f_0601f770();
  return 0;
}

void f_0601f770() {
  const uint16_t n = word(MenuWork::kCountdownSteps);
  f_0601f7ec(n / 10, kTensCells, kScreenBase);
  f_0601f7ec(n % 10, kOnesCells, kScreenBase);
  machine().write16(kOnesDigit, n % 10);
}

// The cell base of digit d is 0x2000 + 20d: a digit of -1 gives 0x1FEC.
void f_0601f7ec(uint32_t digit, uint32_t address, uint32_t base) {
  const uint32_t block = machine().read32(kDigitBlocks + 4 * digit) + base;
  f_0601d938(block, address, 0x2000 + 20 * digit);
}

void f_0601f844() {
  orv::Machine& m = machine();
  for (uint32_t a : {0x060A88C0u, 0x060A887Au, 0x0604001Au, 0x06040020u, 0x06040026u, 0x06040028u}) m.write16(a, 0);
  for (uint32_t a : {0x06040012u, 0x06040014u, 0x06040016u}) m.write16(a, 1);
  for (uint32_t a : {0x060A88EEu, 0x060A88EFu, 0x060A88F0u}) m.write8(a, 127);
  m.write8(0x0604002A, 0);
  for (uint32_t a = 0x0604002D; a <= 0x0604003A; ++a) m.write8(a, 0);
  m.write8(0x0604003B, 3);
  m.write8(0x0604003C, 0);
  m.write8(0x0604003D, 0);
}

void f_0601f978() {
  orv::Machine& m = machine();
  for (uint32_t routine : {kDisplayOff, kPadSetUp, kDisplayInit, kFrontEndKex2}) call_guest(routine);
  call_guest(kSongStart, 0, 40);
  m.write32(kModePointer, kModeSelectLoop);
  call_guest(kClearCommands);
  m.write16(0x25F800F8, 0x0306);
  m.write16(0x25F800FA, 0x0606);
  m.write16(0x25F800FC, 4);
  call_guest(kScreenPictures);
  f_0601f6e0(11, 60);
  m.write16(MenuWork::kBlinks, 12);
  m.write16(MenuWork::kCursor, 0);
  m.write16(kPad16, 0);
  m.write16(kBlinkKind, 0);
  m.write16(MenuWork::kExit, 0);
  m.write16(kGameMode, 0);
  m.write16(kCourseNumber, 0);
  for (const ChoiceByte& c : kChoiceDefaults) m.write8(c.address, c.value);
  m.write8(kLastEntry, uint8_t(word(kChosenEntry)));
  f_0602253c(255, 0, 0xFFDE);
  call_guest(kDisplayOn);
}

void f_0601fac4() {
  orv::Machine& m = machine();
  run_select_loop({.first_state = kFadeInState});
  if (int16_t(word(MenuWork::kExit)) == -1) {
    m.write32(kModePointer, kMainMenu);
    m.write8(kMenuReturn, 1);
    return;
  }
  const uint16_t chosen = word(kChosenEntry);
  m.write16(kGameMode, chosen == 1 ? 2 : chosen);
  m.write32(kModePointer, kCarSelect);
}

// The fade-in stepped here; once it has arrived the fade-out is started but not stepped, so that
// the screen's loop goes on until a state steps it.
void f_0601fb44() {
  orv::Machine& m = machine();
  f_060225dc();
  if (m.read8(kSceneFlags) & kSceneFade) return;
  f_0602253c(0, 255, 34);
  m.write32(MenuWork::kState, kChoiceState);
}

void f_0601fb6e() {
  orv::Machine& m = machine();
  if (f_0601f714() == 0xFFFFFFFF) return confirm();
  const uint32_t pressed = uint32_t(orv::sext16(m.read16(kPadPressed1)));
  if (m.read8(kSceneFlags) & kScenePad1Axes) {
    const int32_t v = int32_t(m.read8(kPad1Axis)) - 127;
    if (v > 30) f_0601fdd0();
    else if (v < -30) f_0601fd60();
    else if (v == 0) m.read8(kLastEntry) != 0 ? f_0601fdd0() : f_0601fd60();
    m.write32(MenuWork::kPad, pressed);
  } else {
    m.write32(MenuWork::kPad, pressed);
    if (pressed & kPadRight) return f_0601fdd0();
    if (pressed & kPadLeft) return f_0601fd60();
  }
  f_06024a48();
  const uint32_t pad = m.read32(MenuWork::kPad);
  if (pad & kPadCancel) {
    m.write16(MenuWork::kExit, 0xFFFF);
    f_06016f3c(0, 0, 48);
    m.write32(MenuWork::kState, kFadeStep);
  } else if (pad & kPadConfirm) {
    confirm();
  }
}

void f_0601fc4e() {
  orv::Machine& m = machine();
  const uint32_t record = m.read32(kBlinkRecords + 4u * word(kChosenEntry));
  uint32_t source = 0;
  if (record == kBlinkEntry0) {
    m.write32(kBlinkDestination, 0x060B8800);
    m.write32(kBlinkWords, 48);
    source = 0x0240DF54;
  } else if (record == kBlinkEntry1) {
    m.write32(kBlinkDestination, 0x060B8A00);
    m.write32(kBlinkWords, 45);
    source = 0x02410E38;
  } else {
    raise_unported(record);
  }
  m.write32(kBlinkSourceA, source);
  m.write32(kBlinkSourceB, source + 192);
  m.write32(kBlinkBase, kScreenBase);
  m.write32(kAfterBlink, kFadeStep);
  m.write32(MenuWork::kState, kBlinkStart);
}

void f_0601fd60() {
  machine().write16(kCourseNumber, 0);
  choose_entry(0, 0, 0x25E28658, 0x0601FDA8);
}

void f_0601fdd0() { choose_entry(1, 2, 0x25E2860C, 0x0601FE7C); }

void f_0601fea4() {
  orv::Machine& m = machine();
  if (m.read8(kKeepDigits) != 1) {
    f_0601d986(0, kTensCells, kDigitSize);
    f_0601d986(0, kOnesCells, kDigitSize);
  }
  m.write16(MenuWork::kTimer, 2);
  m.write16(kOnesDigit, 1);
  m.write32(MenuWork::kState, kBlinkState);
}

void f_0601ff0c() {
  orv::Machine& m = machine();
  if (!is_whole_step()) return;
  const uint16_t timer = uint16_t(word(MenuWork::kTimer) - 1);
  m.write16(MenuWork::kTimer, timer);
  if (timer != 0) return;
  m.write16(MenuWork::kTimer, 2);
  const uint32_t step = m.read32(kBlinkSteps + 4u * word(kOnesDigit) + (word(kBlinkKind) == 2 ? 8 : 0));
  const uint32_t base = m.read32(kBlinkBase), destination = m.read32(kBlinkDestination);
  const uint32_t a = m.read32(kBlinkSourceA), b = m.read32(kBlinkSourceB), words = m.read32(kBlinkWords);
  switch (step) {
    case kCopyA: f_0601d694(a + base, destination, words); m.write16(kOnesDigit, 1); break;
    case kCopyB: f_0601d694(b + base, destination, words); m.write16(kOnesDigit, 0); break;
    case kBlockA: f_0601d938(a + base, destination, words); m.write16(kOnesDigit, 1); break;
    case kClearB: f_0601d986(0, destination, b); m.write16(kOnesDigit, 0); break;
    default: raise_unported(step);
  }
  const uint16_t blinks = uint16_t(word(MenuWork::kBlinks) - 1);
  m.write16(MenuWork::kBlinks, blinks);
  if (blinks == 0) m.write32(MenuWork::kState, m.read32(kAfterBlink));
}

}  // namespace kelvarn::game
