// page_06024000.cpp: routines at 0x06024000-0x06024fff.
#include "game/port/page_06024000.h"

#include "game/held_codes.h"
#include "game/menu_work.h"
#include "game/port/page_06022000.h"
#include "game/port/page_0602d000.h"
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

void f_06024994() {
  f_0602253c(0, 255, 17);
  orv::Machine::instance().write32(MenuWork::kState, 0x0602767E);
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

}  // namespace kelvarn::game
