#pragma once
// Where in the game's drawing order a polygon without a command of its own is drawn. The game sorts
// its polygons into command lists (one per view and list byte) by depth bucket and links them into
// the KEX1 command table; the chip then draws them in the order it walks the table. A polygon the
// game did not put in the table (or a host-drawn one) is slotted in next to the game polygons of
// its own list: before the first one nearer than itself, or by the local-coordinates group the
// list's last polygon was drawn in.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// The order key's first half: two keys a depth bucket of 2048 units, ascending from far to near.
constexpr int64_t depth_key(int64_t depth) { return -2 * (depth / 2048); }

// One game polygon standing in the command table.
struct ChainEntry {
  uint32_t address = 0;  // of its first command in KEX1 video RAM
  uint32_t serial = 0;   // its index in the frame
  int64_t key = 0;       // depth_key of its depth
  uint32_t chain = 0;    // view x 256 + list byte: the command list the game sorted it into
};

// The command table as the chip walks it from address 0: at most 20000 commands, the end bit
// stopping before its command, jumps, calls with one return address and returns, every address
// masked into the 512 KB of video RAM. An empty image walks nothing.
class Kex1Walk {
 public:
  static constexpr int32_t kLimit = 20000;
  static constexpr int32_t kNotVisited = -1;

  explicit Kex1Walk(std::span<const uint8_t> kex1_vram);

  // The count of visits before the address's first visit; kNotVisited for an address the walk never
  // reached (one off the 32-byte grid among them).
  int32_t position(uint32_t address) const;
  // The walk position, counted from 1, of the latest local-coordinates command drawn (skip bit
  // clear) at or before the address's first visit; 0 when there was none.
  int32_t local_group(uint32_t address) const;
  // Addresses in the order of their first visit.
  const std::vector<uint32_t>& visited() const { return visited_; }
  int32_t visits() const { return visits_; }

 private:
  struct Slot {
    int32_t position = kNotVisited;
    int32_t group = 0;
  };
  std::vector<Slot> slots_;  // by address / 32
  std::vector<uint32_t> visited_;
  int32_t visits_ = 0;
};

// The frame's chain list (its in-table polygons that are no car parts, by chain, key, serial and
// address) and the walk's group tables over it.
class ChainAnchors {
 public:
  // `anchor_at_chain_end`: a polygon nearer than its whole list goes to the list's last polygon
  // even when the walk reached it.
  ChainAnchors(const FrameCapture& frame, const Kex1Walk& walk, bool anchor_at_chain_end);

  // The address of the game command before which a polygon of chain `chain` with order key
  // (`key`, `serial`) is drawn; none when its chain has no polygon in the table.
  std::optional<uint32_t> find_anchor(uint32_t chain, uint32_t serial, int64_t key) const;

  const std::vector<ChainEntry>& entries() const { return entries_; }

 private:
  // (chain, key) and (serial, address) packed so that pairs compare in the list's order.
  using PackedKey = std::pair<uint64_t, uint64_t>;
  struct GroupEntry {
    uint64_t group_key = 0;  // group, key
    int32_t position = 0;    // walk position from 1
    uint32_t address = 0;
  };

  const Kex1Walk& walk_;
  bool anchor_at_chain_end_;
  std::vector<ChainEntry> entries_;
  std::vector<PackedKey> packed_;      // the entries' keys, in the same order
  std::vector<GroupEntry> group_list_;  // by group, key, walk position
  std::vector<uint32_t> last_of_group_;  // by group: the address drawn last
};

}  // namespace kelvarn::gfx
