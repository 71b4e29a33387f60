// page_0602e000.cpp: routines at 0x0602e000-0x0602efff.
#include "game/port/page_0602e000.h"

#include "game/call_guest.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kSlideState = 0x060A8C10;    // byte
constexpr uint32_t kSlideCounter = 0x060A8C30;  // u16: fields
constexpr uint32_t kStepTable = 0x0602E668;     // one routine address per state
constexpr uint32_t kLineScroll = 0x25E7FE00, kFirstPair = 0x25E7FE08;
constexpr uint32_t kScreenScrollControl = 0x25F8009A, kLineScrollTable = 0x25F800A0;
constexpr uint32_t kMessageBlink = 0x060AAAC6;  // byte

orv::Machine& machine() { return orv::Machine::instance(); }

void set_state(uint32_t state) { machine().write8(kSlideState, state); }
void next_state() { set_state(machine().read8(kSlideState) + 1); }

// A slide of its pairs; once at the limit the state moves on and the counter restarts.
bool slide(uint32_t entry, uint32_t limit, uint32_t pairs, uint32_t counter) {
  if (f_0602e70c(entry, limit, pairs) != 0) return false;
  machine().write16(counter, 0);
  return true;
}

}  // namespace

void f_0602e5f0() {
  orv::Machine& m = machine();
  m.write16(kSlideCounter, 0);
  m.write8(kSlideState, 0);
  m.write16(kScreenScrollControl, 50);
  m.write32(kLineScrollTable, 0x12F3FF00);
  for (uint32_t i = 0; i < 32; ++i) m.write32(kLineScroll + 4 * i, 0);
}

void f_0602e638() {
  orv::Machine& m = machine();
  call_guest(m.read32(kStepTable + 4 * m.read8(kSlideState)), kFirstPair, kSlideCounter);
}

// State 1 set first, then the ten-pair slide to limit 2 that leads on to state 2.
void f_0602e688(uint32_t table, uint32_t counter) {
  set_state(1);
  f_0602e68e(table, counter);
}

void f_0602e68e(uint32_t table, uint32_t counter) {
  if (slide(table, 2, 10, counter)) next_state();
}

// The message blinks while the 120-field wait runs.
void f_0602e6a8(uint32_t table, uint32_t counter) {
  machine().write8(kMessageBlink, machine().read8(kMessageBlink) + 1);
  f_0602e6b0(table, counter);
}

void f_0602e6b0(uint32_t, uint32_t counter) {
  orv::Machine& m = machine();
  const uint32_t fields = m.read16(counter);
  if (fields == 119) {
    next_state();
    m.write16(counter, 0);
  } else {
    m.write16(counter, fields + 1);
  }
}

void f_0602e6c8(uint32_t table, uint32_t counter) {
  if (!slide(table + 28, 4, 8, counter)) return;
  set_state(4);
  machine().write16(0x060AA868, 256);
}

void f_0602e6e8(uint32_t table, uint32_t counter) {
  if (slide(table + 28, 6, 8, counter)) next_state();
}

void f_0602e6f6(uint32_t table, uint32_t counter) {
  if (slide(table, 4, 10, counter)) next_state();
}

void f_0602e702() { machine().write16(kScreenScrollControl, 0); }

// Every call moves the first pair 24 closer to the limit; pairs alternate between v and -v, and
// with ten pairs the first pair takes two more lines and one line is left out after them.
uint32_t f_0602e70c(uint32_t entry, uint32_t limit, uint32_t pairs) {
  orv::Machine& m = machine();
  require_loop_count(0x0602e70c, pairs, "line-scroll pair count");
  const int32_t l = int32_t(256 * limit);
  int32_t v = orv::sext16(m.read16(entry)) + 24;
  uint32_t result = uint32_t(l);
  if (v >= l) {
    v = l;
    result = 0;
  }
  for (uint32_t i = 0; i < pairs; ++i) {
    m.write16(entry, uint32_t(v));
    m.write16(entry + 4, uint32_t(v));
    entry += 8;
    if (i == 0 && pairs == 10) {
      m.write16(entry, uint32_t(v));
      m.write16(entry + 4, uint32_t(v));
      entry += 12;
    }
    v = -v;
  }
  return result;
}

}  // namespace kelvarn::game
