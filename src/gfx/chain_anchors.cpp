#include "gfx/chain_anchors.h"

#include <algorithm>

#include "gfx/kex1_command.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSlots = 0x80000 / 32;
constexpr uint32_t kLocalCoordinates = 0xA;

// A key (at most 2^23 from zero: depths are 32-bit) biased so that it orders as unsigned.
uint64_t biased(int64_t key) { return uint32_t(int32_t(key)) ^ 0x80000000u; }

uint64_t chain_key(uint32_t chain, int64_t key) { return uint64_t(chain) << 32 | biased(key); }

}  // namespace

Kex1Walk::Kex1Walk(std::span<const uint8_t> kex1_vram) {
  if (kex1_vram.empty()) return;
  slots_.assign(kSlots, Slot{});
  Kex1Lists counted;
  int32_t group = 0;
  traverse_kex1_table(kex1_vram, kLimit, counted, [&](uint32_t address, const Kex1CommandBytes& c) {
    Slot& slot = slots_[address / 32];
    const bool first = slot.position == kNotVisited;
    if (first) {
      slot.position = visits_;
      visited_.push_back(address);
    }
    if (c.code() == kLocalCoordinates && !c.skipped()) group = slot.position + 1;
    if (first) slot.group = group;
    ++visits_;
  });
}

int32_t Kex1Walk::position(uint32_t address) const {
  if (slots_.empty() || address % 32 != 0 || address / 32 >= kSlots) return kNotVisited;
  return slots_[address / 32].position;
}

int32_t Kex1Walk::local_group(uint32_t address) const {
  return position(address) == kNotVisited ? 0 : slots_[address / 32].group;
}

ChainAnchors::ChainAnchors(const FrameCapture& frame, const Kex1Walk& walk, bool anchor_at_chain_end)
    : walk_(walk), anchor_at_chain_end_(anchor_at_chain_end) {
  // The packed keys hold every field of an entry, so they are sorted alone and unpacked.
  for (const CapturePolygon& p : frame.polygons) {
    if (!p.in_table || p.part_model) continue;
    const uint32_t chain = uint32_t(p.view) * 256 + p.list_byte;
    packed_.emplace_back(chain_key(chain, depth_key(p.depth)), uint64_t(p.index) << 32 | uint32_t(p.command_number) * 8);
  }
  std::sort(packed_.begin(), packed_.end());
  entries_.reserve(packed_.size());
  for (const PackedKey& k : packed_) {
    entries_.push_back({uint32_t(k.second), uint32_t(k.second >> 32), int32_t(uint32_t(k.first) ^ 0x80000000u),
                        uint32_t(k.first >> 32)});
  }

  last_of_group_.assign(size_t(walk.visits()) + 1, 0);
  std::vector<int32_t> last_position(last_of_group_.size(), 0);
  for (const ChainEntry& e : entries_) {
    const int32_t position = walk.position(e.address);
    if (position == Kex1Walk::kNotVisited) continue;
    const int32_t group = walk.local_group(e.address);
    group_list_.push_back({uint64_t(group) << 32 | biased(e.key), position + 1, e.address});
    if (last_position[group] == 0 || position + 1 > last_position[group]) {
      last_position[group] = position + 1;
      last_of_group_[group] = e.address;
    }
  }
  std::sort(group_list_.begin(), group_list_.end(), [](const GroupEntry& a, const GroupEntry& b) {
    return a.group_key != b.group_key ? a.group_key < b.group_key : a.position < b.position;
  });
}

std::optional<uint32_t> ChainAnchors::find_anchor(uint32_t chain, uint32_t serial, int64_t key) const {
  // The first entry above (chain, key, serial) whatever its address.
  const PackedKey probe{chain_key(chain, key), uint64_t(serial) << 32 | 0xFFFFFFFFu};
  const size_t at = size_t(std::upper_bound(packed_.begin(), packed_.end(), probe) - packed_.begin());
  if (at < entries_.size() && entries_[at].chain == chain) return entries_[at].address;
  if (at == 0 || entries_[at - 1].chain != chain) return std::nullopt;

  // Nearer than its whole list: after the list's last polygon, found by where the chip drew it.
  const uint32_t last = entries_[at - 1].address;
  if (anchor_at_chain_end_ || walk_.position(last) == Kex1Walk::kNotVisited) return last;
  const uint64_t group = uint64_t(walk_.local_group(last));
  const auto next = std::lower_bound(
      group_list_.begin(), group_list_.end(), (group << 32 | biased(key)) + 1,
      [](const GroupEntry& e, uint64_t k) { return e.group_key < k; });
  if (next != group_list_.end() && next->group_key >> 32 == group) return next->address;
  return last_of_group_[group];
}

}  // namespace kelvarn::gfx
