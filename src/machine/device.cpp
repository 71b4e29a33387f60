/*
 * Keeps a device's registers as bytes and accesses them as big-endian values of a given size.
 */
#include "machine/device.h"

namespace kelvarn::orv {

Device::Device(std::string name, uint32_t size) : name(std::move(name)), regs(size) {}

uint32_t Device::read(uint32_t offset, int32_t size) { return load(offset, size); }

void Device::write(uint32_t offset, uint32_t size, uint32_t value) { store(offset, size, value); }

uint32_t Device::load(uint32_t offset, int32_t size) const {
  uint32_t value = 0;
  for (int32_t i = 0; i < size; ++i) {
    // The 64-bit sum keeps an offset near 0xFFFFFFFF from wrapping round to the first registers.
    const uint64_t at = uint64_t(offset) + uint64_t(i);
    value = value << 8 | (at < regs.size() ? regs[at] : 0);
  }
  return value;
}

void Device::store(uint32_t offset, uint32_t size, uint32_t value) {
  for (uint32_t i = 0; i < size; ++i) {
    const uint64_t at = uint64_t(offset) + i;
    const uint32_t shift = 8 * (size - 1 - i);
    // For sizes above 4 the leading bytes become 0, as shifting a 32-bit value by 32 or more is
    // undefined.
    if (at < regs.size()) regs[at] = shift < 32 ? uint8_t(value >> shift) : 0;
  }
}

}  // namespace kelvarn::orv
