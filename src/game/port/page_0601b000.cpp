// page_0601b000.cpp: routines at 0x0601b000-0x0601bfff.
#include "game/port/page_0601b000.h"

#include "game/call_guest.h"
#include "game/port_stop.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The first entry of the pool whose handler word is 0.
uint32_t first_free_task(uint32_t routine) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t e = kTaskPool; e < kTaskPoolEnd; e += TaskEntry::kSize)
    if (m.read32(e + TaskEntry::kHandler) == 0) return e;
  // deviation: the guest search has no end mark and would run off work RAM.
  raise_port_fatal(routine, "no free task entry (the task pool is full)");
}

}  // namespace

// Runs each of count object slots whose handler word is not 0, with r5 = the slot.
void f_0601bb02(uint32_t first, uint32_t count) {
  require_loop_count(0x0601bb02, count, "slot count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t slot = first;
  do {
    const uint32_t handler = m.read32(slot + ObjectSlot::kHandler);
    if (handler != 0) call_guest(handler, 0, slot);
    slot += ObjectSlot::kSize;
  } while (--count != 0);
}

// Links count slots into one list with the handler, state 0 and indexes 0, 1, 2, ...
void f_0601bb5c(uint32_t handler, uint32_t first, uint32_t count) {
  require_loop_count(0x0601bb5c, count, "slot count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t slot = first;
  uint32_t prev = 0;
  uint32_t index = 0;
  do {
    m.write32(slot + ObjectSlot::kHandler, handler);
    m.write32(slot + ObjectSlot::kPrev, prev);
    m.write16(slot + ObjectSlot::kState, 0);
    m.write16(slot + ObjectSlot::kIndex, index++);
    m.write32(slot + ObjectSlot::kNext, slot + ObjectSlot::kSize);
    prev = slot;
    slot += ObjectSlot::kSize;
  } while (--count != 0);
  m.write32(prev + ObjectSlot::kNext, 0);
}

// Empties the task list; the entries keep their handler words.
void f_0601bbdc() {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kTaskHead, 0);
  m.write32(kTaskTail, 0);
}

// Runs every task on the list with r5 = its entry; the next link is read after the handler ran.
void f_0601bbe8() {
  orv::Machine& m = orv::Machine::instance();
  uint32_t steps = 0;
  for (uint32_t p = m.read32(kTaskHead); p != 0; p = m.read32(p + TaskEntry::kNext)) {
    // deviation: a list that visits more entries than the pool holds has a cycle, and the guest
    // loop would never end.
    if (++steps > (kTaskPoolEnd - kTaskPool) / TaskEntry::kSize)
      raise_port_fatal(0x0601bbe8, "the task list is cyclic (the SH-2 loop would never end)");
    call_guest(m.read32(p + TaskEntry::kHandler), 0, p);
  }
}

// The first free task entry.
uint32_t f_0601bc04() { return first_free_task(0x0601bc04); }

// Takes the first free entry for the handler and appends it at the list's tail.
uint32_t f_0601bc20(uint32_t handler) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t entry = first_free_task(0x0601bc20);
  m.write32(entry + TaskEntry::kHandler, handler);
  const uint32_t tail = m.read32(kTaskTail);
  m.write32(tail != 0 ? tail + TaskEntry::kNext : kTaskHead, entry);
  m.write32(kTaskTail, entry);
  m.write32(entry + TaskEntry::kPrev, tail);
  m.write32(entry + TaskEntry::kNext, 0);
  return entry;
}

}  // namespace kelvarn::game
