#include "gfx/chain_pass.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>

#include "gfx/chain_anchors.h"
#include "gfx/chain_diagnostics.h"
#include "gfx/dust_compare.h"
#include "gfx/host_draw_state.h"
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

// The captured polygons a host polygon may re-draw, by key in frame order. The search for a twin
// starts where the last twin of the same key was found, as the host re-draws a model in the order
// the game drew it.
class TwinTable {
 public:
  void add(uint64_t key, const CapturePolygon& p) { entries_.emplace_back(key, &p); }

  void finish() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < entries_.size(); ++i) {
      Range& r = ranges_[entries_[i].first];
      if (r.count++ == 0) r.begin = i;
    }
  }

  bool has(uint64_t key) const { return ranges_.count(key) != 0; }

  // The first polygon of the key, from its start position round, whose corners the host polygon's
  // agree with; the start moves past it.
  const CapturePolygon* find(uint64_t key, const HostPolygon& host) {
    const auto it = ranges_.find(key);
    if (it == ranges_.end()) return nullptr;
    Range& r = it->second;
    for (size_t i = 0; i < r.count; ++i) {
      const size_t at = (r.start + i) % r.count;
      const CapturePolygon& candidate = *entries_[r.begin + at].second;
      if (is_twin(host, candidate)) {
        r.start = at + 1;
        return &candidate;
      }
    }
    return nullptr;
  }

 private:
  struct Range {
    size_t begin = 0, count = 0, start = 0;
  };
  std::vector<std::pair<uint64_t, const CapturePolygon*>> entries_;
  std::unordered_map<uint64_t, Range> ranges_;
};

uint64_t list_model_key(uint32_t model, uint32_t view, uint32_t list_byte) {
  return uint64_t(model) << 16 | view << 8 | list_byte;
}

// The polygons as made, with what sorts them and what the reports say of them.
struct MadeList {
  std::vector<ModernPolygon>& polygons;
  std::vector<std::pair<uint64_t, uint64_t>> sort_keys;  // (anchor, key), (serial, index)
  std::vector<ProbeRecord> probes;
  std::vector<DustClass> classes;

  // The next record, made in place; drop() takes it back when it cannot be placed.
  ModernPolygon& next() { return polygons.emplace_back(); }
  void drop() { polygons.pop_back(); }

  // The record made last is kept with its order key.
  void keep(int64_t key, uint32_t serial, ProbeRecord probe, DustClass dust) {
    const uint32_t index = uint32_t(polygons.size() - 1);
    sort_keys.emplace_back(uint64_t(polygons.back().anchor) << 32 | (uint32_t(int32_t(key)) ^ 0x80000000u),
                           uint64_t(serial) << 32 | index);
    probe.key = key;
    probe.serial = serial;
    probes.push_back(probe);
    classes.push_back(dust);
  }

  // Sorted by anchor, key and serial, the made order breaking ties: the records are moved once,
  // cycle by cycle of the permutation.
  void sort() {
    std::sort(sort_keys.begin(), sort_keys.end());
    const size_t n = sort_keys.size();
    std::vector<uint32_t> from(n);
    for (size_t i = 0; i < n; ++i) from[i] = uint32_t(sort_keys[i].second);
    std::vector<ProbeRecord> sorted_probes(n);
    std::vector<DustClass> sorted_classes(n);
    for (size_t i = 0; i < n; ++i) {
      sorted_probes[i] = probes[from[i]];
      sorted_classes[i] = classes[from[i]];
    }
    probes = std::move(sorted_probes);
    classes = std::move(sorted_classes);
    constexpr uint32_t kDone = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
      if (from[i] == kDone || from[i] == i) continue;
      const ModernPolygon first = polygons[i];
      size_t to = i;
      while (from[to] != i) {
        const size_t source = from[to];
        polygons[to] = polygons[source];
        from[to] = kDone;
        to = source;
      }
      polygons[to] = first;
      from[to] = kDone;
    }
  }
};

}  // namespace

void chain_pass(const FrameCapture& frame, std::vector<ModernPolygon>& polygons, std::span<const uint8_t> kex1_vram) {
  polygons.clear();
  const Kex1Walk walk(kex1_vram);
  const ChainAnchors anchors(frame, walk, anchor_chain());
  if (chain_dump_due()) dump_chain(anchors.entries(), walk, kex1_vram);

  std::vector<uint32_t> host_objects = frame.host_objects;
  std::sort(host_objects.begin(), host_objects.end());
  const auto host_object = [&](uint32_t serial) {
    return std::binary_search(host_objects.begin(), host_objects.end(), serial);
  };
  const bool float_geometry = float_geometry_active();
  const bool full_distance = full_distance_active();

  MadeList made{polygons, {}, {}, {}};
  const size_t expected = frame.polygons.size() + frame.host_polygons.size();
  polygons.reserve(expected);
  made.sort_keys.reserve(expected);
  made.probes.reserve(expected);
  made.classes.reserve(expected);

  uint32_t last_cut = 0;
  for (const CapturePolygon& p : frame.polygons) {
    if (p.part_model || !p.has_vertices || p.host_drawn) continue;
    if (float_geometry && (p.list_model != 0 || host_object(p.model_serial))) continue;
    // Refused a depth bucket: beyond the game's depth limit, drawn only at full draw distance.
    if (p.clipped && !p.in_table && !p.clip_refused && !p.replayed && !full_distance) continue;
    // Only the first piece of a near-plane cut is drawn, whole, from the uncut corners.
    const bool later_piece = p.cut_serial != 0 && p.cut_serial == last_cut;
    last_cut = p.cut_serial;
    if (later_piece) continue;
    ModernPolygon& mp = made.next();
    if (!convert_captured_polygon(p, mp)) {
      made.drop();
      continue;
    }
    mp.half_y() = float(p.half_height);
    if (!p.point_list) mp.solid() = car_class(p.model, mp);
    const int64_t key = depth_key(p.depth);
    const std::optional<uint32_t> anchor =
        p.in_table ? first_command(p) : anchors.find_anchor(uint32_t(p.view) * 256 + p.list_byte, p.index, key);
    if (!anchor) {
      made.drop();
      continue;
    }
    mp.anchor = *anchor;
    const ProbeRecord probe{p.model, 'c', p.point_list, 0, uint8_t(p.list_model != 0 ? 1 : 0), 0, 0};
    made.keep(key, p.index, probe, p.point_drawn ? DustClass::dust : DustClass::other);
  }

  std::optional<TwinTable> by_serial, by_list_model;
  if (float_geometry) {
    by_serial.emplace();
    by_list_model.emplace();
    for (const CapturePolygon& p : frame.polygons) {
      if (!p.in_table || !p.has_vertices || p.part_model) continue;
      if (p.cut_serial == 0 && host_object(p.model_serial)) by_serial->add(p.model_serial, p);
      if (p.list_model != 0) by_list_model->add(list_model_key(p.list_model, p.view, p.list_byte), p);
    }
    by_serial->finish();
    by_list_model->finish();
  }

  for (const HostPolygon& h : frame.host_polygons) {
    if (h.part) continue;
    ModernPolygon& mp = made.next();
    if (!convert_host_polygon(h, mp)) {
      made.drop();
      continue;
    }
    const CapturePolygon* twin = nullptr;
    if (float_geometry) {
      const uint64_t list_key = list_model_key(h.model, h.slave, h.list_byte);
      if (h.model_serial != 0 && by_serial->has(h.model_serial)) {
        twin = by_serial->find(h.model_serial, h);
      } else if (h.model_serial == 0 && !h.point && !h.not_car && by_list_model->has(list_key)) {
        twin = by_list_model->find(list_key, h);
      }
    }
    int64_t key = depth_key(h.depth);
    uint32_t serial = uint32_t(h.order);
    std::optional<uint32_t> anchor;
    if (twin) {
      anchor = first_command(*twin);
      key = depth_key(twin->depth);
      serial = twin->index;
    } else {
      anchor = anchors.find_anchor(uint32_t(h.slave) * 256 + h.list_byte, serial, key);
    }
    if (!anchor) {
      made.drop();
      continue;
    }
    mp.anchor = *anchor;
    const ProbeRecord probe{h.model, h.model_serial != 0 ? 'e' : 'h', h.point, h.not_car, 0, 0, 0};
    const DustClass dust = h.card                                            ? DustClass::dust
                           : h.model_serial != 0 && !h.not_car && !h.point ? DustClass::car
                                                                           : DustClass::other;
    made.keep(key, serial, probe, dust);
  }

  probe_polygons(polygons, made.probes);
  made.sort();
  probe_ray(polygons, made.probes, walk);
  if (dust_compare_set()) compare_dust(polygons, made.classes, walk);
}

void reset_chain_switches_for_tests() {
  g_anchor_chain.reset();
  reset_probe_for_tests();
  reset_dust_compare_for_tests();
}

}  // namespace kelvarn::gfx
