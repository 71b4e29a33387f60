#pragma once
// Where in the game's drawing order a polygon without a command of its own is drawn. The game sorts
// its polygons into command lists (one per view and list byte) by depth bucket and links them into
// the KEX1 command table; the chip then draws them in the order it walks the table. A polygon the
// game did not put in the table (or a host-drawn one) is slotted in next to the game polygons of
// its own list: before the first one nearer than itself, or by the local-coordinates group the
// list's last polygon was drawn in.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/capture_records.h"
#include "gfx/key_sort.h"

namespace kelvarn::gfx {

// The order key's first half: two keys a depth bucket of 2048 units, ascending from far to near.
constexpr int64_t depth_key(int64_t depth) { return -2 * (depth / 2048); }

// Order keys of 32-bit depths lie within -2^22..2^21, so biased by 2^22 they take kKeyBits bits and
// order as unsigned.
constexpr uint32_t kKeyBits = 23;
constexpr uint64_t biased_key(int64_t key) { return uint64_t(key + (int64_t(1) << 22)); }
constexpr int64_t unbiased_key(uint64_t biased) { return int64_t(biased) - (int64_t(1) << 22); }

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

  explicit Kex1Walk(std::span<const uint8_t> kex1_vram) { walk(kex1_vram); }

  // Forgets the last walk and walks `kex1_vram`, keeping the storage (the build walks every field).
  void walk(std::span<const uint8_t> kex1_vram);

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
  std::vector<Slot> slots_;  // by address / 32; only the visited ones differ from Slot{}
  std::vector<uint32_t> visited_;
  int32_t visits_ = 0;
};

// Where a polygon of chain `chain` (view x 256 + list byte) with order key (`key`, `serial`) is drawn.
struct AnchorQuery {
  uint64_t key;  // chain << kKeyBits | biased key
  uint32_t serial;
  uint32_t source;  // the asker's number for the polygon
  uint32_t anchor = 0;
};
inline constexpr uint32_t kNoAnchor = 0xFFFFFFFF;

constexpr uint64_t chain_key(uint32_t chain, int64_t key) { return uint64_t(chain) << kKeyBits | biased_key(key); }

// The frame's chain list (its in-table polygons that are no car parts, by chain, key, serial and
// address) and the walk's group table over it.
class ChainAnchors {
 public:
  // Forgets the last frame, keeping the storage, for a frame whose in-table polygons are then
  // added in frame order and the list finished; `walk` must outlive the lookups.
  // `anchor_at_chain_end`: a polygon nearer than its whole list goes to the list's last polygon
  // even when the walk reached it.
  void begin(const Kex1Walk& walk, bool anchor_at_chain_end);
  // Takes the polygon into the list when it stands in the table and is no car part.
  void add(const CapturePolygon& p) {
    if (!p.in_table || p.part_model) return;
    const uint32_t chain = uint32_t(p.view) * 256 + p.list_byte;
    const uint64_t key = biased_key(depth_key(p.depth));
    chains_.note(chain);
    list_keys_.note(key);
    list_.push_back({uint64_t(chain) << kKeyBits | key, p.index, uint32_t(p.command_number) * 8});
  }
  void finish();

  // Answers each query, sorting them by key: its `anchor` becomes the address of the game command
  // before which its polygon is drawn, kNoAnchor when its chain has no polygon in the table. The
  // group table is made only when a polygon is nearer than its whole list, and only of the groups
  // such polygons are drawn by.
  void find_anchors(std::vector<AnchorQuery>& queries);

  // The chain list, made for the reports.
  std::vector<ChainEntry> entries() const;

 private:
  struct ListEntry {
    uint64_t key;  // chain << kKeyBits | biased key
    uint32_t serial;
    uint32_t address;
  };
  struct GroupEntry {
    uint64_t key;  // the walk position, then group, biased key and position packed for the sort
    uint32_t group;
    uint32_t biased_key;
    uint32_t address;
    uint32_t group_last;  // the address of its group drawn last
  };

  // From `at`, the list's first entry not below the query's key: the first entry above the query
  // (key, serial) whatever its address.
  size_t past_serials(size_t at, const AnchorQuery& query) const;
  // The group table of the groups `wanted` (by group number) marks.
  void build_groups(const std::vector<uint8_t>& wanted);
  // A polygon nearer than its whole list ending in local group `group`: before the group's first
  // entry of a higher key, else after the group's entry drawn last.
  uint32_t group_anchor(uint32_t group, int64_t key) const;

  const Kex1Walk* walk_ = nullptr;
  bool anchor_at_chain_end_ = false;
  std::vector<ListEntry> list_, list_spare_;        // by chain, key, serial, address
  FieldRange chains_, list_keys_;                   // of the polygons added
  std::vector<uint64_t> keys_;                      // the list's keys, searched
  std::vector<AnchorQuery> queries_spare_;
  std::vector<uint32_t> nearest_;                  // the queries nearer than their whole list
  std::vector<uint8_t> wanted_groups_;             // by group: asked for by one of them
  std::vector<GroupEntry> groups_, groups_spare_;  // by group, key, walk position
  uint64_t group_min_ = 0, key_min_ = 0;           // how the group table's keys are packed
  uint32_t key_bits_ = 0, position_bits_ = 0;
};

}  // namespace kelvarn::gfx
