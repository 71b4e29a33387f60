/*
 * Finds for each query the address of a chip command to anchor it to, from a list sorted by chain,
 * key, serial and address. Kex1Walk first numbers the commands in the order the traversal reaches
 * them and groups them by local-coordinates command. ChainAnchors then goes through begin, the
 * filling of its list, finish and find_anchors, in that order, since the search reads the sorted
 * list and the key copy finish makes. begin stores only a pointer to the walk, so the walk must
 * live, unchanged, until the search is over.
 */
#include "gfx/chain_anchors.h"

#include <algorithm>

#include "gfx/key_sort.h"
#include "gfx/kex1_command.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSlots = 0x80000 / 32;
constexpr uint32_t kLocalCoordinates = 0xA;

constexpr uint64_t kKeyMask = (uint64_t(1) << kKeyBits) - 1;
int64_t key_of(uint64_t chain_key) { return unbiased_key(chain_key & kKeyMask); }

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
    // A command reached again keeps its first position and group, yet still counts as a visit, so
    // positions can have gaps: a path A, B, A, C numbers them 0, 1 and 3.
    const bool first = slot.position == kNotVisited;
    if (first) {
      slot.position = visits_;
      visited_.push_back(address);
    }
    // Runs before the slot's group is set, so the command opens its own group: reached at position
    // 4, it starts group 5 and belongs to it. Group 0 is left for commands ahead of the first one.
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

void ChainAnchors::begin(const Kex1Walk& walk, bool anchor_at_chain_end) {
  walk_ = &walk;
  anchor_at_chain_end_ = anchor_at_chain_end;
  list_.clear();
  chains_ = {};
  list_keys_ = {};
}

void ChainAnchors::finish() {
  const FieldRange& chains = chains_;
  const FieldRange& keys = list_keys_;
  // Sorted on the bits the frame's chains and keys need, then given their whole keys again.
  const uint32_t key_bits = keys.bits();
  // With key_bits 2, chains.min 5 and keys.min 100, chain 6 and key 102 pack to 1 << 2 | 2, which
  // is 6; the loop after the sort undoes this.
  for (ListEntry& e : list_) e.key = ((e.key >> kKeyBits) - chains.min) << key_bits | ((e.key & kKeyMask) - keys.min);
  stable_key_sort(list_, list_spare_);
  for (ListEntry& e : list_) {
    e.key = ((e.key >> key_bits) + chains.min) << kKeyBits | ((e.key & ((uint64_t(1) << key_bits) - 1)) + keys.min);
  }
  // past_serials relies on rising serials within a key.
  order_ties(list_, [](const ListEntry& a, const ListEntry& b) {
    return a.serial != b.serial ? a.serial < b.serial : a.address < b.address;
  });
  keys_.resize(list_.size());
  for (size_t i = 0; i < list_.size(); ++i) keys_[i] = list_[i].key;
}

void ChainAnchors::find_anchors(std::vector<AnchorQuery>& queries) {
  // Sorted on the bits the queries' chains and keys need.
  FieldRange chains, keys;
  for (const AnchorQuery& q : queries) {
    chains.note(q.key >> kKeyBits);
    keys.note(q.key & kKeyMask);
  }
  const uint32_t key_bits = keys.bits();
  stable_key_sort(queries, queries_spare_, [&](const AnchorQuery& q) {
    return ((q.key >> kKeyBits) - chains.min) << key_bits | ((q.key & kKeyMask) - keys.min);
  });
  // The queries and the list walked together by key; those nearer than their whole list wait for
  // the group table.
  nearest_.clear();
  size_t first = 0;
  for (size_t q = 0; q < queries.size(); ++q) {
    AnchorQuery& query = queries[q];
    while (first < keys_.size() && keys_[first] < query.key) ++first;
    // first is not moved on: queries of one key are in no serial order, so the next may need an
    // earlier entry.
    const size_t at = past_serials(first, query);
    const uint64_t chain = query.key >> kKeyBits;
    query.anchor = kNoAnchor;
    if (at < keys_.size() && keys_[at] >> kKeyBits == chain) {
      query.anchor = list_[at].address;
    } else if (at > 0 && keys_[at - 1] >> kKeyBits == chain) {
      // Nearer than its whole list: after the list's last polygon, found by where the chip drew it.
      query.anchor = list_[at - 1].address;
      // An address the walk never reached has no group and keeps the chain's last polygon as its
      // anchor. Queries that pass have at least that polygon in their group, which group_anchor
      // counts on.
      if (!anchor_at_chain_end_ && walk_->position(query.anchor) != Kex1Walk::kNotVisited) {
        nearest_.push_back(uint32_t(q));
      }
    }
  }
  if (nearest_.empty()) return;
  // One more than the visits, as a group number is a position plus 1: after 10 visits the highest
  // can be 10.
  wanted_groups_.assign(size_t(walk_->visits()) + 1, 0);
  for (const uint32_t q : nearest_) wanted_groups_[size_t(walk_->local_group(queries[q].anchor))] = 1;
  build_groups(wanted_groups_);
  for (const uint32_t q : nearest_) {
    AnchorQuery& query = queries[q];
    query.anchor = group_anchor(uint32_t(walk_->local_group(query.anchor)), key_of(query.key));
  }
}

size_t ChainAnchors::past_serials(size_t at, const AnchorQuery& query) const {
  // Past the entries of the same key with serials not above (a short run as a rule).
  const size_t n = list_.size();
  const auto within = [&](const ListEntry& e) { return e.key == query.key && e.serial <= query.serial; };
  // Doubles the stride while it stays inside the run, then searches the last span by halves. With
  // five matches from 0 on, at goes to 1 and 3, entry 6 fails, and the search of entries 3 to 5
  // returns 5.
  size_t bound = 1;
  for (; at + bound <= n && within(list_[at + bound - 1]); bound *= 2) at += bound;
  const auto first = list_.begin();
  return size_t(std::partition_point(first + at, first + std::min(at + bound - 1, n), within) - first);
}

void ChainAnchors::build_groups(const std::vector<uint8_t>& wanted) {
  groups_.clear();
  FieldRange groups, keys, positions;
  for (const ListEntry& e : list_) {
    const int32_t position = walk_->position(e.address);
    if (position == Kex1Walk::kNotVisited) continue;
    const uint32_t group = uint32_t(walk_->local_group(e.address));
    if (!wanted[group]) continue;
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
    // The group is sorted by key before position, so its last reached entry can be anywhere in it
    // and takes a scan of the position bits.
    for (; end < groups_.size() && groups_[end].group == groups_[begin].group; ++end)
      if ((groups_[end].key & position_mask) > (groups_[last].key & position_mask)) last = end;
    for (size_t i = begin; i < end; ++i) groups_[i].group_last = groups_[last].address;
    begin = end;
  }
}

uint32_t ChainAnchors::group_anchor(uint32_t group_number, int64_t key) const {
  // The group's first entry of a higher key: a key above the frame's highest packs as the next
  // group's first.
  const uint64_t group = group_number;
  // The upper bound is one step beyond the packed range: with key_bits 3 and key_min 10 it is 18,
  // whose 8 carries into the group number, hence the sum instead of an or.
  const uint64_t above = std::clamp(biased_key(key + 1), key_min_, (uint64_t(1) << key_bits_) + key_min_);
  const uint64_t start = (((group - group_min_) << key_bits_) + (above - key_min_)) << position_bits_;
  const auto next = std::lower_bound(groups_.begin(), groups_.end(), start,
                                     [](const GroupEntry& e, uint64_t k) { return e.key < k; });
  if (next != groups_.end() && next->group == group) return next->address;
  // No higher key in the group: all its entries lie before next, so the one just before belongs to
  // it. This needs the group to have an entry.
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
