#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Odd pads: at the 60 Hz logic rate the replay buffers keep one 16-bit pad word per 30 Hz step, and
// what the second half-field adds is kept here, keyed by the guest address of the recorded word.
// SaveSide carries the odd pads of one save's data beside the save.
namespace kelvarn::game {

struct OddPad {
  uint16_t half_pad = 0;  // first half-field's word less bits 0x0030 while pending, then the second's
  uint16_t carried = 0;   // bits 0x0030 the recorded word carries from the previous step
  bool pending = false;   // stored by set_odd_pad and not yet settled
  bool operator==(const OddPad&) const = default;
};

struct SidePad {
  uint32_t offset = 0;  // from the start of the save's data
  OddPad pad;           // never pending
  bool operator==(const SidePad&) const = default;
};

struct SaveSide {
  uint64_t hash = 0;  // fnv1a64 of the save's data
  std::vector<SidePad> pad_entries;  // ascending offsets
  bool operator==(const SaveSide&) const = default;
};

using OddPadMap = std::map<uint32_t, OddPad>;
using SideMap = std::map<std::string, SaveSide>;

// The odd pads in guest memory and the odd pads of saves, built on first use.
OddPadMap& odd_pads();
SideMap& save_sides();

// 64-bit FNV-1a, one byte at a time.
uint64_t fnv1a64(std::span<const uint8_t> bytes);
// "0:NAME" or "1:NAME": the side map's key of a save.
std::string save_side_key(uint32_t device, const std::string& name);

// The odd pads stored in [address, address + length), as offsets from address (a save's side entries).
std::vector<SidePad> odd_pads_in(uint32_t address, uint32_t length);

// Operations of the ported pad reader, the ghost save and the save check. Ranges end at address +
// length counted in 64 bits, so a range never wraps round the address space.
void set_odd_pad(uint32_t address, uint16_t carried, uint16_t half_pad);
void settle_odd_pad(uint32_t address, uint16_t value);
std::optional<OddPad> find_odd_pad(uint32_t address);
void erase_odd_pads(uint32_t address, uint32_t length);
void copy_odd_pads(uint32_t from, uint32_t to, uint32_t length);

}  // namespace kelvarn::game
