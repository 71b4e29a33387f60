// page_06019000.cpp: routines at 0x06019000-0x06019fff.
#include "game/port/page_06019000.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "game/clip_order.h"
#include "game/command_table.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/half_step.h"
#include "game/near_plane_four.h"
#include "game/polygon_corners.h"
#include "game/polygon_work.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601a000.h"
#include "game/port_stack.h"
#include "game/render_hooks.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kColourPatterns = 0x060190A8;  // s16 by (attribute high byte & 0xE)
constexpr uint32_t kLightColours = 0x0601976C;    // u16 colour words of lighting values -16 to 15
constexpr uint16_t kSignNegate = 0x686B, kSignKeep = 0x6863;  // "neg" and "mov" at 0x060198CE
constexpr uint32_t kCommandGouraud = 28;
constexpr uint32_t kFacingTest = 0x0010, kTriangle = 0x0001;
constexpr int64_t kLightSaturation = int64_t(1) << 36;

orv::Machine& mem() { return orv::Machine::instance(); }

int32_t s32(uint32_t address) { return int32_t(mem().read32(address)); }
int32_t s16(uint32_t address) { return orv::sext16(mem().read16(address)); }

struct ViewPoint {
  int32_t x, y, z;
};

// The area's converted matrix, read once for a model's vertices (the transforms write only the
// vertex buffer).
struct ConvertedMatrix {
  int32_t row[3][4];
};

ConvertedMatrix converted_matrix(uint32_t area) {
  ConvertedMatrix c;
  for (uint32_t row = 0; row < 3; ++row)
    for (uint32_t k = 0; k < 4; ++k) c.row[row][k] = s32(area + GeometryArea::kConverted + 16 * row + 4 * k);
  return c;
}

// Runs body(in, out, slot) on count model vertices (three s16, 6 bytes apart) and their
// ScreenVertex slots, through the host bytes when each table lies wholly in one RAM image, else
// through the bus; nothing for a count below 1.
template <typename Body>
[[gnu::always_inline]] inline void for_each_vertex(uint32_t vertex, uint32_t slot, int32_t count, Body body) {
  if (count <= 0) return;
  uint8_t* const in = mem().host_pointer(vertex, 6 * uint32_t(count));
  uint8_t* const out = mem().host_pointer(slot, ScreenVertex::kSize * uint32_t(count));
  if (in && out) {
    for (uint32_t i = 0; i < uint32_t(count); ++i)
      body(GuestRecord(in + 6 * i, vertex + 6 * i),
           GuestRecord(out + ScreenVertex::kSize * i, slot + ScreenVertex::kSize * i), slot + ScreenVertex::kSize * i);
    return;
  }
  for (uint32_t i = 0; i < uint32_t(count); ++i)
    body(GuestRecord(nullptr, vertex + 6 * i), GuestRecord(nullptr, slot + ScreenVertex::kSize * i),
         slot + ScreenVertex::kSize * i);
}

// The near-plane transform four vertices at a time in vector lanes, from the first vertex on, while
// this CPU runs that form and both tables lie in one RAM image without overlapping (one vertex's
// slot written before a later vertex is read would change it); a group the vector divide does not
// cover goes through the one-vertex form (each). The vertex hook reads no guest memory, so it may
// follow its group's stores. Returns the vertices done.
template <typename Each>
uint32_t transform_near_fours(const NearPlaneTerms& terms, uint32_t vertex, uint32_t slot, int32_t count, Each each) {
  if (count < 4 || !near_plane_four_runs()) return 0;
  const uint32_t n = uint32_t(count) & ~3u;
  uint8_t* const in = mem().host_pointer(vertex, 6 * n);
  uint8_t* const out = mem().host_pointer(slot, ScreenVertex::kSize * n);
  if (!in || !out) return 0;
  const uintptr_t in_at = reinterpret_cast<uintptr_t>(in), out_at = reinterpret_cast<uintptr_t>(out);
  if (in_at < out_at + ScreenVertex::kSize * n && out_at < in_at + 6 * n) return 0;
  const auto slot_at = [slot](uint32_t k) { return slot + ScreenVertex::kSize * k; };
  int32_t view[3][4];
  for (uint32_t i = 0; i < n; i += 4) {
    if (!near_plane_four(terms, in + 6 * i, out + ScreenVertex::kSize * i, view)) {
      for (uint32_t k = i; k < i + 4; ++k)
        each(GuestRecord(in + 6 * k, vertex + 6 * k), GuestRecord(out + ScreenVertex::kSize * k, slot_at(k)), slot_at(k));
      continue;
    }
    for (uint32_t k = 0; k < 4; ++k) render_hooks().capture_vertex(slot_at(i + k), view[0][k], view[1][k], view[2][k]);
  }
  return n;
}

int32_t s16(const GuestRecord& record, uint32_t offset) { return orv::sext16(record.read16(offset)); }

// A model vertex (three s16) through the converted matrix. Inlined: returned from a call, the
// point went back through two 4-byte stores and one 8-byte load of the stack, a stalled load.
[[gnu::always_inline]] inline ViewPoint view_of(const ConvertedMatrix& c, const GuestRecord& vertex) {
  const int32_t v[3] = {s16(vertex, 0), s16(vertex, 2), s16(vertex, 4)};
  int32_t out[3];
  for (uint32_t row = 0; row < 3; ++row) {
    const int32_t* r = c.row[row];
    out[row] = wrap_add(r[3], fx_sum3(r[0], v[0], r[1], v[1], r[2], v[2]));
  }
  return {out[0], out[1], out[2]};
}

struct Screen {
  int32_t x, y;
};

// Projects a view point by focal length / z as the divider does.
[[gnu::always_inline]] inline Screen project(int64_t focal, const ViewPoint& p) {
  const int64_t factor = div_saturate(focal * (int64_t(1) << 32), p.z);
  return {int32_t((int64_t(p.x) * factor) >> 32), int32_t((int64_t(wrap_neg(p.y)) * factor) >> 32)};
}

int64_t focal_length(uint32_t area) { return s16(area + GeometryArea::kFocal); }

void write_point(const GuestRecord& slot, int32_t x, int32_t y) {
  slot.write16(ScreenVertex::kPoint, uint32_t(x));
  slot.write16(ScreenVertex::kPoint + 2, uint32_t(y));
}

uint32_t coarse(int32_t z) { return uint32_t(z) & ~0xFFu; }

// Stores the coarse z, with code 2 when it is nearer than the near distance; true when the vertex
// is to be projected.
bool store_coarse_z(const GuestRecord& slot, int32_t view_z, int32_t near) {
  const uint32_t z = coarse(view_z);
  const bool projected = int32_t(z) >= near;
  slot.write32(ScreenVertex::kZ, projected ? z : z + kClipNear);
  return projected;
}

// The plain transform: only the near code; variant 1 adds the car parts' screen offset.
void transform_model_vertices(uint32_t area, uint32_t model, uint32_t variant) {
  orv::Machine& m = mem();
  const int32_t count = s16(model + PolygonModel::kVertexCount);
  const int32_t near = s32(area + GeometryArea::kNear);
  const uint32_t vertex = m.read32(model + PolygonModel::kVertices);
  const uint32_t slot = m.read32(area + GeometryArea::kVertexBuffer);
  const ConvertedMatrix matrix = converted_matrix(area);
  const int64_t focal = focal_length(area);
  const int32_t offset_x = variant == 1 ? s16(area + GeometryArea::kScreenOffset) : 0;
  const int32_t offset_y = variant == 1 ? s16(area + GeometryArea::kScreenOffset + 2) : 0;
  const auto each = [&](const GuestRecord& in, const GuestRecord& out, uint32_t at) __attribute__((always_inline)) {
    const ViewPoint p = view_of(matrix, in);
    render_hooks().capture_vertex(at, p.x, p.y, p.z);
    if (!store_coarse_z(out, p.z, near)) return;
    const Screen s = project(focal, p);
    write_point(out, wrap_add(s.x, offset_x), wrap_add(s.y, offset_y));
  };
  for_each_vertex(vertex, slot, count, each);
}

// The point transform: camera-facing points at the caller's matrix's origin. Mode 0 scales y,
// mode 1 scales x.
void transform_points(uint32_t area, uint32_t model, int32_t scale, uint32_t mode) {
  orv::Machine& m = mem();
  const uint32_t matrix = m.read32(area + GeometryArea::kMatrix);
  const int32_t near = s32(area + GeometryArea::kNear);
  const int32_t count = s16(model + PolygonModel::kVertexCount);
  const uint32_t point = m.read32(model + PolygonModel::kVertices);
  const uint32_t slot = m.read32(area + GeometryArea::kVertexBuffer);
  if (count <= 0) return;
  const int32_t tx = s32(matrix + Matrix34::translation(0)), ty = s32(matrix + Matrix34::translation(1));
  const int32_t tz = s32(matrix + Matrix34::translation(2));
  const int64_t focal = focal_length(area);
  const auto each = [&](const GuestRecord& in, const GuestRecord& out, uint32_t at) __attribute__((always_inline)) {
    const int32_t px = s16(in, 0), py = s16(in, 2);
    const auto times64 = [](int32_t c) { return int32_t(orv::shl32(uint32_t(c), 6)); };
    ViewPoint p{0, 0, tz};
    if (mode == 0) {
      p.x = wrap_add(tx, times64(px));
      p.y = wrap_add(ty, orv::fx_mul(times64(py), scale));
    } else {
      p.x = wrap_add(tx, orv::fx_mul(px, scale));
      p.y = wrap_add(ty, times64(py));
    }
    render_hooks().capture_vertex(at, p.x, p.y, p.z);
    if (!store_coarse_z(out, p.z, near)) return;
    const Screen s = project(focal, p);
    write_point(out, s.x, s.y);
  };
  for_each_vertex(point, slot, count, each);
}

// Prepares the running CPU's area for a point object: no matrix conversion.
uint32_t begin_point_object(uint32_t matrix, uint32_t model) {
  orv::Machine& m = mem();
  render_hooks().capture_model_begin(0, model);
  render_hooks().capture_points_begin();
  const uint32_t area = running_geometry_area();
  m.write32(area + GeometryArea::kMatrix, matrix);
  m.write32(area + GeometryArea::kModel, model);
  m.write16(area + GeometryArea::kVerticesBegun, m.read16(area + GeometryArea::kVerticesBegun) + 4);
  m.write16(area + GeometryArea::kPolygonsBegun, m.read16(area + GeometryArea::kPolygonsBegun) + 1);
  m.write32(area + GeometryArea::kTextures, m.read32(model + PolygonModel::kTextureTable) + 8);
  return area;
}

// Emits the point model's one quadrilateral.
void begin_point_model(uint32_t work, uint32_t area) {
  orv::Machine& m = mem();
  m.write32(work + kWorkArea, area);
  const uint32_t stream = m.read32(m.read32(area + GeometryArea::kModel) + PolygonModel::kStream);
  if (!command_room(area)) return;
  m.write32(area + GeometryArea::kAttribute, m.read32(stream));  // attribute and colour words
  m.write32(work + PolygonWork::kStream, stream + 4);
  f_06018b16(work);
}

// The second CPU's emitters: no near tally, no far test, an insertion that never drops.
void emit_one_colour(uint32_t work, uint32_t corners) {
  orv::Machine& m = mem();
  const uint32_t area = work_area(work);
  const uint32_t buffer = m.read32(area + GeometryArea::kVertexBuffer);
  if (corners == 4) f_06018bac(work, buffer);
  else f_06018bc8(work, buffer);
  const PolygonCorners c = polygon_corners(work, corners);
  if (has_near_vertex(c)) return;
  const uint32_t attribute = area_attribute(area);
  if ((attribute & kFacingTest) && faces_away(work, c)) return;
  const uint32_t number = m.read16(area + GeometryArea::kNextCommand);
  f_06018f34(work, number);
  write_pattern_points(work, c, attribute >> 8);
  const uint32_t depth = polygon_depth(c, attribute);
  f_06018ef8(work, number, depth);
  render_hooks().capture_command(work);
  advance_command(area, 4);
}


// The matrix rows and the light vector of the lighting values, read once for a model's vertices
// (the vertex lighting writes only the area's normal and the vertex buffer).
struct LightTerms {
  int32_t row[3][3];
  int32_t light[3];
};

LightTerms light_terms(uint32_t area, uint32_t matrix) {
  LightTerms t;
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t k = 0; k < 3; ++k) t.row[row][k] = s32(matrix + 16 * row + 4 * k);
    t.light[row] = s32(area + GeometryArea::kLight + 4 * row);
  }
  return t;
}

// The lighting value, -16 to 15, of a normal.
int32_t light_level(const LightTerms& t, const int32_t (&normal)[3]) {
  uint64_t d = 0;
  for (uint32_t row = 0; row < 3; ++row) {
    const int32_t* r = t.row[row];
    d += mac_term(fx_sum3(r[0], normal[0], r[1], normal[1], r[2], normal[2]), t.light[row]);
  }
  const int64_t dot = int64_t(d);
  if (dot < -kLightSaturation) return -16;
  if (dot >= kLightSaturation) return 15;
  return int32_t(dot >> 32);
}

// The lighting value of the area's normal.
int32_t light_level(const LightTerms& t, uint32_t area) {
  const GuestRecord a = area_record(area);
  const int32_t normal[3] = {int32_t(a.read32(GeometryArea::kNormal)), int32_t(a.read32(GeometryArea::kNormal + 4)),
                             int32_t(a.read32(GeometryArea::kNormal + 8))};
  return light_level(t, normal);
}

// ----- near-plane cuts -----

constexpr uint32_t kCrossingP = 96, kCrossingQ = 112;  // the area's two spare ScreenVertex slots

// Corners of a cut piece: the work's vertices V0-V3 as they were, then the crossings P and Q.
enum Corner : uint8_t { V0, V1, V2, V3, P, Q };
enum class Pattern : uint8_t { keep, zero, three };

// One emitted piece: a quadrilateral or a triangle, with the point pattern set before it.
struct CutPiece {
  uint8_t corners;  // 0 (none), 3 or 4
  Corner at[4];
  Pattern pattern;
};

// A cut: the edges of P and Q (from the vertex in front to the one behind), and the pieces.
// With a diagonal, z(nearer) < z(farther) emits the pieces, otherwise the alternate pieces.
struct CutPlan {
  Corner p_front, p_behind, q_front, q_behind;
  bool diagonal;
  Corner nearer, farther;
  CutPiece pieces[2], alternate[2];
};

constexpr CutPiece quad(Corner a, Corner b, Corner c, Corner d, Pattern pattern = Pattern::keep) {
  return {4, {a, b, c, d}, pattern};
}
constexpr CutPiece triangle(Corner a, Corner b, Corner c, Pattern pattern) { return {3, {a, b, c, V0}, pattern}; }
constexpr CutPiece kNone{0, {}, Pattern::keep};

constexpr CutPlan two_pieces(Corner pf, Corner pb, Corner qf, Corner qb, Corner nearer, Corner farther,
                             CutPiece a, CutPiece b, CutPiece alt_a, CutPiece alt_b) {
  return {pf, pb, qf, qb, true, nearer, farther, {a, b}, {alt_a, alt_b}};
}
constexpr CutPlan one_piece(Corner pf, Corner pb, Corner qf, Corner qb, CutPiece a) {
  return {pf, pb, qf, qb, false, V0, V0, {a, kNone}, {kNone, kNone}};
}

// Sets the point-pattern index in bits 1-3 of the attribute word's first byte.
void set_point_pattern(uint32_t area, Pattern pattern) {
  if (pattern == Pattern::keep) return;
  const uint32_t at = area + GeometryArea::kAttribute;
  const uint32_t cleared = mem().read8(at) & ~0x0Eu;
  mem().write8(at, pattern == Pattern::three ? cleared | 0x06 : cleared);
}

void run_cut(uint32_t work, const CutPlan& plan) {
  orv::Machine& m = mem();
  const uint32_t area = work_area(work);
  uint32_t slot[6];
  for (uint32_t k = 0; k < 4; ++k) slot[k] = m.read32(work + PolygonWork::vertex(k));
  slot[P] = area + kCrossingP;
  slot[Q] = area + kCrossingQ;
  f_0601947c(area, slot[plan.p_front], slot[plan.p_behind], slot[P]);
  f_0601947c(area, slot[plan.q_front], slot[plan.q_behind], slot[Q]);
  const bool nearer =
      !plan.diagonal || s32(slot[plan.nearer] + ScreenVertex::kZ) < s32(slot[plan.farther] + ScreenVertex::kZ);
  for (const CutPiece& piece : nearer ? plan.pieces : plan.alternate) {
    if (piece.corners == 0) continue;
    set_point_pattern(area, piece.pattern);
    for (uint32_t k = 0; k < piece.corners; ++k) m.write32(work + PolygonWork::vertex(k), slot[piece.at[k]]);
    if (piece.corners == 4) f_06018cac(work);
    else f_06018ce8(work);
  }
}

constexpr Pattern k3 = Pattern::three, k0 = Pattern::zero;


// ----- 2D clip decision -----

// PolygonWork fields of a clip: the screen box (later the four points to write), the X bound,
// and the packed outcodes (later the Y bound).
constexpr uint32_t kBoxMinX = 4, kBoxMaxX = 8, kBoxMinY = 12, kBoxMaxY = 16;
constexpr uint32_t kClipBoundX = 32, kWorkOutcodes = 36;
constexpr uint32_t kOuterWindowMode = 0x0040;

uint32_t slot_address(uint32_t work, uint32_t k) { return mem().read32(work + PolygonWork::vertex(k)); }
uint32_t slot_point(uint32_t work, uint32_t k) { return mem().read32(slot_address(work, k)); }
bool slot_off_screen(uint32_t work, uint32_t k) {
  return mem().read8(slot_address(work, k) + ScreenVertex::kZ + 3) & kClipOffScreen;
}

uint32_t outcode(int32_t x, int32_t y, int32_t bound_x, int32_t bound_y) {
  return (x > bound_x ? 8u : 0u) | (x < wrap_neg(bound_x) ? 4u : 0u) | (y > bound_y ? 2u : 0u) |
         (y < wrap_neg(bound_y) ? 1u : 0u);
}

struct Box {
  int32_t min_x, max_x, min_y, max_y;
};

// The corners' screen box, written into the work.
Box write_screen_box(GuestRecord w, const PolygonCorners& c) {
  Box b{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (uint32_t k = 0; k < c.n; ++k) {
    b.min_x = std::min(b.min_x, point_x(c.point[k]));
    b.max_x = std::max(b.max_x, point_x(c.point[k]));
    b.min_y = std::min(b.min_y, point_y(c.point[k]));
    b.max_y = std::max(b.max_y, point_y(c.point[k]));
  }
  w.write32(kBoxMinX, uint32_t(b.min_x));
  w.write32(kBoxMaxX, uint32_t(b.max_x));
  w.write32(kBoxMinY, uint32_t(b.min_y));
  w.write32(kBoxMaxY, uint32_t(b.max_y));
  return b;
}

// The first n slots' screen box into the work.
void polygon_screen_box(uint32_t work, uint32_t n) { write_screen_box(work_record(work), polygon_corners(work, n)); }

Box screen_box(uint32_t work) {
  return {s32(work + kBoxMinX), s32(work + kBoxMaxX), s32(work + kBoxMinY), s32(work + kBoxMaxY)};
}

// Whether the box lies wholly outside the packed half extents.
bool box_outside(const Box& b, uint32_t extents) {
  const int32_t w = point_x(extents), h = point_y(extents);
  return b.min_x > w || b.max_x < -w || b.min_y > h || b.max_y < -h;
}

// Whether the box is not wholly inside the packed half extents.
bool box_not_inside(const Box& b, uint32_t extents) {
  const int32_t w = point_x(extents), h = point_y(extents);
  return b.max_x > w || b.min_x < -w || b.max_y > h || b.min_y < -h;
}

// Whether the box reaches the area's outer window; its bounds count as reached.
bool box_reaches_outer_window(const Box& b, const GuestRecord& a) {
  const int32_t x = int32_t(a.read32(GeometryArea::kOuterHalfWidth));
  const int32_t y = int32_t(a.read32(GeometryArea::kOuterHalfHeight));
  return b.max_x >= x || b.min_x <= wrap_neg(x) || b.max_y >= y || b.min_y <= wrap_neg(y);
}

// The corners' outcodes, corner 0 in the highest byte; a triangle repeats its third byte.
uint32_t polygon_outcodes(const PolygonCorners& c, int32_t bound_x, int32_t bound_y) {
  uint32_t codes = 0;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t point = c.point[std::min(k, c.n - 1)];
    codes = codes << 8 | outcode(point_x(point), point_y(point), bound_x, bound_y);
  }
  return codes;
}

uint32_t screen_extents(const GuestRecord& area) { return area.read32(GeometryArea::kHalfWidth); }

// Marks the command as wholly on the screen: draw-mode bits 9 and 10 cleared, bit 11 set.
void set_inside_draw_mode(GuestRecord command) { command.write8(4, (command.read8(4) & 0xF9u) | 0x08u); }

void set_one_command(const GuestRecord& area) { area.write8(GeometryArea::kCommandUnits, 4); }

// Rewrites four words in the order table's order for the chosen first one; returns its flip byte.
uint32_t reorder_words(uint32_t at, uint32_t stride_words, uint32_t chosen) {
  std::array<uint32_t, 4> old;
  for (uint32_t k = 0; k < 4; ++k) old[k] = mem().read32(at + 4 * stride_words * k);
  for (uint32_t k = 0; k < 4; ++k) mem().write32(at + 4 * stride_words * k, old[kFirstPointOrders[chosen].order[k]]);
  return kFirstPointOrders[chosen].flip;
}

void flip_command(uint32_t work, uint32_t flip) {
  const uint32_t command = mem().read32(work + PolygonWork::kCommand);
  mem().write8(command + 1, mem().read8(command + 1) ^ flip);
}

// The screen-mode clip of a quad (4) or a triangle (3), with the area's attribute and the work's
// command.
bool clip_on_screen(const PolygonRecords& r, const PolygonCorners& corners, uint32_t attribute,
                    const GuestRecord& command) {
  const GuestRecord w = r.work, area = r.area;
  const uint32_t work = w.address(), n = corners.n;
  const Box box = write_screen_box(w, corners);
  const uint32_t extents = screen_extents(area);
  if (box_not_inside(box, extents)) {
    if (box_outside(box, extents)) return false;
    w.write32(kWorkOutcodes, polygon_outcodes(corners, orv::sext16(area.read16(GeometryArea::kHalfWidth)),
                                              orv::sext16(area.read16(GeometryArea::kHalfHeight))));
    if (n == 3) w.write32(PolygonWork::vertex(3), w.read32(PolygonWork::vertex(2)));
    return f_06019ee0(work);
  }
  set_inside_draw_mode(command);
  set_one_command(area);
  write_pattern_points(work, corners, attribute >> 8);
  return true;
}

// Writes a quad's four corner points from the address on, a word apart.
void write_corner_points(uint32_t at, const PolygonCorners& c) {
  const GuestRecord points = near_record(at, 16);
  for (uint32_t k = 0; k < 4; ++k) points.write32(4 * k, c.point[k]);
}

// The outer-window clip of a quad (4) or a triangle (3), with the area's attribute and the work's
// command.
bool clip_in_outer_window(const PolygonRecords& r, const PolygonCorners& corners, uint32_t attribute,
                          const GuestRecord& command) {
  const GuestRecord w = r.work, area = r.area;
  const uint32_t work = w.address(), n = corners.n;
  const Box box = write_screen_box(w, corners);
  const uint32_t extents = screen_extents(area);
  if (!box_not_inside(box, extents)) {
    set_inside_draw_mode(command);
    set_one_command(area);
    if (n == 3) write_pattern_points(work, corners, attribute >> 8);
    else write_corner_points(command.address() + Kex1Command::kPointA, corners);
    return true;
  }
  if (box_outside(box, extents)) return false;
  if (box_reaches_outer_window(box, area)) {
    w.write32(kWorkOutcodes, polygon_outcodes(corners, int32_t(area.read32(GeometryArea::kOuterHalfWidth)),
                                              int32_t(area.read32(GeometryArea::kOuterHalfHeight))));
    if (n == 3) w.write32(PolygonWork::vertex(3), w.read32(PolygonWork::vertex(2)));
    return f_06019e8a(work, n);
  }
  set_one_command(area);
  if (n == 3) f_0601a5c4(work, attribute >> 8);
  else write_corner_points(work + kBoxMinX, corners);
  f_0601a604(work);
  return true;
}

// Puts back the work's X bound and vertex slots on every exit of a clip driver.
class SavedClipFields {
 public:
  explicit SavedClipFields(uint32_t work) : work_(work) {
    saved_[0] = mem().read32(work + kClipBoundX);
    for (uint32_t k = 0; k < 4; ++k) saved_[1 + k] = mem().read32(work + PolygonWork::vertex(k));
  }
  ~SavedClipFields() {
    mem().write32(work_ + kClipBoundX, saved_[0]);
    for (uint32_t k = 0; k < 4; ++k) mem().write32(work_ + PolygonWork::vertex(k), saved_[1 + k]);
  }
  SavedClipFields(const SavedClipFields&) = delete;
  SavedClipFields& operator=(const SavedClipFields&) = delete;

 private:
  uint32_t work_;
  uint32_t saved_[5];
};

// A clip driver: the outcodes into the area, the first list, the bounds, then the three passes.
bool run_clip_driver(uint32_t work, int32_t bound_x, int32_t bound_y) {
  orv::Machine& m = mem();
  const uint32_t area = work_area(work);
  m.write32(area + GeometryArea::kClipOutcodes, m.read32(work + kWorkOutcodes));
  f_0601a050(work, 4);
  m.write32(work + kClipBoundX, uint32_t(bound_x));
  m.write32(work + kWorkOutcodes, uint32_t(bound_y));
  return clip_polygon_2d(work, area);
}

// The clip of the work's first n corners in the window that the mode's bit 6 chooses, with the
// area's attribute and the work's command.
bool clip_in_mode(uint32_t work, uint32_t n, uint32_t mode) {
  const PolygonRecords r = polygon_records(work);
  const PolygonCorners c = polygon_corners(work, n);
  const uint32_t attribute = r.area.read16(GeometryArea::kAttribute);
  const GuestRecord command = command_record(r.work.read32(PolygonWork::kCommand));
  return mode & kOuterWindowMode ? clip_in_outer_window(r, c, attribute, command)
                                 : clip_on_screen(r, c, attribute, command);
}

}  // namespace

// Builds the polygon's own gouraud table from its vertices' colour words, arranged by its colour
// pattern, and points the command at it.
void f_0601903a(uint32_t work) {
  orv::Machine& m = mem();
  const GuestRecord w = work_record(work), area = area_record(w.read32(kWorkArea));
  const uint32_t slot = area.read16(GeometryArea::kGouraudSlot);
  // deviation: nothing bounds the slot in the game; from slot 8192 on a table would land past
  // the command table, over the geometry areas and matrix stacks.
  if (slot >= kCommandTableBytes / 8) orv::raise_fatal("0x0601903a: gouraud table past the command table");
  m.write16(w.read32(PolygonWork::kCommand) + kCommandGouraud, slot);
  area.write16(GeometryArea::kGouraudSlot, slot + 1);
  std::array<uint32_t, 4> colour;
  for (uint32_t k = 0; k < 4; ++k) colour[k] = m.read16(w.read32(PolygonWork::vertex(k)) + ScreenVertex::kViewX);
  std::array<uint32_t, 4> order;
  switch (s16(kColourPatterns + (area.read8(GeometryArea::kAttribute) & 0xE))) {
    case 0: order = {0, 1, 2, 3}; break;
    case 16: order = {0, 0, 1, 2}; break;
    case 30: order = {0, 1, 1, 2}; break;
    case 44: order = {0, 1, 2, 2}; break;
    case 58: order = {0, 1, 2, 0}; break;
    default: orv::raise_fatal("0x0601903a: colour pattern outside its table");
  }
  const GuestRecord table = near_record(command_address(slot), 8);
  for (uint32_t k = 0; k < 4; ++k) table.write16(2 * k, colour[order[k]]);
}

// The lighting value, -16 to 15, of the area's normal turned by the matrix against the light.
int32_t f_060190b4(uint32_t area, uint32_t matrix) { return light_level(light_terms(area, matrix), area); }

// Plain transform of a model's vertices.
void f_060194fc(uint32_t area, uint32_t model) { transform_model_vertices(area, model, 0); }

// Plain transform with the car parts' screen offset.
void f_06019590(uint32_t area, uint32_t model) { transform_model_vertices(area, model, 1); }

// Near-plane transform: keeps view x and y and sets all three clip codes.
void f_06019634(uint32_t area, uint32_t model) {
  orv::Machine& m = mem();
  const int32_t count = s16(model + PolygonModel::kVertexCount);
  const int32_t near = s32(area + GeometryArea::kNear), side = s32(area + GeometryArea::kSideLimit);
  const int32_t width = s16(area + GeometryArea::kHalfWidth), height = s16(area + GeometryArea::kHalfHeight);
  const uint32_t vertex = m.read32(model + PolygonModel::kVertices);
  const uint32_t slot = m.read32(area + GeometryArea::kVertexBuffer);
  const ConvertedMatrix matrix = converted_matrix(area);
  const int64_t focal = focal_length(area);
  const int32_t low = wrap_neg(side);
  const auto each = [&](const GuestRecord& in, const GuestRecord& out, uint32_t at) __attribute__((always_inline)) {
    const ViewPoint p = view_of(matrix, in);
    const uint32_t z = coarse(p.z);
    out.write32(ScreenVertex::kZ, z);
    out.write32(ScreenVertex::kViewX, uint32_t(p.x));
    out.write32(ScreenVertex::kViewY, uint32_t(p.y));
    render_hooks().capture_vertex(at, p.x, p.y, p.z);
    if (int32_t(z) <= 0x80000 && (p.x > side || p.y > side || p.x < low || p.y < low)) {
      out.write32(ScreenVertex::kZ, z + kClipNearWide);
    } else if (int32_t(z) < near) {
      out.write32(ScreenVertex::kZ, z + kClipNear);
    } else {
      const Screen s = project(focal, p);
      write_point(out, s.x, s.y);
      if (s.x > width || s.x < -width || s.y > height || s.y < -height)
        out.write32(ScreenVertex::kZ, z + kClipOffScreen);
    }
  };
  NearPlaneTerms terms{{}, near, side, width, height, int32_t(focal)};
  std::memcpy(terms.row, matrix.row, sizeof terms.row);
  const uint32_t done = transform_near_fours(terms, vertex, slot, count, each);
  for_each_vertex(vertex + 6 * done, slot + ScreenVertex::kSize * done, count - int32_t(done), each);
}

// The near-plane cuts: V0 in front.
void f_06019118(uint32_t work) {
  run_cut(work, two_pieces(V0, V1, V0, V3, V1, V3, quad(Q, V1, V2, V3), triangle(P, V1, Q, k3),
          quad(P, V1, V2, V3), triangle(Q, P, V3, k3)));
}

// V1 in front.
void f_0601916c(uint32_t work) {
  run_cut(work, two_pieces(V1, V2, V1, V0, V2, V0, quad(V0, Q, V2, V3), triangle(Q, P, V2, k3),
          quad(V0, P, V2, V3), triangle(V0, Q, P, k3)));
}

// V0 and V1 in front.
void f_060191c0(uint32_t work) {
  run_cut(work, one_piece(V1, V2, V0, V3, quad(Q, P, V2, V3)));
}

// V2 in front.
void f_060191e0(uint32_t work) {
  run_cut(work, two_pieces(V2, V3, V2, V1, V3, V1, quad(V0, V1, Q, V3), triangle(V3, Q, P, k3),
          quad(V0, V1, P, V3), triangle(V1, Q, P, k3)));
}

// V1 and V2 in front.
void f_06019238(uint32_t work) {
  run_cut(work, one_piece(V2, V3, V1, V0, quad(V0, Q, P, V3)));
}

// V0, V1 and V2 in front.
void f_06019258(uint32_t work) {
  run_cut(work, one_piece(V2, V3, V0, V3, triangle(P, V3, Q, k3)));
}

// V3 in front.
void f_06019284(uint32_t work) {
  run_cut(work, two_pieces(V3, V0, V3, V2, V0, V2, quad(V0, V1, V2, Q), triangle(V0, Q, P, k3),
          quad(V0, V1, V2, P), triangle(P, V2, Q, k3)));
}

// V0 and V3 in front.
void f_060192d8(uint32_t work) {
  run_cut(work, one_piece(V0, V1, V3, V2, quad(P, V1, V2, Q)));
}

// V0, V1 and V3 in front.
void f_060192f8(uint32_t work) {
  run_cut(work, one_piece(V1, V2, V3, V2, triangle(P, V2, Q, k3)));
}

// V2 and V3 in front.
void f_06019324(uint32_t work) {
  run_cut(work, one_piece(V3, V0, V2, V1, quad(V0, V1, Q, P)));
}

// V0, V2 and V3 of a quadrilateral, or V0 and V2 of a triangle, in front.
void f_06019344(uint32_t work) {
  run_cut(work, one_piece(V0, V1, V2, V1, triangle(P, V1, Q, k3)));
}

// V1, V2 and V3 in front.
void f_0601936c(uint32_t work) {
  run_cut(work, one_piece(V3, V0, V1, V0, triangle(V0, Q, P, k3)));
}

// Triangle cuts: V0 in front.
void f_06019394(uint32_t work) {
  run_cut(work, one_piece(V0, V1, V0, V2, quad(P, V1, V2, Q, k0)));
}

// Triangle, V1 in front.
void f_060193bc(uint32_t work) {
  run_cut(work, one_piece(V1, V2, V1, V0, quad(V0, Q, P, V2, k0)));
}

// Triangle, V0 and V1 in front.
void f_060193e4(uint32_t work) {
  run_cut(work, one_piece(V1, V2, V0, V2, triangle(Q, P, V2, k3)));
}

// Triangle, V2 in front.
void f_0601940c(uint32_t work) {
  run_cut(work, one_piece(V2, V0, V2, V1, quad(V0, V1, Q, P, k0)));
}

// Triangle, V1 and V2 in front; the game leaves the point pattern as it was.
void f_0601945c(uint32_t work) {
  run_cut(work, one_piece(V2, V0, V1, V0, triangle(V0, Q, P, Pattern::keep)));
}

// The crossing of the near plane on the edge from the vertex in front to the one behind it,
// computed from the vertex behind, projected into the output slot.
void f_0601947c(uint32_t area, uint32_t front, uint32_t behind, uint32_t out) {
  const GuestRecord a = area_record(area), f = near_record(front, ScreenVertex::kSize);
  const GuestRecord b = near_record(behind, ScreenVertex::kSize), o = near_record(out, ScreenVertex::kSize);
  const int32_t near = int32_t(a.read32(GeometryArea::kNear));
  const int32_t z_front = int32_t(f.read32(ScreenVertex::kZ)), z_behind = int32_t(b.read32(ScreenVertex::kZ));
  const int32_t dz = int32_t(coarse(wrap_sub(z_behind, z_front)));
  const int64_t num = int64_t(int32_t(coarse(wrap_sub(near, z_behind)))) * 65536;
  const int64_t t = div_saturate(num, dz);
  const auto along = [&](uint32_t field) {
    const int32_t vb = int32_t(b.read32(field)), vf = int32_t(f.read32(field));
    return wrap_add(vb, int32_t(uint32_t(uint64_t((int64_t(wrap_sub(vb, vf)) * t) >> 16))));
  };
  const int32_t x = along(ScreenVertex::kViewX), y = along(ScreenVertex::kViewY);
  o.write32(ScreenVertex::kZ, uint32_t(near));
  render_hooks().capture_vertex(out, x, y, near);
  const int64_t factor = int32_t(a.read32(GeometryArea::kProjection));
  const int32_t sx = int32_t((int64_t(x) * factor) >> 32), sy = int32_t((int64_t(wrap_neg(y)) * factor) >> 32);
  write_point(o, sx, sy);
  const int32_t width = orv::sext16(a.read16(GeometryArea::kHalfWidth));
  const int32_t height = orv::sext16(a.read16(GeometryArea::kHalfHeight));
  if (sx > width || sx < -width || sy > height || sy < -height)
    o.write8(ScreenVertex::kZ + 3, o.read8(ScreenVertex::kZ + 3) | kClipOffScreen);
}

// The 2D clip decision of a quad: the attribute's bit 6 chooses the outer window.
bool f_06019a08(uint32_t work, uint32_t attribute) { return clip_in_mode(work, 4, attribute); }

// The 2D clip decision of a triangle.
bool f_06019a9c(uint32_t work, uint32_t attribute) { return clip_in_mode(work, 3, attribute); }

// The screen-mode clip decision of a quad.
bool f_06019b0c(uint32_t work) { return clip_in_mode(work, 4, 0); }

// The screen-mode clip decision of a triangle.
bool f_06019b64(uint32_t work) { return clip_in_mode(work, 3, 0); }

// The outcode of one screen point against half extents.
uint32_t f_06019bb8(uint32_t point, uint32_t bound_x, uint32_t bound_y) {
  return outcode(s16(point), s16(point + 2), int32_t(bound_x), int32_t(bound_y));
}

// The screen box of a triangle.
void f_06019be0(uint32_t work) { polygon_screen_box(work, 3); }

// The screen box of a quad.
void f_06019bec(uint32_t work) { polygon_screen_box(work, 4); }

// Whether the screen box lies wholly outside the packed half extents.
bool f_06019c50(uint32_t work, uint32_t extents) { return box_outside(screen_box(work), extents); }

// Whether the screen box is not wholly inside the packed half extents.
bool f_06019c70(uint32_t work, uint32_t extents) { return box_not_inside(screen_box(work), extents); }

// Whether the screen box reaches the outer window; its bounds count as reached.
bool f_06019c90(uint32_t work) { return box_reaches_outer_window(screen_box(work), area_record(work_area(work))); }

// Moves the command's best point to the first place: the first on the screen, else the nearest
// the centre.
void f_06019dac(uint32_t work) {
  const uint32_t area = work_area(work);
  const uint32_t command = mem().read32(work + PolygonWork::kCommand);
  const int32_t w = s16(area + GeometryArea::kHalfWidth), h = s16(area + GeometryArea::kHalfHeight);
  std::array<uint32_t, 4> points;
  for (uint32_t k = 0; k < 4; ++k) points[k] = mem().read32(command + Kex1Command::kPointA + 4 * k);
  uint32_t chosen = 4;
  for (uint32_t k = 0; k < 4 && chosen == 4; ++k)
    if (!f_06019df4(points[k], uint32_t(w), uint32_t(h))) chosen = k;
  if (chosen == 4) chosen = nearest_centre(points);
  if (chosen == 0) return;
  flip_command(work, reorder_words(command + Kex1Command::kPointA, 1, chosen));
}

// Whether a packed point lies outside the half extents.
bool f_06019df4(uint32_t packed, uint32_t bound_x, uint32_t bound_y) {
  return outcode(point_x(packed), point_y(packed), int32_t(bound_x), int32_t(bound_y)) != 0;
}

// The index of the command's point nearest the screen centre.
uint32_t f_06019e14(uint32_t command) {
  std::array<uint32_t, 4> points;
  for (uint32_t k = 0; k < 4; ++k) points[k] = mem().read32(command + Kex1Command::kPointA + 4 * k);
  return nearest_centre(points);
}

// Clips to the outer window, a vertex that is not off screen first.
bool f_06019e8a(uint32_t work, uint32_t count) {
  SavedClipFields saved(work);
  f_06019f38(work, count);
  const uint32_t area = work_area(work);
  return run_clip_driver(work, s32(area + GeometryArea::kOuterHalfWidth), s32(area + GeometryArea::kOuterHalfHeight));
}

// Clips to the screen.
bool f_06019ee0(uint32_t work) {
  SavedClipFields saved(work);
  const uint32_t area = work_area(work);
  return run_clip_driver(work, s16(area + GeometryArea::kHalfWidth), s16(area + GeometryArea::kHalfHeight));
}

// Puts a vertex that is not off screen first, reordering the slots, the outcodes and the flips.
void f_06019f38(uint32_t work, uint32_t count) {
  orv::Machine& m = mem();
  if (!slot_off_screen(work, 0)) return;
  uint32_t chosen = 0;
  for (uint32_t k = 1; k < count && chosen == 0; ++k)
    if (!slot_off_screen(work, k)) chosen = k;
  if (chosen == 0) {
    std::array<uint32_t, 4> points;
    for (uint32_t k = 0; k < 4; ++k) points[k] = slot_point(work, k);
    chosen = nearest_centre(points);
  }
  if (chosen == 0) return;
  const uint32_t flip = reorder_words(work + PolygonWork::kVertexA, 1, chosen);
  const uint32_t codes = m.read32(work + kWorkOutcodes);
  uint32_t reordered = 0;
  for (uint32_t k = 0; k < 4; ++k)
    reordered = reordered << 8 | (codes >> (24 - 8 * kFirstPointOrders[chosen].order[k]) & 0xFF);
  m.write32(work + kWorkOutcodes, reordered);
  flip_command(work, flip);
}

// Vertex lighting: each vertex's colour word from its normal, when the model has normals.
void f_06019718(uint32_t area, uint32_t model) {
  orv::Machine& m = mem();
  const uint32_t normals = m.read32(model + PolygonModel::kNormals);
  if (int32_t(normals) <= 0) return;
  PortStackFrame frame(PolygonWork::kSize);
  const uint32_t work = frame.address();
  m.write32(work + kWorkArea, area);
  m.write32(work + PolygonWork::kStream, normals);
  const int32_t count = s16(model + PolygonModel::kVertexCount);
  if (count <= 0) return;
  const uint32_t buffer = m.read32(area + GeometryArea::kVertexBuffer);
  const LightTerms terms = light_terms(area, m.read32(area + GeometryArea::kMatrix));
  // The work's records taken once: the work lies on the port stack, where none of the stores
  // below reaches its area pointer.
  const GuestRecord w = work_record(work), a = area_record(area);
  for (int32_t i = 0; i < count; ++i) {
    int32_t normal[3];
    take_face_normal(w, a, normal);
    m.write16(buffer + ScreenVertex::kSize * uint32_t(i) + ScreenVertex::kViewX,
              m.read16(kLightColours + uint32_t(2 * light_level(terms, normal))));
  }
}

// The second CPU's model draw: a whole model in one colour.
void f_0601978c(uint32_t matrix, uint32_t model, uint32_t colour) {
  orv::Machine& m = mem();
  render_hooks().capture_model_begin(0, model);
  PortStackFrame frame(PolygonWork::kSize);
  const uint32_t work = frame.address();
  const uint32_t area = f_06018a7c(matrix, model);
  m.write32(work + kWorkArea, area);
  m.write16(area + GeometryArea::kColour, colour | 0x8000);
  if (!command_room(area)) return;
  f_060194fc(area, model);
  f_06019718(area, model);
  m.write32(work + PolygonWork::kStream, m.read32(model + PolygonModel::kStream));
  // deviation: the game's 16-bit countdown would run 65,536 records past a model of 0 polygons.
  if (m.read16(area + GeometryArea::kPolygonsLeft) == 0) return;
  while (command_room(area)) {
    const uint32_t stream = m.read32(work + PolygonWork::kStream);
    const uint32_t attribute = m.read16(stream);
    m.write16(area + GeometryArea::kAttribute, attribute);
    m.write32(work + PolygonWork::kStream, stream + 4);
    if (attribute & kTriangle) f_06019836(work);
    else f_060197f8(work);
    const uint32_t left = m.read16(area + GeometryArea::kPolygonsLeft) - 1;
    m.write16(area + GeometryArea::kPolygonsLeft, left);
    if ((left & 0xFFFF) == 0) break;
  }
}

// Emits one quadrilateral of the second CPU's model draw.
void f_060197f8(uint32_t work) { emit_one_colour(work, 4); }

// Emits one triangle of the second CPU's model draw.
void f_06019836(uint32_t work) { emit_one_colour(work, 3); }

// Draws a point object whose x offsets carry the patched sign.
void f_06019870(uint32_t matrix, uint32_t model, uint32_t value) {
  PortStackFrame frame(PolygonWork::kSize);
  const uint32_t area = begin_point_object(matrix, model);
  if (!command_room(area)) return;
  f_060198cc(area, model, value);
  begin_point_model(frame.address(), area);
}

// Point transform with x scaled by the value, negated when mirrored drawing patched a "neg".
void f_060198cc(uint32_t area, uint32_t model, uint32_t value) {
  switch (mem().read16(kPointSignInstruction)) {
    case kSignNegate: value = orv::neg32(value); break;
    case kSignKeep: break;
    default: orv::raise_fatal("0x060198cc: unknown instruction patched at 0x060198CE");
  }
  transform_points(area, model, int32_t(orv::mul32(value, 0x400000)), 1);
}

// Draws a point object with its y offsets scaled.
void f_06019936(uint32_t matrix, uint32_t model, uint32_t scale) {
  PortStackFrame frame(PolygonWork::kSize);
  const uint32_t area = begin_point_object(matrix, model);
  render_hooks().capture_point_drawn();
  if (!command_room(area)) return;
  f_06019994(area, model, scale);
  begin_point_model(frame.address(), area);
}

// Point transform with y scaled.
void f_06019994(uint32_t area, uint32_t model, uint32_t scale) { transform_points(area, model, int32_t(scale), 0); }

// The 2D clip decision on the polygon's held corners, with the area's attribute (its bit 6 chooses
// the outer window) and the work's command.
bool clip_decision(const PolygonRecords& r, const PolygonCorners& c, uint32_t attribute, const GuestRecord& command) {
  return attribute & kOuterWindowMode ? clip_in_outer_window(r, c, attribute, command)
                                      : clip_on_screen(r, c, attribute, command);
}

}  // namespace kelvarn::game
