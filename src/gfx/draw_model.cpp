/*
 * Turns one cached model into host polygons appended to the current list, with positions in camera
 * space. The vertices are transformed, projected and, where the context asks for it, lit in one
 * shared scratch list; then the polygons pass the skip, near, facing and depth tests in turn, and
 * the survivors get command words, colours and a running order number. The stages must keep this
 * order, as the tests read the near flags, screen points and cleared depths that projection
 * leaves. The scratch list is overwritten by the next model, so nothing may point into it after a
 * call.
 */
#include "gfx/draw_model.h"

#include <algorithm>
#include <array>
#include <vector>

#include "game/fixed_point.h"
#include "game/half_step.h"
#include "gfx/depth_by_method.h"
#include "gfx/facing_test.h"
#include "gfx/game_patterns.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_readers.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kSignTest = 0x06018DAA;   // the game's self-patched facing test
constexpr uint32_t kMirrorWord = 0x060198CE;  // the game's self-patched point-model mirror
constexpr uint16_t kMirrorNegates = 0x686B;
constexpr uint32_t kLightColours = 0x0601976C;  // u16 by light level -16..15
constexpr uint32_t kGouraudTables = 0x060D0080;  // four u16 colours by light level -16..15
constexpr uint32_t kPolygonKinds = 0x06018F50;   // u16 by (attribute >> 4) & 0x1E
constexpr uint32_t kAreaFlatControl = 0x92, kAreaHalfHeight = 0x1A;
constexpr uint16_t kTriangle = 0x0001, kFacingTest = 0x0010;
constexpr uint16_t kTexturedControl = 0x1002;
constexpr uint16_t kGouraudMode = 4;  // the low three bits of a gouraud draw mode
// 1/64 of a unit in 16.16 (1024 / 65536).
constexpr int32_t kCarNearLimit = 0x400;
constexpr size_t kSkippedCounter = 6, kNormalLitCounter = 25, kStaleGouraudCounter = 26, kPartlyNearCounter = 40;

// Filled in stages: transform_vertices sets x, y and z, project_vertices the next five fields, and
// draw_model the light colour, only for lit models. Entries are reused, so an unlit model may
// still hold an earlier model's light colours.
struct HostVertex {
  int32_t x = 0, y = 0, z = 0;  // camera space, 16.16
  int32_t zq = 0;               // z with its low 8 bits cleared
  uint8_t near = 0;
  int16_t sx = 0, sy = 0;  // from the screen centre; 0 for near vertices
  uint16_t light_colour = 0;
};

// The polygon's defaults, copied in: value-initialising it in place compiles to a string store
// that costs more than the copy.
constexpr HostPolygon kBlankPolygon{};

// Kept from call to call so that re-drawing the course allocates nothing per model.
std::vector<HostVertex> g_vertices;

// 16.16 to units. Scaling by a power of two after rounding to float gives the same bits as
// scaling exactly in double and rounding once, with one conversion fewer.
float units(int32_t v) { return float(v) * (1.0f / 65536); }

int32_t wrap_add(int32_t a, int32_t b) { return game::wrap_add(a, b); }
int32_t times64(int32_t v) { return int32_t(orv::shl32(uint32_t(v), 6)); }

// Point models skip the rotation: their vertices all take the matrix's depth, and the scale
// stretches y for a scaled card, else x. Other models go through the whole matrix.
void transform_vertices(const HostDrawContext& c, const CachedModel& model, bool point) {
  const HostMatrix& r = c.matrix;
  const int32_t tx = r[3], ty = r[7], tz = r[11];
  int32_t scale = c.scale;
  if (point && !c.card_scale && read_work16(kMirrorWord) == kMirrorNegates) scale = int32_t(0u - uint32_t(scale));
  const int32_t x_scale = int32_t(orv::shl32(uint32_t(scale), 22));
  // Only the 3x3 part is shifted; the translation stays, so the shift changes the model's size and
  // not its place.
  HostMatrix shifted = r;
  for (size_t row = 0; row < 3; ++row)
    for (size_t column = 0; column < 3; ++column)
      shifted[4 * row + column] = int32_t(orv::shl32(uint32_t(r[4 * row + column]), c.shift));
  for (size_t k = 0; k < g_vertices.size(); ++k) {
    const int32_t vx = model.vertices[3 * k], vy = model.vertices[3 * k + 1], vz = model.vertices[3 * k + 2];
    HostVertex& v = g_vertices[k];
    if (point && c.card_scale) {
      v.x = wrap_add(times64(vx), tx);
      v.y = wrap_add(orv::fx_mul(scale, times64(vy)), ty);
      v.z = tz;
    } else if (point) {
      v.x = wrap_add(orv::fx_mul(vx, x_scale), tx);
      v.y = wrap_add(times64(vy), ty);
      v.z = tz;
    } else {
      int32_t out[3];
      for (size_t row = 0; row < 3; ++row) {
        const int32_t* m = &shifted[4 * row];
        out[row] = wrap_add(game::fx_sum3(m[0], vx, m[1], vy, m[2], vz), m[3]);
      }
      v.x = out[0], v.y = out[1], v.z = out[2];
    }
  }
}

void project_vertices(int16_t focal, int32_t near_limit) {
  for (HostVertex& v : g_vertices) {
    // Clearing the bits rounds down, so the near test is coarse: with a limit of 0x401, a z of
    // 0x4FF counts as 0x400 and is near.
    v.zq = int32_t(uint32_t(v.z) & ~0xFFu);
    v.near = near_limit > v.zq;
    v.sx = v.sy = 0;
    if (v.near) continue;
    // The quotient carries 32 fraction bits, which the shifts below take off. With focal 256, z =
    // 4.0 and x = 1.0 it is 2^22, and 2^16 x 2^22 >> 32 gives 64, that is 256 x 1 / 4. y is
    // negated because it runs the other way on the screen.
    const int64_t d = game::div_saturate(int64_t(focal) * (int64_t(1) << 32), v.z);
    v.sx = int16_t(uint16_t(uint64_t((int64_t(v.x) * d) >> 32)));
    v.sy = int16_t(uint16_t(uint64_t((int64_t(int32_t(0u - uint32_t(v.y))) * d) >> 32)));
  }
}

// Minus det[A; B; C] of the 16.16 positions, exactly: the facing cross of corners at any depth.
double minus_determinant(const HostVertex& a, const HostVertex& b, const HostVertex& c) {
  using Wide = __int128;
  // The products of three 32-bit values need about 96 bits. The final rounding to double keeps the
  // sign, and zero stays zero.
  const Wide det = Wide(a.x) * (Wide(b.y) * c.z - Wide(b.z) * c.y) - Wide(a.y) * (Wide(b.x) * c.z - Wide(b.z) * c.x) +
                   Wide(a.z) * (Wide(b.x) * c.y - Wide(b.y) * c.x);
  return double(-det);
}

// Judges by the first three corners. Screen points serve only where projection gave real ones; a
// near corner's is 0, so the determinant of the camera positions decides instead. The car test
// asks for positive depths rather than the near flags.
bool facing_drops(const HostDrawContext& c, const std::array<const HostVertex*, 4>& v, uint16_t sign_test) {
  const HostVertex &a = *v[0], &b = *v[1], &cc = *v[2];
  if (c.car_test) {
    if (a.z > 0 && b.z > 0 && cc.z > 0) {
      std::array<std::array<double, 3>, 3> corners;
      for (size_t k = 0; k < 3; ++k) corners[k] = {double(v[k]->x), double(v[k]->y), double(v[k]->z)};
      return faces_away(float_facing_cross(corners, c.focal), sign_test);
    }
    return faces_away(minus_determinant(a, b, cc), sign_test);
  }
  if (!a.near && !b.near && !cc.near)
    return faces_away(screen_cross({a.sx, b.sx, cc.sx}, {a.sy, b.sy, cc.sy}), sign_test);
  return minus_determinant(a, b, cc) >= 0;
}

// Whether the near-plane rule drops the polygon; a polygon partly near under the game's
// near-dropping modes is counted.
bool near_drops(const HostDrawContext& c, const std::array<const HostVertex*, 4>& v) {
  // With two corners near, depth mode 0 keeps the polygon, while the other modes drop and count
  // it; with all four near both drop it, uncounted.
  if (c.whole) return false;
  const int nears = v[0]->near + v[1]->near + v[2]->near + v[3]->near;
  if (c.depth_mode == 0) return nears == 4;
  if (nears == 0) return false;
  if (nears < 4) ++host_draw_counters().at[kPartlyNearCounter];
  return true;
}

bool depth_drops(const HostDrawContext& c, int32_t depth) {
  if (c.full_distance || c.whole) return false;
  // A depth equal to the limit is dropped in mode 0 and kept in the others.
  return c.depth_mode == 0 ? depth >= c.depth_limit : depth > c.depth_limit;
}

// Chosen by fill_by_kind and carried out by fill_colours, which still needs a gouraud draw mode.
enum class Colours { none, by_normal, by_vertex_lights };

// The command words of the polygon's kind; false for a kind outside the game's table.
bool fill_by_kind(HostPolygon& p, Colours& colours, const CachedPolygon& polygon, const CachedModel& model,
                  uint16_t flat_control) {
  const auto flat = [&](uint16_t draw_mode) {
    p.control = flat_control;
    p.draw_mode = draw_mode;
    p.colour = polygon.colour_word;
  };
  const auto textured = [&] {
    // The colour word is a signed byte offset: 0xFFF8 reads the entry 8 bytes below the texture
    // base.
    const uint32_t entry = uint32_t(orv::sext16(polygon.colour_word)) + model.texture_base;
    p.draw_mode = uint16_t(read_work16(entry));
    p.colour = uint16_t(read_work16(entry + 2));
    p.source = uint16_t(read_work16(entry + 4));
    p.size = uint16_t(read_work16(entry + 6));
    // Attribute bits 12 and 13 land in control bits 4 and 5, so attribute 0x1000 gives 0x1012.
    p.control = uint16_t(kTexturedControl | ((polygon.attribute >> 8) & 0x30));
  };
  colours = Colours::none;
  // Attribute bits 5 to 8 pick one of 16 table words; 0x00A0 gives byte offset 10, the sixth.
  switch (read_work16(kPolygonKinds + ((polygon.attribute >> 4) & 0x1E))) {
    case 62: flat(0x04C0); return true;
    case 78: flat(0x05C0); return true;
    case 94: flat(0x04C4), colours = Colours::by_normal; return true;
    case 166: flat(0x04C4), colours = Colours::by_vertex_lights; return true;
    case 122: textured(); return true;
    case 150: textured(), colours = Colours::by_normal; return true;
    case 182: textured(), colours = Colours::by_vertex_lights; return true;
    default: return false;
  }
}

void fill_colours(HostPolygon& p, Colours colours, const HostDrawContext& c, const CachedPolygon& polygon,
                  const std::array<const HostVertex*, 4>& v, bool lit) {
  const bool gouraud = (p.draw_mode & 7) == kGouraudMode;
  if (colours == Colours::by_normal) {
    ++host_draw_counters().at[kNormalLitCounter];
    if (!gouraud) return;
    p.gouraud = 1;
    // Four colours take 8 bytes a level, and negative levels lie below the base: level -16 reads
    // at 0x060D0000.
    const uint32_t table = kGouraudTables + uint32_t(8 * vertex_light(c, polygon.normal, c.area));
    for (uint32_t k = 0; k < 4; ++k) p.gouraud_colours[k] = uint16_t(read_work16(table + 2 * k));
  } else if (colours == Colours::by_vertex_lights && gouraud) {
    // Without lighting the vertices' colours would be left from another model, so gouraud stays
    // off.
    if (!lit) {
      ++host_draw_counters().at[kStaleGouraudCounter];
      return;
    }
    p.gouraud = 1;
    const CornerPattern order = colour_pattern(uint8_t(polygon.attribute >> 8));
    for (size_t k = 0; k < 4; ++k) p.gouraud_colours[k] = v[order[k]]->light_colour;
  }
}

void reserve_for(std::vector<HostPolygon>& list, size_t more) {
  const size_t needed = list.size() + more;
  // At least doubling keeps a run of small models from reallocating at each one: 90 held of 100
  // with 20 more reserves 200, not 110.
  if (list.capacity() < needed) list.reserve(std::max(needed, 2 * list.capacity()));
}

}  // namespace

void draw_model(const HostDrawContext& c, uint32_t address, bool point) {
  const CachedModel& model = cached_model(address, point);
  if (!model.valid) return;
  HostDrawState& host = host_draw_state();
  g_vertices.resize(model.vertices.size() / 3);
  transform_vertices(c, model, point);
  int32_t near_limit = c.near_limit;
  // A listed car body may come closer before it is cut, unless the camera is inside it; the
  // minimum never raises the context's limit.
  if (c.car_test && host.car_models.bodies.contains(address) && !camera_inside_model(c, model, 0))
    near_limit = std::min(near_limit, kCarNearLimit);
  project_vertices(c.focal, near_limit);
  const bool lit = (c.depth_mode == 1 || c.car_test) && !model.normals.empty();
  if (lit) {
    for (size_t k = 0; k < g_vertices.size(); ++k) {
      const std::array<int32_t, 3> normal = {model.normals[3 * k], model.normals[3 * k + 1], model.normals[3 * k + 2]};
      g_vertices[k].light_colour = uint16_t(read_work16(kLightColours + uint32_t(2 * vertex_light(c, normal, c.area))));
    }
  }
  const auto sign_test = uint16_t(read_work16(kSignTest));
  const auto flat_control = uint16_t(read_work16(c.area + kAreaFlatControl));
  const auto half_height = uint16_t(read_work16(c.area + kAreaHalfHeight));
  const uint8_t not_car = c.car_set_flag && !host.car_models.all.contains(address);
  std::vector<HostPolygon>& out = current_host_polygons();
  reserve_for(out, model.polygons.size());
  for (size_t i = 0; i < model.polygons.size(); ++i) {
    const CachedPolygon& polygon = model.polygons[i];
    // The skip list may be shorter than the model; polygons past its end are drawn.
    if (c.skip && i < c.skip->size() && (*c.skip)[i]) {
      ++host_draw_counters().at[kSkippedCounter];
      continue;
    }
    const bool triangle = polygon.attribute & kTriangle;
    std::array<const HostVertex*, 4> v;
    for (size_t k = 0; k < 4; ++k) v[k] = &g_vertices[polygon.corners[k]];
    if (near_drops(c, v)) continue;
    if ((polygon.attribute & kFacingTest) && !c.whole && facing_drops(c, v, sign_test)) continue;
    const int32_t depth = depth_by_method(triangle, polygon.attribute, {v[0]->zq, v[1]->zq, v[2]->zq, v[3]->zq});
    if (depth_drops(c, depth)) continue;
    // Made in place in the list (its capacity reserved above), so each polygon is written once.
    HostPolygon& p = out.emplace_back(kBlankPolygon);
    Colours colours;
    // An unknown kind takes its entry back out before an order number is used or its index
    // reported.
    if (!fill_by_kind(p, colours, polygon, model, flat_control)) {
      out.pop_back();
      continue;
    }
    fill_colours(p, colours, c, polygon, v, lit);
    // Quads outside depth mode 0 keep their corner order; triangles and mode 0 take the order the
    // attribute's high byte names.
    const CornerPattern order =
        triangle || c.depth_mode == 0 ? capture_pattern(uint8_t(polygon.attribute >> 8)) : kPlainPattern;
    for (size_t k = 0; k < 4; ++k) {
      const HostVertex& corner = *v[order[k]];
      p.vertices[k] = {units(corner.x), units(corner.y), units(corner.z)};
    }
    p.point = point;
    p.card = point && c.card;
    p.focal = c.focal;
    p.slave = c.slave;
    p.list_byte = c.list_byte;
    p.near = near_limit;
    p.depth = depth;
    // Flipping the top bit makes signed comparison follow the unsigned count: 0 becomes the lowest
    // int32_t and 0x80000000 becomes 0.
    p.order = int32_t(host.order++ ^ 0x80000000u);
    p.model = address;
    p.half_height = half_height;
    p.not_car = not_car;
    // Reports the index within the model, which differs from the place in the list once polygons
    // are dropped.
    if (c.emitted) c.emitted->push_back(uint32_t(i));
  }
}

}  // namespace kelvarn::gfx
