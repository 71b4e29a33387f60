#include "gfx/wide_commands.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "gfx/clip_cut.h"
#include "gfx/reclip.h"

namespace kelvarn::gfx {
namespace {

constexpr uint8_t kSecondWindow = 0x40;  // attribute bit 6: clipped against the second window

struct Extents {
  int32_t x = 176, y = 120;  // the game's 4:3 window when the capture names none
};

Extents extents_of(uint32_t clip_extent) { return {point_x(clip_extent), point_y(clip_extent)}; }

// The order the widening takes polygons in, and finds their places by: the farther depth bucket
// first, then the capture's order.
struct DrawKey {
  int64_t depth = 0;
  uint32_t index = 0;
  uint32_t position = 0;  // in the capture's list, for polygons of the same index
  auto operator<=>(const DrawKey&) const = default;
};

DrawKey draw_key(const CapturePolygon& p, size_t position) {
  return {-2 * int64_t(p.bucket_depth / 2048), p.index, uint32_t(position)};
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

// Which list of which view a polygon is drawn with.
uint32_t list_of(const CapturePolygon& p) { return uint32_t(p.view) << 8 | p.list_byte; }

// A game polygon a polygon outside the table may be drawn beside.
struct Place {
  uint32_t list;
  DrawKey key;
  const CapturePolygon* polygon;
  auto operator<=>(const Place& other) const { return std::tie(list, key) <=> std::tie(other.list, other.key); }
};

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

bool by_address(const WideCommand& a, const WideCommand& b) { return a.address < b.address; }

class Widening {
 public:
  Widening(const FrameCapture& capture, int32_t extra_columns, Captured3DFrame& frame, ModernPolysCounters& counters)
      : capture_(capture), extra_(extra_columns), frame_(frame), counters_(counters) {}

  void run() {
    std::vector<std::pair<DrawKey, const CapturePolygon*>> order;
    for (size_t i = 0; i < capture_.polygons.size(); ++i) {
      const CapturePolygon& p = capture_.polygons[i];
      if (p.clipped && p.in_table) {
        if (places_.empty()) defaults_ = extents_of(p.clip_extent);
        places_.push_back({list_of(p), draw_key(p, i), &p});
      }
      if ((p.clipped || p.replayed) && !p.part_model) order.emplace_back(draw_key(p, i), &p);
    }
    std::sort(places_.begin(), places_.end());
    std::sort(order.begin(), order.end());
    for (const auto& [key, polygon] : order) widen(*polygon, key);
    std::stable_sort(frame_.insert_before.begin(), frame_.insert_before.end(), by_address);
    std::stable_sort(frame_.insert_after.begin(), frame_.insert_after.end(), by_address);
    std::stable_sort(frame_.replacing.begin(), frame_.replacing.end(), by_address);
    std::sort(frame_.reclipped.begin(), frame_.reclipped.end());
  }

 private:
  // The polygon's commands for the widened window, into `out`; 0 units when none.
  uint32_t reclip(const CapturePolygon& p, const Extents& e, CommandArea& out) const {
    return reclip_polygon(p, e.x + extra_, e.y, int32_t(p.second_window_x) + extra_, int32_t(p.second_window_y), out,
                          false);
  }

  void widen(const CapturePolygon& p, const DrawKey& key) {
    const Extents e = p.clipped ? extents_of(p.clip_extent) : defaults_;
    const PointBox box = point_box(p);
    if ((box.x1 <= e.x && box.x0 >= -e.x) || box.y0 > e.y || box.y1 < -e.y) return;
    CommandArea commands{};
    if (p.in_table) {
      const int32_t second = int32_t(p.second_window_x);
      if ((p.attribute & kSecondWindow) && box.x1 < second && box.x0 > -second) return;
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
    insert(p, key, commands, units);
  }

  // Before the nearest-after game polygon of its list in the widening's order, else after the
  // last command of the last one; not at all when its list holds none.
  void insert(const CapturePolygon& p, const DrawKey& key, const CommandArea& commands, uint32_t units) {
    const uint32_t list = list_of(p);
    const auto next = std::upper_bound(places_.begin(), places_.end(), Place{list, key, nullptr});
    if (next != places_.end() && next->list == list) {
      append_commands(p, uint32_t(next->polygon->command_number) * 8, commands, units, frame_.insert_before);
    } else if (next != places_.begin() && std::prev(next)->list == list) {
      const CapturePolygon& last = *std::prev(next)->polygon;
      append_commands(p, (uint32_t(last.command_number) + last.units - 4) * 8, commands, units, frame_.insert_after);
    } else {
      return;
    }
    counters_.inserted += units / 4;
    if (p.replayed) counters_.inserted_replayed += units / 4;
  }

  const FrameCapture& capture_;
  const int32_t extra_;
  Captured3DFrame& frame_;
  ModernPolysCounters& counters_;
  Extents defaults_;
  std::vector<Place> places_;  // the clipped in-table polygons by list, then in the widening's order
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
