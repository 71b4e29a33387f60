#pragma once
// The console's register blocks as devices of the Machine's memory map.
#include "machine/jov_device.h"
#include "machine/kex1_device.h"

namespace kelvarn::orv {

class Machine;

// Guest bases of the plain register blocks.
inline constexpr uint32_t kKex2RegsBase = 0x05F80000;
inline constexpr uint32_t kKex2RegsSize = 288;
inline constexpr uint32_t kOnChipBase = 0xFFFFFE00;

// Creates the ten devices and maps them in attach order. A second call replaces the devices and
// their regions.
void attach_devices(Machine& machine);

// The attached device of that class at its base, or null.
JovDevice* jov_device(Machine& machine);
Kex1Device* kex1_device(Machine& machine);

}  // namespace kelvarn::orv
