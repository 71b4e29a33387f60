#pragma once
// A copy of the whole Machine between two fields, with the saved copy of every registered state
// value. Shared by pointer; restoring one does not consume it.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/block_copy.h"
#include "machine/cd_state.h"
#include "machine/kex1_device.h"
#include "machine/machine.h"
#include "machine/state_value.h"
#include "sound/sound_system.h"

namespace kelvarn::orv {

struct SavedValue {
  std::string name;  // the state value's registered name
  std::shared_ptr<const void> data;
};

struct Snapshot {
  Snapshot() = default;
  Snapshot(const Snapshot&) = default;
  Snapshot(Snapshot&&) = default;
  Snapshot& operator=(const Snapshot&) = default;
  Snapshot& operator=(Snapshot&&) = default;
  // Hands the large buffers back for the next capture, so that taking a snapshot writes into
  // memory already in use instead of faulting in fresh pages, and only where it changed.
  ~Snapshot();

  // wram_h, wram_l, kex1_vram, kex1_fb, kex2_vram, kex2_cram, sound_ram, backup, port_stack
  std::array<std::vector<uint8_t>, 9> ram;
  std::vector<std::vector<uint8_t>> device_regs;  // in the order of the Machine's devices
  Kex1Capture kex1_displayed;
  Kex1Capture kex1_drawing;
  bool kex1_change_requested = false;
  uint64_t kex1_frame_changes = 0;
  std::vector<UnmappedAccess> unmapped;
  std::array<uint32_t, 128> vectors{};
  uint32_t jov_mask = 0xFFFFFFFF;
  uint64_t field = 0;
  std::array<uint16_t, 2> pads{};
  std::array<bool, 2> pad_connected{true, true};
  CdState cd;
  std::optional<sound::SoundSystem> sound;
  uint64_t sample_fraction = 0;
  uint32_t port_stack_pointer = kPortStackTop;
  uint32_t frame_point = 0;
  bool one_field = false;
  bool sub = false;
  std::vector<SavedValue> values;  // in registry order
  // What is known of each large buffer (the RAM images, then the KEX1 captures): they equalled
  // the machine's at the capture's mark, which lets a restore compare only what was written since.
  std::array<CopyMark, 11> known{};
};

Snapshot capture_snapshot(Machine& m);

// Loads the snapshot into the Machine. Everything is checked before anything is copied, so a
// refused snapshot changes nothing: "snapshot: image size changed" when a RAM or register
// image differs in size, "snapshot: device list changed" when the device count differs, and
// "snapshot: state value %s is not registered" for a saved value without a registered entry.
// Registered values that the snapshot does not hold are left as they are.
void restore_snapshot(Machine& m, const Snapshot& snapshot);

// True when the frame wait at the frame point ends with this field (its wait byte at
// 0x060AA800 is 0): a snapshot taken now can be resumed there.
bool at_frame_point(const Machine& m);

}  // namespace kelvarn::orv
