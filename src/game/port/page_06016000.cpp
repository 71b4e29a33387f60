// page_06016000.cpp: routines at 0x06016000-0x06016fff.
#include "game/port/page_06016000.h"

#include <initializer_list>
#include <utility>

#include "game/port/page_06015000.h"
#include "game/sound_requests.h"
#include "machine/machine.h"

namespace kelvarn::game {

void f_06016044() {
  f_06015fec();
  blend_backdrop_scroll(0x060B909C, BackdropState::kPlayer2);
}

namespace {

// Patches bytes of template n and queues it.
uint32_t queue_patched_template(uint32_t n, std::initializer_list<std::pair<uint32_t, uint32_t>> bytes) {
  orv::Machine& m = orv::Machine::instance();
  for (const auto& [offset, value] : bytes) m.write8(kCommandTemplates + kTemplateSize * n + offset, value);
  return f_06016f10(n);
}

// Appends a byte to a queue of at most 15; returns the new count (15 when it was full).
uint32_t queue_byte(uint32_t count_address, uint32_t value) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read8(count_address);
  if (count >= SoundQueues::kMaxEntries) return SoundQueues::kMaxEntries;
  m.write8(count_address + 1 + count, value);
  m.write8(count_address, count + 1);
  return count + 1;
}

}  // namespace

void f_06016d70(uint32_t n, uint32_t table) {
  if (n == 0) return;
  write_template_slot(kCommandSlots, table + kTemplateSize * n);
  raise_sound_busy();
  sound_driver_wait(0);
}

// Marks every area of the map loaded. A failed map change leaves the map without its 0xFF end, so
// the walk also stops at the map's 32nd entry.
void f_06016d90() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t entry = kAreaMap; entry < kAreaMapEnd && m.read8(entry) != 0xFF; entry += 8) m.write8(entry + 4, 0x80);
}

uint32_t f_06016f04(uint32_t table, uint32_t n) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t player = m.read8(table + 4 * n);
  return uint32_t(int32_t(int8_t(m.read8(kPlayerStates + 2 * player))));
}

uint32_t f_06016f10(uint32_t n) { return queue_byte(SoundQueues::kTemplateCount, n); }

uint32_t f_06016f24(uint32_t p) { return queue_patched_template(5, {{2, p}}); }

uint32_t f_06016f30(uint32_t p) { return queue_patched_template(8, {{2, p}}); }

uint32_t f_06016f3c(uint32_t a, uint32_t b, uint32_t c) { return queue_patched_template(6, {{2, a}, {3, b}, {4, c}}); }

uint32_t f_06016f50(uint32_t a, uint32_t b) { return queue_patched_template(7, {{3, a}, {5, b}}); }

uint32_t f_06016f60(uint32_t a, uint32_t b) { return queue_patched_template(11, {{3, a}, {5, b}}); }

void f_06016f70() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = m.read8(SoundQueues::kTemplateCount);
  for (uint32_t i = 0; i < count && i < kSoundSlots; ++i) {
    const uint32_t n = m.read8(SoundQueues::kTemplateCount + 1 + i);
    write_template_slot(kCommandSlots + kSlotSize * i, kCommandTemplates + kTemplateSize * n);
  }
}

uint32_t f_06016fa4(uint32_t p) {
  queue_patched_template(12, {{2, p}, {3, p}});
  return f_06016f10(15);
}

uint32_t f_06016fbc(uint32_t n) { return queue_byte(SoundQueues::kEffectCount, n); }

// Effects after the templates, then the requests when every effect found a slot; effects that
// did not fit are dropped, requests that did not all fit stay queued whole.
void f_06016fd0() {
  orv::Machine& m = orv::Machine::instance();
  uint32_t slot = kCommandSlots + kSlotSize * m.read8(SoundQueues::kTemplateCount);
  const uint32_t effects = m.read8(SoundQueues::kEffectCount);
  uint32_t placed = 0;
  for (; placed < effects && slot < kCommandSlotsEnd; ++placed, slot += kSlotSize)
    write_effect_slot(slot, m.read8(SoundQueues::kEffectCount + 1 + placed));
  if (placed == effects) {
    const uint32_t requests = m.read16(SoundQueues::kRequestCount);
    uint32_t sent = 0;
    for (; sent < requests && slot < kCommandSlotsEnd; ++sent, slot += kSlotSize) {
      m.write8(slot, 18);
      m.write16(slot + 2, m.read16(SoundQueues::kRequestCount + 2 + 2 * sent));
    }
    if (sent == requests) m.write16(SoundQueues::kRequestCount, 0);
  }
  m.write8(SoundQueues::kTemplateCount, 0);
  m.write8(SoundQueues::kEffectCount, 0);
}

}  // namespace kelvarn::game
