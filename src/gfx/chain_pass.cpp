#include "gfx/chain_pass.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "gfx/chain_anchors.h"
#include "gfx/chain_diagnostics.h"
#include "gfx/dust_compare.h"
#include "gfx/host_draw_state.h"
#include "gfx/key_sort.h"
#include "gfx/modern_conversion.h"

namespace kelvarn::gfx {
namespace {

std::optional<bool> g_anchor_chain;

// KELVARN_ANCHOR_CHAIN: a polygon nearer than its whole list is drawn after the list's last polygon.
bool anchor_chain() {
  if (!g_anchor_chain) g_anchor_chain = std::getenv("KELVARN_ANCHOR_CHAIN") != nullptr;
  return *g_anchor_chain;
}

uint32_t first_command(const CapturePolygon& p) { return uint32_t(p.command_number) * 8; }
constexpr uint64_t kChainKeyMask = (uint64_t(1) << kKeyBits) - 1;

// A captured polygon a host polygon may re-draw: where it is drawn, and its corners by its
// position in the frame.
struct TwinCandidate {
  uint32_t source;   // position in the frame
  uint32_t anchor;   // its first command
  uint32_t serial;   // its index
  int32_t key;       // depth_key of its depth
};

// The captured polygons a host polygon may re-draw, by key in frame order. The search for a twin
// starts where the last twin of the same key was found, as the host re-draws a model in the order
// the game drew it.
class TwinTable {
 public:
  void clear() {
    entries_.clear();
    ranges_.clear();
  }

  void add(uint64_t key, const TwinCandidate& candidate) {
    entries_.push_back({key, uint32_t(entries_.size()), candidate});
  }

  void finish() {
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.key != b.key ? a.key < b.key : a.made < b.made; });
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (ranges_.empty() || ranges_.back().key != entries_[i].key) ranges_.push_back({entries_[i].key, i, 0, 0});
      ++ranges_.back().count;
    }
  }

  // The first polygon of the key, from its start position round, whose corners (`corners` by
  // position in the frame) the host polygon's agree with; the start moves past it.
  const TwinCandidate* find(uint64_t key, const HostPolygon& host, const std::vector<CapturedListInput>& corners) {
    const auto it = std::lower_bound(ranges_.begin(), ranges_.end(), key,
                                     [](const Range& r, uint64_t k) { return r.key < k; });
    if (it == ranges_.end() || it->key != key) return nullptr;
    Range& r = *it;
    for (size_t i = 0; i < r.count; ++i) {
      const size_t at = r.start + i < r.count ? r.start + i : r.start + i - r.count;  // start is at most count
      const TwinCandidate& candidate = entries_[r.begin + at].candidate;
      if (is_twin(host, corners[candidate.source].corners)) {
        r.start = at + 1;
        return &candidate;
      }
    }
    return nullptr;
  }

 private:
  struct Entry {
    uint64_t key;
    uint32_t made;  // the order of adding
    TwinCandidate candidate;
  };
  struct Range {
    uint64_t key;
    size_t begin, count, start;
  };
  std::vector<Entry> entries_;
  std::vector<Range> ranges_;  // by key
};

uint64_t list_model_key(uint32_t model, uint32_t view, uint32_t list_byte) {
  return uint64_t(model) << 16 | view << 8 | list_byte;
}

// A polygon placed in the list: its anchor and order key, which it is sorted by, its serial,
// which breaks their ties, and its source, which breaks ties of serials: a captured polygon by its
// position in the frame, a host polygon after them by its position in the host list.
struct Placed {
  uint64_t key;  // anchor / 8 << kKeyBits | biased order key; for the sort, packed by Packing
  uint32_t serial;
  uint32_t source;
};

// The placed polygons' keys in as few bits as the frame's anchors and keys need.
class Packing {
 public:
  void note(uint64_t key) {
    anchors_.note(key >> kKeyBits);
    keys_.note(key & kKeyMask);
  }
  void fix() { key_bits_ = keys_.bits(); }

  uint64_t pack(uint64_t key) const { return anchors_.pack(key >> kKeyBits) << key_bits_ | keys_.pack(key & kKeyMask); }
  uint32_t anchor(uint64_t packed) const { return uint32_t(anchors_.unpack(packed >> key_bits_)) * 8; }
  int64_t key(uint64_t packed) const { return unbiased_key(keys_.unpack(packed & ((uint64_t(1) << key_bits_) - 1))); }

 private:
  static constexpr uint64_t kKeyMask = (uint64_t(1) << kKeyBits) - 1;
  SteppedField anchors_, keys_;  // commands stand 32 bytes apart, and depth keys are even
  uint32_t key_bits_ = 0;
};

// What the pass keeps between fields so that a build allocates nothing once it has grown.
struct Scratch {
  Kex1Walk walk{std::span<const uint8_t>()};
  ChainAnchors anchors;
  std::vector<uint32_t> host_objects;
  TwinTable by_serial, by_list_model;
  std::vector<AnchorQuery> queries;
  std::vector<Placed> placed, spare;
  std::vector<CapturedListInput> inputs;  // by position in the frame: of the drawn and twin polygons
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

class Pass {
 public:
  Pass(const FrameCapture& frame, Scratch& s) : frame_(frame), s_(s) {
    s_.placed.clear();
    s_.queries.clear();
    s_.inputs.resize(frame.polygons.size());
    s_.host_objects = frame.host_objects;
    std::sort(s_.host_objects.begin(), s_.host_objects.end());
    zero_object_ = std::binary_search(s_.host_objects.begin(), s_.host_objects.end(), 0u);
  }

  // One pass over the captured polygons: the chain list, the tables of the polygons the host
  // re-draws and the captured polygons that are drawn, in frame order.
  void scan_captured(const Kex1Walk& walk, bool anchor_at_chain_end) {
    s_.anchors.begin(walk, anchor_at_chain_end);
    if (float_geometry_) {
      s_.by_serial.clear();
      s_.by_list_model.clear();
    }
    uint32_t last_cut = 0;
    const size_t n = frame_.polygons.size();
    for (size_t i = 0; i < n; ++i) {
      const CapturePolygon& p = frame_.polygons[i];
      s_.anchors.add(p);
      if (float_geometry_ && p.in_table && p.has_vertices && !p.part_model) add_twin_candidate(p, i);
      place_captured(p, i, last_cut);
    }
    s_.anchors.finish();
    if (float_geometry_) {
      s_.by_serial.finish();
      s_.by_list_model.finish();
    }
  }

  // The host polygons that are drawn, in host order: a twin of a captured polygon in its place,
  // the others asked of the chain list.
  void place_host() {
    const size_t first = frame_.polygons.size();
    for (size_t i = 0; i < frame_.host_polygons.size(); ++i) {
      const HostPolygon& h = frame_.host_polygons[i];
      if (h.part || !drawn_kind(h)) continue;
      const TwinCandidate* twin = nullptr;
      if (float_geometry_ && h.model_serial != 0) {
        twin = s_.by_serial.find(h.model_serial, h, s_.inputs);
      } else if (float_geometry_ && !h.point && !h.not_car) {
        twin = s_.by_list_model.find(list_model_key(h.model, h.slave, h.list_byte), h, s_.inputs);
      }
      if (twin) {
        place(twin->anchor, twin->key, twin->serial, first + i);
        continue;
      }
      const uint64_t key = chain_key(uint32_t(h.slave) * 256 + h.list_byte, depth_key(h.depth));
      s_.queries.push_back({key, uint32_t(h.order), uint32_t(first + i)});
    }
  }

  // The polygons without a command of their own, by their chains' lists; those of a list without
  // a game polygon in the table are left out.
  void place_asked() {
    s_.anchors.find_anchors(s_.queries);
    for (const AnchorQuery& q : s_.queries) {
      if (q.anchor != kNoAnchor) place(q.anchor, unbiased_key(q.key & kChainKeyMask), q.serial, q.source);
    }
  }

  // Sorted by anchor, key and serial, the made order breaking ties.
  void sort() {
    packing_.fix();
    for (Placed& p : s_.placed) p.key = packing_.pack(p.key);
    stable_key_sort(s_.placed, s_.spare);
    order_ties(s_.placed, [](const Placed& a, const Placed& b) {
      return a.serial != b.serial ? a.serial < b.serial : a.source < b.source;
    });
  }

  // The records, made in their final order, each written whole in its place.
  void make(std::vector<ModernPolygon>& polygons) const {
    polygons.resize(s_.placed.size());
    CarClasses classes;
    ModernPolygon* out = polygons.data();
    for (const Placed& placed : s_.placed) {
      // The kinds were checked when placing.
      const uint32_t anchor = packing_.anchor(placed.key);
      if (placed.source < frame_.polygons.size()) {
        convert_captured_in_list(s_.inputs[placed.source], anchor, classes, *out);
      } else {
        convert_host_polygon(host(placed), anchor, classes, *out);
      }
      ++out;
    }
  }

  // What the reports say of each polygon, in the list's order.
  std::vector<ProbeRecord> probes() const {
    std::vector<ProbeRecord> probes;
    probes.reserve(s_.placed.size());
    for (const Placed& placed : s_.placed) {
      ProbeRecord r;
      if (const CapturePolygon* p = captured(placed)) {
        r = {p->model, 'c', p->point_list, 0, uint8_t(p->list_model != 0 ? 1 : 0), 0, 0};
      } else {
        const HostPolygon& h = host(placed);
        r = {h.model, h.model_serial != 0 ? 'e' : 'h', h.point, h.not_car, 0, 0, 0};
      }
      r.key = packing_.key(placed.key);
      r.serial = placed.serial;
      probes.push_back(r);
    }
    return probes;
  }

  std::vector<DustClass> dust_classes() const {
    std::vector<DustClass> classes;
    classes.reserve(s_.placed.size());
    for (const Placed& placed : s_.placed) {
      if (const CapturePolygon* p = captured(placed)) {
        classes.push_back(p->point_drawn ? DustClass::dust : DustClass::other);
      } else {
        const HostPolygon& h = host(placed);
        classes.push_back(h.card                                            ? DustClass::dust
                          : h.model_serial != 0 && !h.not_car && !h.point ? DustClass::car
                                                                          : DustClass::other);
      }
    }
    return classes;
  }

  // The list's indices in the order the polygons were made.
  std::vector<size_t> made_order() const {
    std::vector<size_t> order(s_.placed.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return s_.placed[a].source < s_.placed[b].source; });
    return order;
  }

 private:
  // A captured polygon that is drawn: one in the table at its own first command, one outside asked
  // of the chain list.
  void place_captured(const CapturePolygon& p, size_t i, uint32_t& last_cut) {
    if (p.part_model || !p.has_vertices || p.host_drawn) return;
    if (float_geometry_ && (p.list_model != 0 || host_object(p.model_serial))) return;
    // Refused a depth bucket: beyond the game's depth limit, drawn only at full draw distance.
    if (p.clipped && !p.in_table && !p.clip_refused && !p.replayed && !full_distance_) return;
    // Only the first piece of a near-plane cut is drawn, whole, from the uncut corners.
    const bool later_piece = p.cut_serial != 0 && p.cut_serial == last_cut;
    last_cut = p.cut_serial;
    if (later_piece || !drawn_kind(p)) return;
    gather_list_input(p, s_.inputs[i]);
    const int64_t key = depth_key(p.depth);
    if (p.in_table) {
      place(first_command(p), key, p.index, i);
    } else {
      s_.queries.push_back({chain_key(uint32_t(p.view) * 256 + p.list_byte, key), p.index, uint32_t(i)});
    }
  }

  // A polygon the host may have re-drawn, into the table of its model serial or of its model-list draw.
  void add_twin_candidate(const CapturePolygon& p, size_t i) {
    const bool by_serial = p.cut_serial == 0 && host_object(p.model_serial);
    if (!by_serial && p.list_model == 0) return;
    gather_list_input(p, s_.inputs[i]);
    const TwinCandidate candidate{uint32_t(i), first_command(p), p.index, int32_t(depth_key(p.depth))};
    if (by_serial) s_.by_serial.add(p.model_serial, candidate);
    if (p.list_model != 0) s_.by_list_model.add(list_model_key(p.list_model, p.view, p.list_byte), candidate);
  }

  // The answer for the serial asked last is kept: a model's polygons come one after another,
  // between polygons of no model serial, whose answer is kept apart.
  bool host_object(uint32_t serial) {
    if (serial == 0) return zero_object_;
    if (!last_object_ || last_object_->first != serial)
      last_object_.emplace(serial, std::binary_search(s_.host_objects.begin(), s_.host_objects.end(), serial));
    return last_object_->second;
  }

  void place(uint32_t anchor, int64_t key, uint32_t serial, size_t source) {
    const uint64_t placed_key = uint64_t(anchor / 8) << kKeyBits | biased_key(key);
    packing_.note(placed_key);
    s_.placed.push_back({placed_key, serial, uint32_t(source)});
  }

  const CapturePolygon* captured(const Placed& placed) const {
    return placed.source < frame_.polygons.size() ? &frame_.polygons[placed.source] : nullptr;
  }
  const HostPolygon& host(const Placed& placed) const {
    return frame_.host_polygons[placed.source - frame_.polygons.size()];
  }

  const FrameCapture& frame_;
  Scratch& s_;
  const bool float_geometry_ = float_geometry_active();
  const bool full_distance_ = full_distance_active();
  Packing packing_;
  std::optional<std::pair<uint32_t, bool>> last_object_;
  bool zero_object_ = false;
};

// KELVARN_PROBE's report on the polygons as made, before the sort.
void probe_as_made(const Pass& pass, const std::vector<ModernPolygon>& polygons,
                   const std::vector<ProbeRecord>& probes) {
  std::vector<ModernPolygon> made_polygons;
  std::vector<ProbeRecord> made_probes;
  for (const size_t i : pass.made_order()) {
    made_polygons.push_back(polygons[i]);
    made_probes.push_back(probes[i]);
  }
  probe_polygons(made_polygons, made_probes);
}

}  // namespace

void chain_pass(const FrameCapture& frame, std::vector<ModernPolygon>& polygons, std::span<const uint8_t> kex1_vram) {
  polygons.clear();
  Scratch& s = scratch();
  s.walk.walk(kex1_vram);
  Pass pass(frame, s);
  pass.scan_captured(s.walk, anchor_chain());
  if (chain_dump_due()) dump_chain(s.anchors.entries(), s.walk, kex1_vram);
  pass.place_host();
  pass.place_asked();
  pass.sort();
  pass.make(polygons);

  if (probe_due()) {
    const std::vector<ProbeRecord> probes = pass.probes();
    probe_as_made(pass, polygons, probes);
    probe_ray(polygons, probes, s.walk);
  }
  if (dust_compare_set()) compare_dust(polygons, pass.dust_classes(), s.walk);
}

void reset_chain_switches_for_tests() {
  g_anchor_chain.reset();
  reset_probe_for_tests();
  reset_dust_compare_for_tests();
}

}  // namespace kelvarn::gfx
