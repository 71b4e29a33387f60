/*
 * Fills the guest's BIOS table with pseudo addresses and registers a host function under each, so
 * that a call through a slot reaches either a native service or a stub that stops the run. The
 * services share the one Machine instance: the vector calls use its vector table, and the mask
 * calls go through store_mask, which keeps the mask field and the mask register equal.
 */
#include "machine/bios.h"

#include <cstdio>
#include <utility>

#include "machine/machine.h"

namespace kelvarn::orv {
namespace {

constexpr uint32_t kJovMaskRegister = 0x25FE00A0;

// A handler is passed four argument values but not its slot, so each slot gets its own
// instantiation carrying the address to report.
template <uint32_t Slot>
uint32_t bios_stub(uint32_t r4, uint32_t, uint32_t, uint32_t) {
  raise_bios_unported(Slot, r4);
}

template <size_t... I>
constexpr std::array<GuestFunction, kBiosSlots> make_stubs(std::index_sequence<I...>) {
  return {&bios_stub<kBiosTable + 4 * I>...};
}

constexpr std::array<GuestFunction, kBiosSlots> kStubs = make_stubs(std::make_index_sequence<kBiosSlots>{});

// Jov and CPU vectors share the Machine's one table of 128 entries.
uint32_t set_vector(uint32_t number, uint32_t handler, uint32_t, uint32_t) {
  // Numbers from 128 up are ignored here and read back as 0 in get_vector.
  if (number < 128) Machine::instance().vectors[number] = handler;
  return 0;
}

uint32_t get_vector(uint32_t number, uint32_t, uint32_t, uint32_t) {
  return number < 128 ? Machine::instance().vectors[number] : 0;
}

uint32_t change_clock(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }

void store_mask(Machine& m, uint32_t mask) {
  m.jov_mask = mask;
  m.write32(kJovMaskRegister, mask);
}

uint32_t set_jov_mask(uint32_t mask, uint32_t, uint32_t, uint32_t) {
  store_mask(Machine::instance(), mask);
  return 0;
}

uint32_t change_jov_mask(uint32_t and_mask, uint32_t or_mask, uint32_t, uint32_t) {
  Machine& m = Machine::instance();
  // The AND comes first, so a bit cleared by and_mask but present in or_mask ends up set.
  store_mask(m, (m.jov_mask & and_mask) | or_mask);
  return 0;
}

struct NativeService {
  uint32_t slot;
  GuestFunction fn;
  const char* name;
};

constexpr NativeService kNativeServices[] = {
    {kBiosSetJovVectorSlot, set_vector, "bios-set-jov-vector"},
    {kBiosGetJovVectorSlot, get_vector, "bios-get-jov-vector"},
    {kBiosSetCpuVectorSlot, set_vector, "bios-set-cpu-vector"},
    {kBiosGetCpuVectorSlot, get_vector, "bios-get-cpu-vector"},
    {kBiosChangeClockSlot, change_clock, "bios-change-clock"},
    {kBiosSetJovMaskSlot, set_jov_mask, "bios-set-jov-mask"},
    {kBiosChangeJovMaskSlot, change_jov_mask, "bios-change-jov-mask"},
};

}  // namespace

void raise_bios_unported(uint32_t slot, uint32_t r4) {
  char text[80];
  std::snprintf(text, sizeof text, "BIOS routine at table slot 0x%08X is not ported (r4=0x%X)", slot, r4);
  raise_fatal(text);
}

void register_bios_stubs(Machine& m) {
  for (uint32_t i = 0; i < kBiosSlots; ++i) m.add_handler(kBiosPseudoBase + 4 * i, kStubs[i], "bios-unported");
}

void install_bios(Machine& m) {
  register_bios_stubs(m);
  for (uint32_t i = 0; i < kBiosSlots; ++i) m.write32(kBiosTable + 4 * i, kBiosPseudoBase + 4 * i);
  // These keys already hold stubs, so this must stay after register_bios_stubs; slot 0x06000300,
  // for example, has key 0x1100.
  for (const NativeService& s : kNativeServices) m.add_handler(bios_pseudo_address(s.slot), s.fn, s.name);
  store_mask(m, 0xFFFFFFFF);
}

}  // namespace kelvarn::orv
