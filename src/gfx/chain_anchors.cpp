#include "gfx/chain_anchors.h"

#include <algorithm>

#include "gfx/key_sort.h"
#include "gfx/kex1_command.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSlots = 0x80000 / 32;
constexpr uint32_t kLocalCoordinates = 0xA;

// A chain list key: the chain (view x 256 + list byte) above the biased order key.
uint64_t chain_key(uint32_t chain, int64_t key) { return uint64_t(chain) << kKeyBits | biased_key(key); }
constexpr uint64_t kKeyMask = (uint64_t(1) << kKeyBits) - 1;
int64_t key_of(uint64_t chain_key) { return unbiased_key(chain_key & kKeyMask); }

// The index of the first key not below `probe` in ascending `keys`, by a bisection without branches
// on the keys.
size_t first_not_below(const std::vector<uint64_t>& keys, uint64_t probe) {
  if (keys.empty()) return 0;
  const uint64_t* base = keys.data();
  for (size_t n = keys.size(); n > 1; n -= n / 2) base = base[n / 2] < probe ? base + n / 2 : base;
  return size_t(base - keys.data()) + (*base < probe ? 1 : 0);
}

}  // namespace

void Kex1Walk::walk(std::span<const uint8_t> kex1_vram) {
  for (const uint32_t address : visited_) slots_[address / 32] = Slot{};
  visited_.clear();
  visits_ = 0;
  if (kex1_vram.empty()) return;
  if (slots_.empty()) slots_.assign(kSlots, Slot{});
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

void ChainAnchors::build(const FrameCapture& frame, const Kex1Walk& walk, bool anchor_at_chain_end) {
  walk_ = &walk;
  anchor_at_chain_end_ = anchor_at_chain_end;
  groups_built_ = false;
  list_.clear();
  FieldRange chains, keys;
  for (const CapturePolygon& p : frame.polygons) {
    if (!p.in_table || p.part_model) continue;
    const uint32_t chain = uint32_t(p.view) * 256 + p.list_byte;
    const uint64_t key = biased_key(depth_key(p.depth));
    chains.note(chain);
    keys.note(key);
    list_.push_back({uint64_t(chain) << kKeyBits | key, p.index, uint32_t(p.command_number) * 8});
  }
  // Sorted on the bits the frame's chains and keys need, then given their whole keys again.
  const uint32_t key_bits = keys.bits();
  for (ListEntry& e : list_) e.key = ((e.key >> kKeyBits) - chains.min) << key_bits | ((e.key & kKeyMask) - keys.min);
  stable_key_sort(list_, list_spare_);
  for (ListEntry& e : list_) {
    e.key = ((e.key >> key_bits) + chains.min) << kKeyBits | ((e.key & ((uint64_t(1) << key_bits) - 1)) + keys.min);
  }
  order_ties(list_, [](const ListEntry& a, const ListEntry& b) {
    return a.serial != b.serial ? a.serial < b.serial : a.address < b.address;
  });
  keys_.resize(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) keys_[i] = list_[i].key;
}

void ChainAnchors::build_groups() {
  groups_built_ = true;
  groups_.clear();
  FieldRange groups, keys, positions;
  for (const ListEntry& e : list_) {
    const int32_t position = walk_->position(e.address);
    if (position == Kex1Walk::kNotVisited) continue;
    const uint32_t group = uint32_t(walk_->local_group(e.address));
    groups.note(group);
    keys.note(e.key & kKeyMask);
    positions.note(uint64_t(position));
    groups_.push_back({uint64_t(position), group, uint32_t(e.key & kKeyMask), e.address, 0});
  }
  // Sorted by group, key and walk position in the bits the frame needs.
  group_min_ = groups.min;
  key_min_ = keys.min;
  key_bits_ = keys.bits();
  position_bits_ = positions.bits();
  for (GroupEntry& g : groups_) {
    g.key = ((uint64_t(g.group) - group_min_) << key_bits_ | (g.biased_key - key_min_)) << position_bits_ |
            (g.key - positions.min);
  }
  stable_key_sort(groups_, groups_spare_);
  // Each group's last entry is the one the walk reached last.
  const uint64_t position_mask = (uint64_t(1) << position_bits_) - 1;
  for (size_t begin = 0; begin < groups_.size();) {
    size_t end = begin, last = begin;
    for (; end < groups_.size() && groups_[end].group == groups_[begin].group; ++end)
      if ((groups_[end].key & position_mask) > (groups_[last].key & position_mask)) last = end;
    for (size_t i = begin; i < end; ++i) groups_[i].group_last = groups_[last].address;
    begin = end;
  }
}

std::optional<uint32_t> ChainAnchors::find_anchor(uint32_t chain, uint32_t serial, int64_t key) {
  // The first entry above (chain, key, serial) whatever its address: past the entries of lower
  // keys, then past those of the same key with serials not above (a short run as a rule).
  const uint64_t probe = chain_key(chain, key);
  const size_t n = keys_.size();
  size_t at = first_not_below(keys_, probe);
  const auto within = [&](const ListEntry& e) { return e.key == probe && e.serial <= serial; };
  size_t bound = 1;
  for (; at + bound <= n && within(list_[at + bound - 1]); bound *= 2) at += bound;
  const auto first = list_.begin();
  at = size_t(std::partition_point(first + at, first + std::min(at + bound - 1, n), within) - first);
  if (at < n && keys_[at] >> kKeyBits == chain) return list_[at].address;
  if (at == 0 || keys_[at - 1] >> kKeyBits != chain) return std::nullopt;

  // Nearer than its whole list: after the list's last polygon, found by where the chip drew it.
  const uint32_t last = list_[at - 1].address;
  if (anchor_at_chain_end_ || walk_->position(last) == Kex1Walk::kNotVisited) return last;
  if (!groups_built_) build_groups();
  // The group's first entry of a higher key: a key above the frame's highest packs as the next
  // group's first.
  const uint64_t group = uint64_t(walk_->local_group(last));
  const uint64_t above = std::clamp(biased_key(key + 1), key_min_, (uint64_t(1) << key_bits_) + key_min_);
  const uint64_t start = (((group - group_min_) << key_bits_) + (above - key_min_)) << position_bits_;
  const auto next = std::lower_bound(groups_.begin(), groups_.end(), start,
                                     [](const GroupEntry& e, uint64_t k) { return e.key < k; });
  if (next != groups_.end() && next->group == group) return next->address;
  return std::prev(next)->group_last;
}

std::vector<ChainEntry> ChainAnchors::entries() const {
  std::vector<ChainEntry> entries;
  entries.reserve(list_.size());
  for (const ListEntry& e : list_) {
    entries.push_back({e.address, e.serial, key_of(e.key),
                       uint32_t(e.key >> kKeyBits)});
  }
  return entries;
}

}  // namespace kelvarn::gfx
