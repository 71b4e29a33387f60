// page_0602d000.cpp: routines at 0x0602d000-0x0602dfff.
#include "game/port/page_0602d000.h"

#include "game/menu_work.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {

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
