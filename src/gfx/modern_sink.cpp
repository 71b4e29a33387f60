#include "gfx/modern_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/kex1_lists.h"
#include "gfx/kex1_scaled_walk.h"

namespace kelvarn::gfx {

namespace {

// Draw-mode bits 9-10 = 2: user clipping on, drawing inside.
bool clips_inside(uint32_t pmod) { return ((pmod >> 9) & 3) == 2; }

// The command's KEX1 fields and its clip in native dots.
ModernPolygon command_fields(const Prim& prim) {
  ModernPolygon p;
  p.kind = int32_t(prim.kind == 2 ? 1 : prim.kind);
  p.pmod = prim.pmod;
  p.colr = prim.colr;
  p.srca = prim.srca;
  p.tex_w = prim.tex_w;
  p.tex_h = prim.tex_h;
  p.flip = prim.flip;
  for (int i = 0; i < 4; ++i) p.native_clip[size_t(i)] = prim.sys_clip[i];
  if (clips_inside(prim.pmod)) {
    p.native_clip[0] = std::max(p.native_clip[0], prim.user_clip[0]);
    p.native_clip[1] = std::max(p.native_clip[1], prim.user_clip[1]);
    p.native_clip[2] = std::min(p.native_clip[2], prim.user_clip[2]);
    p.native_clip[3] = std::min(p.native_clip[3], prim.user_clip[3]);
  }
  return p;
}

void set_corner(ModernPolygon& p, int i, float x, float y) { p.corner[size_t(i)] = {x, -y, 1.0f, 0.0f}; }

bool is_rectangle(const Kex1Point (&v)[4]) {
  return v[0].y == v[1].y && v[3].y == v[2].y && v[0].x == v[3].x && v[1].x == v[2].x;
}

// A flat polygon over the command's pixels: a rectangle to its outer pixel edges, any other shape through
// its corner pixels' centres (dilated by the vertex stage).
ModernPolygon flat_quad(const Prim& prim, const Kex1Point (&v)[4], const uint16_t* gouraud) {
  ModernPolygon p = command_fields(prim);
  p.focal = 1.0f;
  p.seen = kSeenPlaced | kSeenFlat;
  if (gouraud != nullptr) {
    p.gouraud_on = 1;
    for (size_t i = 0; i < 4; ++i) p.gouraud[i] = gouraud[i];
  }
  if (is_rectangle(v)) {
    for (int i = 0; i < 4; ++i) {
      const Kex1Point here = v[i], across = v[(i + 2) % 4];
      // The side facing away from the opposite corner takes the pixel's far edge; on a tie B and C take
      // the right edge, C and D the bottom.
      const bool right = here.x > across.x || (here.x == across.x && (i == 1 || i == 2));
      const bool bottom = here.y > across.y || (here.y == across.y && (i == 2 || i == 3));
      set_corner(p, i, float(here.x + (right ? 1 : 0)), float(here.y + (bottom ? 1 : 0)));
    }
  } else {
    for (int i = 0; i < 4; ++i) set_corner(p, i, float(v[i].x) + 0.5f, float(v[i].y) + 0.5f);
    p.seen |= kSeenPixelCentres;
  }
  return p;
}

// A segment one pixel wide: half a pixel on each side of its centre line across the major axis, half a
// pixel beyond both end pixels' centres along it.
ModernPolygon flat_segment(const Prim& prim, Kex1Point a, Kex1Point b) {
  ModernPolygon p = command_fields(prim);
  p.focal = 1.0f;
  p.seen = kSeenPlaced | kSeenFlat;
  const float ax = float(a.x) + 0.5f, ay = float(a.y) + 0.5f, bx = float(b.x) + 0.5f, by = float(b.y) + 0.5f;
  const bool x_major = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
  if (x_major) {
    const float s = b.x >= a.x ? 0.5f : -0.5f;
    set_corner(p, 0, ax - s, ay - 0.5f);
    set_corner(p, 1, bx + s, by - 0.5f);
    set_corner(p, 2, bx + s, by + 0.5f);
    set_corner(p, 3, ax - s, ay + 0.5f);
  } else {
    const float s = b.y >= a.y ? 0.5f : -0.5f;
    set_corner(p, 0, ax - 0.5f, ay - s);
    set_corner(p, 1, bx - 0.5f, by + s);
    set_corner(p, 2, bx + 0.5f, by + s);
    set_corner(p, 3, ax + 0.5f, ay - s);
  }
  return p;
}

// A stored polygon placed at the command: its projection centre so that corner A lands on vA's pixel
// centre when it has none, else its centre relative to vA.
ModernPolygon placed_copy(const ModernPolygon& stored, const Prim& prim, Kex1Point a) {
  ModernPolygon p = stored;
  const ModernPolygon fields = command_fields(prim);
  p.kind = fields.kind;
  p.pmod = fields.pmod;
  p.colr = fields.colr;
  p.srca = fields.srca;
  p.tex_w = fields.tex_w;
  p.tex_h = fields.tex_h;
  p.flip = fields.flip;
  p.native_clip = fields.native_clip;
  if (std::isnan(stored.cx) || std::isnan(stored.cy)) {
    const auto& c = stored.corner[0];
    p.cx = float(a.x) + 0.5f - c[0] * stored.focal / c[2];
    p.cy = float(a.y) + 0.5f + c[1] * stored.focal / c[2];
  } else {
    p.cx = stored.cx + float(a.x);
    p.cy = stored.cy + float(a.y);
  }
  p.seen = kSeenPlaced;
  return p;
}

}  // namespace

std::vector<ModernPolygon> modern_kex1_polygons(std::span<const uint8_t> vram, std::span<const ModernPolygon> stored,
                                                int32_t limit) {
  std::vector<ModernPolygon> out;
  auto append = [&out](ModernPolygon p) {
    p.order = uint32_t(out.size());
    out.push_back(p);
  };
  Kex1Lists lists;
  walk_kex1_commands(vram, limit, lists, [&](Kex1Lists& l, const Prim& prim, uint32_t code, const Kex1Point (&v)[4],
                                             const uint16_t* gouraud) {
    if (prim.kind == 2) {
      const int segments = code == Kex1Code::kPolyline ? 4 : 1;
      for (int j = 0; j < segments; ++j) append(flat_segment(prim, v[j], v[(j + 1) % 4]));
      return;
    }
    const uint32_t address = l.command_address;
    const auto first = std::partition_point(stored.begin(), stored.end(),
                                            [address](const ModernPolygon& p) { return p.anchor < address; });
    auto last = first;
    while (last != stored.end() && last->anchor == address) ++last;
    if (first != last) {
      for (auto it = first; it != last; ++it)
        if (it->kind != -1 && it->corner[0][2] > 0) append(placed_copy(*it, prim, v[0]));
      return;
    }
    if (prim.kind == 0 && (prim.tex_w == 0 || prim.tex_h == 0)) return;
    append(flat_quad(prim, v, gouraud));
  });
  return out;
}

void scale_polygon_clip(ModernPolygon& p, const ScaleInfo& s) {
  p.clip[0] = first_output_pixel(p.native_clip[0], s.output_width, s.native_width);
  p.clip[1] = first_output_pixel(p.native_clip[1], s.output_height, s.native_height);
  p.clip[2] = last_output_pixel(p.native_clip[2], s.output_width, s.native_width);
  p.clip[3] = last_output_pixel(p.native_clip[3], s.output_height, s.native_height);
}

bool fold_depth_counters(DepthStats& stats, const uint32_t (&counters)[4], uint64_t capacity, uint64_t& wanted) {
  const uint64_t fragments = counters[0];
  stats.pictures += 1;
  stats.fragments += fragments;
  stats.most_in_picture = std::max(stats.most_in_picture, fragments);
  stats.most_in_pixel = std::max<uint64_t>(stats.most_in_pixel, counters[1]);
  stats.slow_sorted_pixels += counters[2];
  if (capacity >= fragments) return false;
  stats.pictures_over_buffer += 1;
  wanted = fragments + fragments / 4;
  return true;
}

void fold_sliver_counts(SliverCounters& c, uint32_t empty, uint32_t covered) {
  const uint64_t sum = uint64_t(empty) + covered;
  c.scans += 1;
  c.first_sum += empty;
  c.second_sum += covered;
  if (sum != 0) c.nonzero_scans += 1;
  c.largest_sum = std::max(c.largest_sum, sum);
}

float depth_tolerance(const char* value) {
  if (value == nullptr || *value == '\0') return 2.0f;
  char* end = nullptr;
  const float tolerance = std::strtof(value, &end);
  return end == value || !std::isfinite(tolerance) ? 2.0f : tolerance;
}

}  // namespace kelvarn::gfx
