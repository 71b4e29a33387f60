#pragma once
// The one emulated console of the process: guest memory as nine big-endian RAM images at the
// console's own addresses, the region list that maps addresses to RAM or register blocks, the
// devices, the handler registry of ported routines, and the run state the field cycle, the
// snapshots and the native services share. Every guest access goes through the accessors here.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "machine/cd_state.h"
#include "machine/device.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "sound/sound_system.h"

namespace kelvarn::orv {

struct Snapshot;

// Guest bases and sizes of the RAM images.
inline constexpr uint32_t kWramHBase = 0x06000000, kWramHSize = 0x100000;
inline constexpr uint32_t kWramLBase = 0x00200000, kWramLSize = 0x100000;
inline constexpr uint32_t kKex1VramBase = 0x05C00000, kKex1VramSize = 0x80000;
inline constexpr uint32_t kKex1FbBase = 0x05C80000, kKex1FbSize = 0x40000;
inline constexpr uint32_t kKex2VramBase = 0x05E00000, kKex2VramSize = 0x80000;
inline constexpr uint32_t kKex2CramBase = 0x05F00000, kKex2CramSize = 0x1000;
inline constexpr uint32_t kSoundRamBase = 0x05A00000, kSoundRamSize = 0x80000;
inline constexpr uint32_t kBackupBase = 0x00180000, kBackupSize = 0x10000;
inline constexpr uint32_t kPortStackBase = 0x07F00000, kPortStackSize = 0x40000;
inline constexpr uint32_t kPortStackTop = kPortStackBase + kPortStackSize;

// Interrupt vectors of the two blanking interrupts; jov_mask bit 0 masks 0x40, bit 1 masks 0x41.
inline constexpr uint32_t kVectorVblankIn = 0x40;
inline constexpr uint32_t kVectorVblankOut = 0x41;

// Addresses below 0x40000000 are masked to the low 128 MB, so cache-through aliases
// (0x25FE00A0, 0x26002000) and everything up to 0x3FFFFFFF reach the same memory; from
// 0x40000000 up (the SH-2 on-chip block) addresses are used as they are.
constexpr uint32_t mask_guest_address(uint32_t address) {
  return address < 0x40000000 ? address & 0x07FFFFFF : address;
}

// A ported routine as the registry calls it: r4 to r7 in, r0 out.
using GuestFunction = uint32_t (*)(uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7);

struct Handler {
  GuestFunction fn = nullptr;
  const char* name = "";  // static text: "f_%08x" for ported routines
};

// One entry of the memory map; exactly one of host and device is set.
struct MemoryRegion {
  uint32_t base = 0;  // masked form
  uint32_t size = 0;
  uint8_t* host = nullptr;
  Device* device = nullptr;
};

struct UnmappedAccess {
  uint32_t address = 0;  // as the caller passed it
  int32_t size = 0;
  bool write = false;

  bool operator==(const UnmappedAccess&) const = default;
};

class Machine {
 public:
  // Ends the run normally (field limit, closed window, the game's halt).
  struct StopRun {};

  // The process's Machine, built before every other static object (so that their initialisers may
  // use it) and at a fixed address: the ported code asks for it at nearly every guest access, and
  // reaches its page table without a guard test or a pointer load.
  static Machine& instance() { return machine_; }
  // Tests: rebuilds the Machine in place (same address, so references stay valid) and empties
  // the state-value registry. Devices, handlers, hooks and every image start fresh.
  static void reset_for_tests();

  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  // ----- bus accessors (machine.cpp) -----
  // Big-endian values, zero-extended; writes store the low 8, 16 or 32 bits. An access that no
  // single region holds is logged and raises "unmapped %s of %d bytes at 0x%08X".
  uint32_t read8(uint32_t address) { return read_sized<1>(address); }
  uint32_t read16(uint32_t address) { return read_sized<2>(address); }
  uint32_t read32(uint32_t address) { return read_sized<4>(address); }
  void write8(uint32_t address, uint32_t value) { write_sized<1>(address, value); }
  void write16(uint32_t address, uint32_t value) { write_sized<2>(address, value); }
  void write32(uint32_t address, uint32_t value) { write_sized<4>(address, value); }

  // Host bytes of [address, address + length) when the span lies wholly in one RAM image, else
  // null. The bytes are in guest order.
  uint8_t* host_pointer(uint32_t address, uint32_t length);
  // Bytes from the address to the end of the RAM image holding it; 0 outside every RAM image.
  uint32_t ram_bytes_from(uint32_t address) const;
  // The device of the region holding the address, or null for RAM and unmapped addresses.
  Device* device_at(uint32_t address);
  // Maps a device at base over its register image and takes ownership of it.
  void map_device(uint32_t base, std::unique_ptr<Device> device);
  uint32_t device_read(uint32_t address, int32_t size);
  void device_write(uint32_t address, int32_t size, uint32_t value);
  void log_unmapped(uint32_t address, int32_t size, bool write);

  // ----- handler registry (registry.cpp) -----
  // Registers or replaces the routine of a guest address.
  void add_handler(uint32_t address, GuestFunction fn, const char* name);
  // A guest call through a pointer: runs the address's routine and returns its r0; an address
  // without a routine raises "call to unported code at 0x%08X (field %llu)".
  uint32_t dispatch_call(uint32_t address, uint32_t r4 = 0, uint32_t r5 = 0, uint32_t r6 = 0,
                         uint32_t r7 = 0);
  // The last (up to 32) guest calls, oldest first, each " %08X" and ":" and its name.
  std::string recent_calls() const;

  // ----- state -----
  std::vector<uint8_t> wram_h, wram_l, kex1_vram, kex1_fb, kex2_vram, kex2_cram, sound_ram, backup,
      port_stack;
  std::vector<UnmappedAccess> unmapped;
  bool strict = true;
  // The nine RAM regions first, fixed at construction (the accessors' page table mirrors them),
  // then the device regions that map_device appends.
  std::vector<MemoryRegion> regions;
  std::vector<std::unique_ptr<Device>> devices;  // attach order
  // The SH-2 on-chip block once attach_devices maps it, else null: the register the game reads
  // at every model's start (BCR1) is taken from its bytes without the region walk.
  Device* on_chip = nullptr;
  std::array<uint32_t, 128> vectors{};          // interrupt handler guest addresses
  uint32_t jov_mask = 0xFFFFFFFF;
  std::map<uint32_t, Handler> handlers;
  uint64_t field = 0;
  bool vblank_out_done = false;
  std::function<void(Machine&)> per_field_hook;
  std::vector<uint8_t> kex2_regs_disp, kex2_vram_disp, kex2_cram_disp;  // taken at V-Blank-OUT
  std::array<uint16_t, 2> pads{};
  std::array<bool, 2> pad_connected{true, true};
  CdState cd;
  sound::SoundSystem sound;
  uint64_t sample_fraction = 0;  // in 1/60000 samples
  uint32_t port_stack_pointer = kPortStackTop;
  uint8_t tick = 30;
  bool full_step = false;
  bool one_field = false;
  bool sub = false;
  bool whole_step = false;
  uint64_t field_limit = 0;
  uint32_t frame_point = 0;
  std::function<std::shared_ptr<const Snapshot>(const std::string&)> error_hook;
  std::function<void(Machine&)> on_restore_hook;
  bool trace_calls = false;
  std::array<uint32_t, 32> call_ring{};
  uint64_t call_count = 0;

 private:
  // RAM pages of the addresses below 0x40000000, aliases included, for the accessors' fast path:
  // each entry is the host address of its page's bytes less the page's guest address when the
  // whole 4 KB page lies in one RAM image, else 0: the region walk decides (as it would, giving
  // the same bytes, for a page whose entry came to 0).
  static constexpr uint32_t kPageBits = 12;
  static constexpr uint32_t kPageSize = 1u << kPageBits;
  static constexpr uint32_t kPagedSpan = 0x08000000;  // the masked span each alias repeats
  static constexpr uint32_t kPagedTop = 0x40000000;

  Machine();
  const MemoryRegion* find_region(uint32_t address, uint32_t length) const;
  void build_page_table();
  uint32_t read_slow(uint32_t address, int32_t size);
  void write_slow(uint32_t address, int32_t size, uint32_t value);

  // The page table's entry for a Size-byte access when one page holds all its bytes, else 0; the
  // host bytes are at the entry plus the address. Kept to its top two bits and its page offset, an
  // address from 0x40000000 up (never paged) and one whose bytes run past its page's end both
  // exceed kPageSize - Size: one test for both.
  template <int Size>
  uintptr_t page_bias(uint32_t address) const {
    if ((address & (0xC0000000u | (kPageSize - 1))) > kPageSize - Size) [[unlikely]] return 0;
    return page_bias_[address >> kPageBits];
  }

  template <int Size>
  uint32_t read_sized(uint32_t address) {
    if (const uintptr_t bias = page_bias<Size>(address)) [[likely]] {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(bias + address);
      if constexpr (Size == 1) return *p;
      if constexpr (Size == 2) return load_be16(p);
      if constexpr (Size == 4) return load_be32(p);
    }
    return read_slow(address, Size);
  }

  template <int Size>
  void write_sized(uint32_t address, uint32_t value) {
    if (const uintptr_t bias = page_bias<Size>(address)) [[likely]] {
      uint8_t* p = reinterpret_cast<uint8_t*>(bias + address);
      if constexpr (Size == 1) *p = uint8_t(value);
      if constexpr (Size == 2) store_be16(p, value);
      if constexpr (Size == 4) store_be32(p, value);
      return;
    }
    write_slow(address, Size, value);
  }

  static Machine machine_;
  std::array<uintptr_t, (kPagedTop >> kPageBits)> page_bias_{};
};

// ----- field cycle (field_cycle.cpp) -----
// V-Blank-OUT: Jov DMA of factor 1, the game's V-Blank-OUT handler, the KEX1 frame change and
// the copy of the KEX2 state for display.
void vblank_out(Machine& m);
// V-Blank-IN: Jov DMA of factor 0, the game's V-Blank-IN handler, the field count, CD play, the
// sound driver and the field's samples, the per-field hook and the field limit.
void vblank_in(Machine& m);

}  // namespace kelvarn::orv
