/*
 * Fills the machine's memory map with register blocks and finds two of them again by guest
 * address. Attaching clears the regions, the on-chip pointer and the owning list before it maps
 * the new blocks. The lookups use the region map and then a checked cast, so before attachment
 * they give null.
 */
#include "machine/devices.h"

#include <algorithm>
#include <memory>

#include "machine/machine.h"
#include "machine/wenk_device.h"

namespace kelvarn::orv {

void attach_devices(Machine& m) {
  // The device regions hold plain pointers to the devices: drop them before the devices go.
  std::erase_if(m.regions, [](const MemoryRegion& r) { return r.device != nullptr; });
  m.on_chip = nullptr;
  m.devices.clear();

  m.map_device(WenkDevice::kBase, std::make_unique<WenkDevice>(m));
  m.map_device(0x01000000, std::make_unique<Device>("MINIT", 4));
  m.map_device(0x01800000, std::make_unique<Device>("SINIT", 4));
  m.map_device(0x05890000, std::make_unique<Device>("CD block", 64));
  m.map_device(0x05898000, std::make_unique<Device>("CD data", 4));
  m.map_device(0x05B00000, std::make_unique<Device>("YOLT", 4096));
  m.map_device(Kex1Device::kBase, std::make_unique<Kex1Device>(m));
  m.map_device(kKex2RegsBase, std::make_unique<Device>("KEX2 regs", kKex2RegsSize));
  m.map_device(JovDevice::kBase, std::make_unique<JovDevice>(m));
  m.map_device(kOnChipBase, std::make_unique<Device>("SH-2 on-chip", 512));
  // Taken from the back of the list, so the on-chip block has to be the last one mapped.
  m.on_chip = m.devices.back().get();
}

JovDevice* jov_device(Machine& m) { return dynamic_cast<JovDevice*>(m.device_at(JovDevice::kBase)); }

Kex1Device* kex1_device(Machine& m) { return dynamic_cast<Kex1Device*>(m.device_at(Kex1Device::kBase)); }

}  // namespace kelvarn::orv
