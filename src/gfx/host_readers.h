#pragma once
// Host drawing's reads of guest data, limited to high work RAM (0x06000000-0x060FFFFF) and low
// work RAM (0x00200000-0x002FFFFF) in any cache alias. A read outside them gives 0 and sets the
// state's read error; the Machine's bus, devices and unmapped-access log are never touched.
#include <cstdint>

namespace kelvarn::gfx {

uint32_t read_work8(uint32_t address);
uint32_t read_work16(uint32_t address);
uint32_t read_work32(uint32_t address);

// Set by a read outside work RAM; cleared only by whoever checks a whole reading.
bool& guest_read_error();

}  // namespace kelvarn::gfx
