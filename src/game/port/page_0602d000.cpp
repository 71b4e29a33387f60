// page_0602d000.cpp: routines at 0x0602d000-0x0602dfff.
#include "game/port/page_0602d000.h"

#include "game/menu_work.h"
#include "game/port/page_06015000.h"
#include "game/port/page_0601d000.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

namespace {

// Runs each 8-byte block entry (source moved by base, destination, length); the address after.
template <typename Block>
uint32_t for_each_block(uint32_t list, uint32_t base, Block block) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read32(list);
  uint32_t entry = list + 4;
  for (uint32_t i = 0; i < count; ++i, entry += 8)
    block(orv::add32(m.read32(entry), base), m.read16(entry + 4), m.read16(entry + 6));
  return entry;
}

}  // namespace

uint32_t f_0602d2b8(uint32_t list, uint32_t base) {
  return for_each_block(list, base, [](uint32_t source, uint32_t destination, uint32_t length) {
    f_06015870(source, 0x25E00000 + 16 * destination, length);
  });
}

uint32_t f_0602d330(uint32_t list, uint32_t base) {
  return for_each_block(list, base, [](uint32_t source, uint32_t destination, uint32_t length) {
    f_0601d694(source, 0x060B8000 + destination, length);
  });
}

uint32_t f_0602d370(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read32(list);
  uint32_t entry = list + 4;
  for (uint32_t i = 0; i < count; ++i, entry += 4) m.write16(0x25F80000 + m.read16(entry), m.read16(entry + 2));
  return entry;
}

// Both records: last held 0xFFFF, so the first read counts as a new press; the countdowns stay.
uint32_t f_0602d504() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t r : {PadRepeat::kPlayer1, PadRepeat::kPlayer2}) {
    m.write16(r + PadRepeat::kLast, 0xFFFF);
    m.write16(r + PadRepeat::kFirstDelay, 32);
    m.write16(r + PadRepeat::kRepeatDelay, 9);
  }
  return 0;
}

// A direction still held (either axis unchanged and not empty) acts only when the countdown runs
// out; a new or released direction acts at once and restarts the first delay. Other buttons act
// on the pass they are pressed. The held word is taken sign-extended, so a held Right also sets
// the upper half of the result.
int32_t f_0602d524(uint32_t player) {
  orv::Machine& m = orv::Machine::instance();
  const bool second = int32_t(player) >= 1;
  const uint32_t held = uint32_t(orv::sext16(m.read16(second ? kPadHeld2 : kPadHeld1)));
  const uint32_t pressed = m.read16(second ? kPadPressed2 : kPadPressed1);
  const uint32_t r = second ? PadRepeat::kPlayer2 : PadRepeat::kPlayer1;
  const uint32_t last = m.read16(r + PadRepeat::kLast);
  const bool same_right_or_down = (held & 0xA000) != 0 && (held & 0xA000) == (last & 0xA000);
  const bool same_left_or_up = (held & 0x5000) != 0 && (held & 0x5000) == (last & 0x5000);
  m.write16(r + PadRepeat::kLast, held);
  const uint32_t with_directions = (held & 0xFFFFF000) | (pressed & 0x0FFF);
  if (same_right_or_down || same_left_or_up) {
    const uint32_t left = (m.read16(r + PadRepeat::kCountdown) - 1) & 0xFFFF;
    m.write16(r + PadRepeat::kCountdown, left);
    if (left != 0) return int32_t(pressed & 0x0FFF);
    m.write16(r + PadRepeat::kCountdown, m.read16(r + PadRepeat::kRepeatDelay));
    return int32_t(with_directions);
  }
  m.write16(r + PadRepeat::kCountdown, m.read16(r + PadRepeat::kFirstDelay));
  return int32_t(with_directions);
}

}  // namespace kelvarn::game
