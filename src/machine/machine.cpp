/*
 * Resolves guest addresses to host bytes or register devices. The constructor lists the RAM images
 * as regions and derives a page table from them, which the inline accessors try first. An access
 * without a page entry comes to the slow paths here, which try RAM, then a device, and last log it
 * as unmapped. Regions and page table hold raw pointers into the images, so those vectors must
 * never be resized.
 */
#include "machine/machine.h"

#include <new>

#include "machine/format_text.h"
#include "machine/state_value.h"

namespace kelvarn::orv {

// Members initialise in declaration order: the images come before regions and sound, which take
// their data pointers.
Machine::Machine()
    : wram_h(kWramHSize),
      wram_l(kWramLSize),
      kex1_vram(kKex1VramSize),
      kex1_fb(kKex1FbSize),
      kex2_vram(kKex2VramSize),
      kex2_cram(kKex2CramSize),
      sound_ram(kSoundRamSize),
      backup(kBackupSize),
      port_stack(kPortStackSize),
      regions{
          {kPortStackBase, kPortStackSize, port_stack.data(), nullptr},
          {kWramHBase, kWramHSize, wram_h.data(), nullptr},
          {kWramLBase, kWramLSize, wram_l.data(), nullptr},
          {kKex1VramBase, kKex1VramSize, kex1_vram.data(), nullptr},
          {kKex1FbBase, kKex1FbSize, kex1_fb.data(), nullptr},
          {kKex2VramBase, kKex2VramSize, kex2_vram.data(), nullptr},
          {kKex2CramBase, kKex2CramSize, kex2_cram.data(), nullptr},
          {kSoundRamBase, kSoundRamSize, sound_ram.data(), nullptr},
          {kBackupBase, kBackupSize, backup.data(), nullptr},
      },
      sound(sound_ram.data()) {
  build_page_table();
}

// Built first of the static objects, so that any other one's initialiser may use the machine.
Machine Machine::machine_ __attribute__((init_priority(101)));

Machine::~Machine() = default;

void Machine::reset_for_tests() {
  Machine& m = instance();
  // Destroyed and rebuilt in the same storage, so pointers to the Machine itself stay good while
  // those into its old images or devices dangle.
  m.~Machine();
  new (&m) Machine();
  state_values().clear();
}

// Later regions are entered first so that an earlier one wins where two would cover a page, as
// the region walk's order decides.
void Machine::build_page_table() {
  for (auto r = regions.rbegin(); r != regions.rend(); ++r) {
    if (!r->host || r->base >= kPagedSpan) continue;
    // Enters whole pages only; a shorter tail is left to the region walk.
    for (uint64_t offset = 0; offset + kPageSize <= r->size; offset += kPageSize) {
      const uint64_t address = r->base + offset;
      if (address % kPageSize != 0 || address >= kPagedSpan) continue;
      // Repeats the page at each alias: 0x06000000 is also entered at 0x0E000000, 0x16000000 and
      // so on up to 0x3E000000. The subtraction may wrap, and adding the guest address back undoes
      // it.
      for (uint64_t alias = address; alias < kPagedTop; alias += kPagedSpan)
        page_bias_[alias >> kPageBits] = reinterpret_cast<uintptr_t>(r->host + offset) - uintptr_t(alias);
    }
  }
}

// The first region holding the whole span wins; a span that runs from one region into the next
// matches neither.
const MemoryRegion* Machine::find_region(uint32_t address, uint32_t length) const {
  const uint32_t a = mask_guest_address(address);
  for (const MemoryRegion& r : regions) {
    // In 64 bits, so that a huge length cannot wrap round into a match.
    if (r.base <= a && uint64_t(a - r.base) + length <= r.size) return &r;
  }
  return nullptr;
}

uint8_t* Machine::host_pointer(uint32_t address, uint32_t length) {
  const MemoryRegion* r = find_region(address, length);
  if (!r || !r->host) return nullptr;
  return r->host + (mask_guest_address(address) - r->base);
}

// For example, 0x260FFFFC masks to 0x060FFFFC, and the image ends at 0x06100000, which leaves 4
// bytes.
uint32_t Machine::ram_bytes_from(uint32_t address) const {
  const MemoryRegion* r = find_region(address, 1);
  if (!r || !r->host) return 0;
  return r->base + r->size - mask_guest_address(address);
}

Device* Machine::device_at(uint32_t address) {
  const MemoryRegion* r = find_region(address, 1);
  return r ? r->device : nullptr;
}

void Machine::map_device(uint32_t base, std::unique_ptr<Device> device) {
  // The raw pointer and the size are taken before the move below empties device.
  regions.push_back({base, uint32_t(device->regs.size()), nullptr, device.get()});
  devices.push_back(std::move(device));
}

uint32_t Machine::device_read(uint32_t address, int32_t size) {
  const MemoryRegion* r = find_region(address, uint32_t(size));
  if (r && r->device) return r->device->read(mask_guest_address(address) - r->base, size);
  log_unmapped(address, size, false);
  return 0;
}

void Machine::device_write(uint32_t address, int32_t size, uint32_t value) {
  const MemoryRegion* r = find_region(address, uint32_t(size));
  if (r && r->device) {
    r->device->write(mask_guest_address(address) - r->base, uint32_t(size), value);
    return;
  }
  log_unmapped(address, size, true);
}

void Machine::log_unmapped(uint32_t address, int32_t size, bool write) {
  // Recorded before the fatal error is raised, so the entry is there for whoever catches it. With
  // strict off, the read gives 0 and the write is dropped.
  unmapped.push_back({address, size, write});
  if (strict) raise_fatal(format_text("unmapped %s of %d bytes at 0x%08X", write ? "write" : "read", size, address));
}

// Spans the fast path leaves: a page boundary inside a RAM image, devices and unmapped space.
uint32_t Machine::read_slow(uint32_t address, int32_t size) {
  if (const uint8_t* p = host_pointer(address, uint32_t(size))) {
    uint32_t value = 0;
    // The first byte ends up highest: bytes 0x12, 0x34 give 0x1234.
    for (int32_t i = 0; i < size; ++i) value = value << 8 | p[i];
    return value;
  }
  return device_read(address, size);
}

void Machine::write_slow(uint32_t address, int32_t size, uint32_t value) {
  // Cuts the value to the bytes stored, so a device gets 0x34 from a 1-byte write of 0x1234. Size
  // 4 is left out because a shift by 32 is undefined.
  if (size < 4) value &= (1u << (8 * size)) - 1;
  if (uint8_t* p = host_pointer(address, uint32_t(size))) {
    for (int32_t i = size - 1; i >= 0; --i, value >>= 8) p[i] = uint8_t(value);
    return;
  }
  device_write(address, size, value);
}

}  // namespace kelvarn::orv
