#include "machine/jov_device.h"

#include <array>
#include <cstring>

#include "machine/machine.h"

namespace kelvarn::orv {

namespace {

constexpr uint32_t kLevelStride = 0x20;
constexpr uint32_t kReadAddress = 0x00;
constexpr uint32_t kWriteAddress = 0x04;
constexpr uint32_t kCount = 0x08;
constexpr uint32_t kAdd = 0x0C;
constexpr uint32_t kEnable = 0x10;
constexpr uint32_t kMode = 0x14;

constexpr uint32_t kEnabled = 0x100;
constexpr uint32_t kStart = 0x1;
constexpr uint32_t kReadAdvances = 0x100;
constexpr uint32_t kIndirect = 0x1000000;
constexpr uint32_t kLastEntry = 0x80000000;

constexpr std::array<uint32_t, 8> kWriteAdd = {0, 2, 4, 8, 16, 32, 64, 128};

// Writes into sound RAM, the sound processor, KEX1 and KEX2 go over their 16-bit bus.
bool writes_16_bit_bus(uint32_t write) {
  const uint32_t a = mask_guest_address(write);
  return a >= 0x05A00000 && a <= 0x05FDFFFF;
}

}  // namespace

JovDevice::JovDevice(Machine& machine) : Device("JOV", kSize), machine(&machine) {}

uint32_t JovDevice::read(uint32_t offset, int32_t size) {
  if (offset >= kStatus && offset < kStatus + 4) return 0;
  return load(offset, size);
}

void JovDevice::write(uint32_t offset, uint32_t size, uint32_t value) {
  store(offset, size, value);
  for (uint32_t level = 0; level < 3; ++level) {
    const uint32_t enable = kLevelStride * level + kEnable;
    if (offset > enable + 3 || uint64_t(offset) + size <= enable) continue;
    const uint32_t word = load(enable, 4);
    store(enable, 4, word & ~kStart);
    const bool start = (word & kEnabled) && (word & kStart);
    const bool idle = (running_ >> level & 1) == 0;
    if (start && idle && (load(kLevelStride * level + kMode, 4) & 7) == kFactorOnStart) run_level(level);
  }
}

void JovDevice::run_factor(uint32_t factor) {
  for (uint32_t level = 0; level < 3; ++level) {
    const uint32_t base = kLevelStride * level;
    if ((load(base + kEnable, 4) & kEnabled) && (load(base + kMode, 4) & 7) == factor) run_level(level);
  }
}

void JovDevice::run_level(uint32_t level) {
  const uint32_t base = kLevelStride * level;
  const uint32_t add = load(base + kAdd, 4);
  const bool read_advances = (add & kReadAdvances) != 0;
  const uint32_t write_add = kWriteAdd[add & 7];
  const uint32_t read = load(base + kReadAddress, 4);
  const uint32_t write = load(base + kWriteAddress, 4);
  // Marks the level busy for the transfer, also when a fatal error leaves it.
  struct Busy {
    uint32_t& running;
    uint32_t bit;
    ~Busy() { running &= ~bit; }
  } busy{running_, 1u << level};
  running_ |= busy.bit;
  if ((load(base + kMode, 4) & kIndirect) == 0) {
    const uint32_t mask = level == 0 ? 0xFFFFF : 0xFFF;
    const uint32_t count = load(base + kCount, 4) & mask;
    transfer(read, write, count ? count : mask + 1, read_advances, write_add);
    return;
  }
  uint32_t entry = write;
  for (uint32_t n = 0; n < kMaxTableEntries; ++n, entry += 12) {
    const uint32_t count = machine->read32(entry);
    const uint32_t to = machine->read32(entry + 4);
    const uint32_t from = machine->read32(entry + 8);
    transfer(from & ~kLastEntry, to, count ? count : 0x100000, read_advances, write_add);
    if (from & kLastEntry) break;
  }
}

void JovDevice::transfer(uint32_t read, uint32_t write, uint32_t count, bool read_advances, uint32_t write_add) {
  const uint32_t unit = writes_16_bit_bus(write) ? 2 : 4;
  // Both sides advancing by the unit over spans wholly in RAM that do not overlap: the bytes move
  // in one copy (the images keep guest byte order, so a byte copy is a copy of the units). A
  // device, an unmapped address or an overlap (where the ascending units read what they wrote)
  // takes the unit-by-unit path.
  const uint32_t bytes = uint32_t((uint64_t(count) + unit - 1) / unit * unit);
  if (read_advances && write_add == unit && bytes >= count) {
    const uint8_t* from = machine->host_pointer(read, bytes);
    uint8_t* to = machine->host_pointer(write, bytes);
    if (from && to && (from + bytes <= to || to + bytes <= from)) {
      std::memcpy(to, from, bytes);
      ++transfers;
      return;
    }
  }
  for (uint64_t moved = 0; moved < count; moved += unit) {
    if (unit == 2) {
      machine->write16(write, machine->read16(read));
    } else {
      machine->write32(write, machine->read32(read));
    }
    write += write_add;
    if (read_advances) read += unit;
  }
  ++transfers;
}

}  // namespace kelvarn::orv
