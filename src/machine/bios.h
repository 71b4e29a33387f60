#pragma once
// The BIOS services of the console as the game calls them: a table of 128 routine addresses in
// work RAM at 0x06000200. Each slot holds a pseudo address (the slot's address - 0x05FFF200) that
// is a key of the handler registry, not real memory; seven services the game uses are native,
// every other slot stops the run naming the slot.
#include <cstdint>

namespace kelvarn::orv {

class Machine;

inline constexpr uint32_t kBiosTable = 0x06000200;
inline constexpr uint32_t kBiosSlots = 128;
inline constexpr uint32_t kBiosPseudoBase = 0x1000;  // pseudo address of slot 0

// Slots of the native services.
inline constexpr uint32_t kBiosSetJovVectorSlot = 0x06000300;
inline constexpr uint32_t kBiosGetJovVectorSlot = 0x06000304;
inline constexpr uint32_t kBiosSetCpuVectorSlot = 0x06000310;
inline constexpr uint32_t kBiosGetCpuVectorSlot = 0x06000314;
inline constexpr uint32_t kBiosChangeClockSlot = 0x06000320;
inline constexpr uint32_t kBiosSetJovMaskSlot = 0x06000340;
inline constexpr uint32_t kBiosChangeJovMaskSlot = 0x06000344;

constexpr uint32_t bios_pseudo_address(uint32_t slot) { return slot - (kBiosTable - kBiosPseudoBase); }

// "BIOS routine at table slot 0x%08X is not ported (r4=0x%X)" through raise_fatal.
[[noreturn]] void raise_bios_unported(uint32_t slot, uint32_t r4);

// Registers the 128 stubs "bios-unported" under the pseudo addresses.
void register_bios_stubs(Machine& m);

// The boot's BIOS set-up: the stubs, every slot of the table, the seven native services, and
// every interrupt masked (jov_mask and the Jov mask register) until the game unmasks one.
void install_bios(Machine& m);

}  // namespace kelvarn::orv
