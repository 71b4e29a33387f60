#pragma once
// Calls through guest function pointers, and the targets of the game's own jump tables.

#include <cstdint>
#include <initializer_list>

namespace kelvarn::game {

// Calls the routine registered at a guest address (used unchanged) and returns its r0.
// Nothing registered there: "call to unported code at 0x%08X (field %llu)".
uint32_t call_guest(uint32_t address, uint32_t r4 = 0, uint32_t r5 = 0, uint32_t r6 = 0, uint32_t r7 = 0);

// The target of a guest switch: base + the signed 16-bit displacement at table + index, read
// from the game's code image every time.
uint32_t jump_target(uint32_t table, uint32_t index, uint32_t base);

// jump_target when it is one of the cases the port knows; any other target stops the run with
// the unported-routine message naming the computed target.
uint32_t known_jump_target(uint32_t table, uint32_t index, uint32_t base, std::initializer_list<uint32_t> known);

}  // namespace kelvarn::game
