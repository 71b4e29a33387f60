#include "gfx/wide_commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "gfx/clip_cut.h"
#include "gfx/key_sort.h"
#include "gfx/reclip.h"

namespace kelvarn::gfx {
namespace {

constexpr uint8_t kSecondWindow = 0x40;  // attribute bit 6: clipped against the second window

struct Extents {
  int32_t x = 176, y = 120;  // the game's 4:3 window when the capture names none
};

Extents extents_of(uint32_t clip_extent) { return {point_x(clip_extent), point_y(clip_extent)}; }

// The order the widening takes polygons in, and finds their places by: the farther depth bucket
// first (a bucket is bucket_depth / 2048, below 2^21), then by index, a polygon's position in its
// frame, which the candidates keep by being made in frame order.
uint64_t draw_key(const CapturePolygon& p) {
  constexpr uint64_t kLastBucket = (uint64_t(1) << 21) - 1;
  return kLastBucket - p.bucket_depth / 2048;
}

struct PointBox {
  int32_t x0, y0, x1, y1;
};

PointBox point_box(const CapturePolygon& p) {
  PointBox b{point_x(p.points[0]), point_y(p.points[0]), point_x(p.points[0]), point_y(p.points[0])};
  for (size_t i = 1; i < (p.tri ? 3u : 4u); ++i) {
    const int32_t x = point_x(p.points[i]), y = point_y(p.points[i]);
    b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
  }
  return b;
}

// Its corners' box reaches past the window's sides (and not wholly above or below it); an in-table
// polygon clipped against the second window must also reach past that window's sides.
bool reaches_sides(const CapturePolygon& p, const Extents& e) {
  const PointBox box = point_box(p);
  if ((box.x1 <= e.x && box.x0 >= -e.x) || box.y0 > e.y || box.y1 < -e.y) return false;
  const int32_t second = int32_t(p.second_window_x);
  return !(p.in_table && (p.attribute & kSecondWindow) && box.x1 < second && box.x0 > -second);
}

// Which list of which view (0 or 1) a polygon is drawn with.
constexpr size_t kLists = 512;
uint16_t list_of(const CapturePolygon& p) { return uint16_t((p.view ? 256u : 0u) + p.list_byte); }

struct Place {
  uint32_t first_address;  // of its first command
  uint32_t last_address;   // of its last command
};

// What the widening reads of a polygon, gathered in one pass over the capture so that the pass in
// the widening's order touches only the polygons whose commands it clips or copies.
struct Candidate {
  const CapturePolygon* polygon;
  Extents extents;  // the window it was clipped against
  Place place_at;   // its commands', when a place
  uint16_t list;
  bool widened;  // clipped or replayed, no car part, and reaching into the sides
  bool place;    // clipped and in the table: what polygons outside the table go beside
};

struct Ordered {
  uint64_t key;  // draw_key
  uint32_t candidate;
};

// A widened candidate and the places of its list before it in the widening's order.
struct Work {
  uint32_t candidate;
  uint32_t passed;
};

// Asks for the cache lines the widening reads of a polygon: its flags, points, clip codes, template
// and commands.
void fetch(const CapturePolygon& p) {
  const char* bytes = reinterpret_cast<const char*>(&p);
  for (size_t line = 0; line < offsetof(CapturePolygon, has_vertices); line += 64) __builtin_prefetch(bytes + line);
}

// What the widening keeps between fields so that a build allocates little once it has grown.
struct Scratch {
  std::vector<Candidate> candidates;
  std::vector<Ordered> order, order_spare;
  std::vector<Place> places;
  std::vector<Work> work;
  // One for each list sorted, so that each keeps its size from field to field and the sort's
  // resize makes no records.
  std::vector<WideCommand> before_spare, after_spare, replacing_spare;
  std::vector<uint32_t> addresses_spare;
};

Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

void append_commands(const CapturePolygon& p, uint32_t address, const CommandArea& commands, uint32_t units,
                     std::vector<WideCommand>& out) {
  for (uint32_t c = 0; c < units / 4; ++c) {
    WideCommand w;
    w.address = address;
    std::memcpy(w.command.data(), commands.data() + c * kCommandBytes, kCommandBytes);
    w.gouraud = p.gouraud;
    w.gouraud_colours = p.gouraud_colours;
    out.push_back(w);
  }
}

// By address, the commands of one address in the order they were made.
void sort_by_address(std::vector<WideCommand>& commands, std::vector<WideCommand>& spare) {
  stable_key_sort(commands, spare, [](const WideCommand& c) { return uint64_t(c.address); });
}

class Widening {
 public:
  Widening(const FrameCapture& capture, int32_t extra_columns, Captured3DFrame& frame, ModernPolysCounters& counters)
      : extra_(extra_columns), frame_(frame), counters_(counters), s_(scratch()) {
    candidates_.clear();
    order_.clear();
    const auto first_place = std::find_if(capture.polygons.begin(), capture.polygons.end(),
                                          [](const CapturePolygon& p) { return p.clipped && p.in_table; });
    if (first_place != capture.polygons.end()) defaults_ = extents_of(first_place->clip_extent);
    for (const CapturePolygon& p : capture.polygons) {
      const bool place = p.clipped && p.in_table;
      const Extents e = p.clipped ? extents_of(p.clip_extent) : defaults_;
      const bool widened = (p.clipped || p.replayed) && !p.part_model && reaches_sides(p, e);
      if (!widened && !place) continue;
      const uint32_t first = uint32_t(p.command_number) * 8;
      order_.push_back({draw_key(p), uint32_t(candidates_.size())});
      candidates_.push_back({&p, e, {first, first + (uint32_t(p.units) - 4) * 8}, list_of(p), widened, place});
    }
  }

  void run() {
    stable_key_sort(order_, s_.order_spare);
    gather_places();
    std::array<uint32_t, kLists> passed{};  // places of each list already behind in the order
    work_.clear();
    for (const Ordered& o : order_) {
      const Candidate& c = candidate(o);
      if (c.widened) work_.push_back({o.candidate, passed[c.list]});
      if (c.place) ++passed[c.list];
    }
    // The polygons are read out of frame order: each is fetched a few polygons ahead.
    constexpr size_t kAhead = 4;
    for (size_t k = 0; k < work_.size(); ++k) {
      if (k + kAhead < work_.size()) fetch(*candidates_[work_[k + kAhead].candidate].polygon);
      widen(candidates_[work_[k].candidate], work_[k].passed);
    }
    sort_by_address(frame_.insert_before, s_.before_spare);
    sort_by_address(frame_.insert_after, s_.after_spare);
    sort_by_address(frame_.replacing, s_.replacing_spare);
    if (!std::is_sorted(frame_.reclipped.begin(), frame_.reclipped.end()))
      stable_key_sort(frame_.reclipped, s_.addresses_spare, [](uint32_t address) { return uint64_t(address); });
  }

 private:
  const Candidate& candidate(const Ordered& o) const { return candidates_[o.candidate]; }

  // The places of each list in the widening's order, the lists one after the other.
  void gather_places() {
    for (const Ordered& o : order_)
      if (candidate(o).place) ++count_[candidate(o).list];
    uint32_t start = 0;
    for (size_t l = 0; l < kLists; ++l) {
      first_[l] = start;
      start += count_[l];
    }
    places_.resize(start);
    std::array<uint32_t, kLists> filled{};
    for (const Ordered& o : order_) {
      const Candidate& c = candidate(o);
      if (c.place) places_[first_[c.list] + filled[c.list]++] = c.place_at;
    }
  }

  // The polygon's commands for the widened window, into `out`; 0 units when none.
  uint32_t reclip(const CapturePolygon& p, const Extents& e, CommandArea& out) const {
    return reclip_polygon(p, e.x + extra_, e.y, int32_t(p.second_window_x) + extra_, int32_t(p.second_window_y), out,
                          false);
  }

  // `passed`: the places of its list that come before it in the widening's order.
  void widen(const Candidate& c, uint32_t passed) {
    const CapturePolygon& p = *c.polygon;
    const Extents& e = c.extents;
    CommandArea commands{};
    if (p.in_table) {
      const uint32_t units = reclip(p, e, commands);
      if (units == 0) return;
      append_command_addresses(p, frame_.reclipped);
      append_commands(p, uint32_t(p.command_number) * 8, commands, units, frame_.replacing);
      ++counters_.reclipped;
      return;
    }
    uint32_t units = 4;
    if (p.clipped) {
      units = reclip(p, e, commands);
      if (units == 0) return;
    } else {
      std::memcpy(commands.data(), p.commands.data(), kCommandBytes);
    }
    insert(p, c.list, passed, commands, units);
  }

  // Before the first game polygon of its list after it in the widening's order, else after the
  // last command of the last one; not at all when its list holds none.
  void insert(const CapturePolygon& p, uint16_t list, uint32_t passed, const CommandArea& commands, uint32_t units) {
    if (passed < count_[list]) {
      append_commands(p, places_[first_[list] + passed].first_address, commands, units, frame_.insert_before);
    } else if (count_[list] > 0) {
      append_commands(p, places_[first_[list] + count_[list] - 1].last_address, commands, units, frame_.insert_after);
    } else {
      return;
    }
    counters_.inserted += units / 4;
    if (p.replayed) counters_.inserted_replayed += units / 4;
  }

  const int32_t extra_;
  Captured3DFrame& frame_;
  ModernPolysCounters& counters_;
  Extents defaults_;
  Scratch& s_;
  std::vector<Candidate>& candidates_ = s_.candidates;  // in frame order
  std::vector<Ordered>& order_ = s_.order;               // the candidates in the widening's order
  std::vector<Place>& places_ = s_.places;               // by list, each list in the widening's order
  std::vector<Work>& work_ = s_.work;                    // the widened candidates in the widening's order
  std::array<uint32_t, kLists> count_{}, first_{};
};

}  // namespace

void append_command_addresses(const CapturePolygon& polygon, std::vector<uint32_t>& addresses) {
  for (uint32_t j = 0; j < polygon.units / 4u; ++j) addresses.push_back((uint32_t(polygon.command_number) + 4 * j) * 8);
}

void widen_capture(const FrameCapture& capture, int32_t extra_columns, Captured3DFrame& frame,
                   ModernPolysCounters& counters) {
  Widening(capture, extra_columns, frame, counters).run();
}

}  // namespace kelvarn::gfx
