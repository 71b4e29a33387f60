/*
 * Holds two process-wide maps, odd pads by guest address and sides by save key, with the
 * operations on them. A pad enters as pending through set_odd_pad and settle_odd_pad completes it;
 * the range operations find their entries through the ordered map's lower bounds.
 */
#include "game/save_odd_pads.h"

namespace kelvarn::game {
namespace {

// The entries of map with address <= key < address + length.
std::pair<OddPadMap::iterator, OddPadMap::iterator> range_of(OddPadMap& map, uint32_t address, uint32_t length) {
  // For address 0xFFFFFFF0 and length 0x20 the sum is 0x100000010, past every 32-bit key, so the
  // range runs to map.end(); in 32 bits it would wrap to 0x10.
  const uint64_t end = uint64_t(address) + length;
  auto last = end > UINT32_MAX ? map.end() : map.lower_bound(uint32_t(end));
  return {map.lower_bound(address), last};
}

}  // namespace

OddPadMap& odd_pads() {
  static OddPadMap pads;
  return pads;
}

SideMap& save_sides() {
  static SideMap sides;
  return sides;
}

uint64_t fnv1a64(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

std::string save_side_key(uint32_t device, const std::string& name) {
  // Only the lowest bit of device counts, so 0 and 2 give the same key.
  return std::string(1, char('0' + (device & 1))) + ":" + name;
}

std::vector<SidePad> odd_pads_in(uint32_t address, uint32_t length) {
  std::vector<SidePad> entries;
  auto [first, last] = range_of(odd_pads(), address, length);
  for (auto it = first; it != last; ++it)
    entries.push_back({it->first - address, {it->second.half_pad, it->second.carried, false}});
  return entries;
}

void set_odd_pad(uint32_t address, uint16_t carried, uint16_t half_pad) {
  odd_pads()[address] = {half_pad, carried, true};
}

void settle_odd_pad(uint32_t address, uint16_t value) {
  auto it = odd_pads().find(address);
  // An unknown address or a settled pad is left alone, so a second call cannot change half_pad.
  if (it == odd_pads().end() || !it->second.pending) return;
  it->second.half_pad = value;
  it->second.pending = false;
}

std::optional<OddPad> find_odd_pad(uint32_t address) {
  auto it = odd_pads().find(address);
  if (it == odd_pads().end()) return std::nullopt;
  return it->second;
}

void erase_odd_pads(uint32_t address, uint32_t length) {
  auto [first, last] = range_of(odd_pads(), address, length);
  odd_pads().erase(first, last);
}

void copy_odd_pads(uint32_t from, uint32_t to, uint32_t length) {
  auto [first, last] = range_of(odd_pads(), from, length);
  const OddPadMap taken(first, last);  // taken before the destination is erased: the ranges may overlap
  erase_odd_pads(to, length);
  // An entry at from + 6 lands at to + 6; unsigned arithmetic keeps this right when to is below
  // from.
  for (const auto& [address, pad] : taken) odd_pads()[address - from + to] = pad;
}

}  // namespace kelvarn::game
