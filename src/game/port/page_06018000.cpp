// page_06018000.cpp: routines at 0x06018000-0x06018fff.
#include "game/port/page_06018000.h"

#include <algorithm>
#include <array>

#include "game/call_guest.h"
#include "game/command_table.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/matrix_rotation.h"
#include "game/polygon_corners.h"
#include "game/polygon_work.h"
#include "game/port/page_06010000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601a000.h"
#include "game/port/page_0601b000.h"
#include "game/port_stack.h"
#include "game/render_hooks.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The depth buckets of a GeometryArea, bucket by bucket of its lane: the count bytes and the lists
// through their host bytes when all of the lane's lie in one RAM image, else through the bus. The
// lists lie at the cache-through alias of work RAM-L, which the bus masks to the same bytes. A
// model's polygon loop takes them once: nothing in it moves the area's list and count bases.
class AreaBuckets {
 public:
  explicit AreaBuckets(const GuestRecord& area)
      : area_(area),
        lists_(area.read32(GeometryArea::kListBase)),
        counts_(area.read32(GeometryArea::kCountBase)),
        list_bytes_(near_host_bytes(orv::mask_guest_address(lists_), 32 * kBucketsPerLane)),
        count_bytes_(near_host_bytes(counts_, 2 * kBucketsPerLane)) {}

  // The bucket's count byte: twice its entries.
  uint32_t count(uint32_t bucket) const { return count_record(bucket).read8(0); }
  static bool full(uint32_t count) { return orv::sext8(count) == 2 * kBucketEntries; }

  // Appends the command number to the bucket's list, whose count byte is given, and counts it in the area.
  void insert(uint32_t bucket, uint32_t count, uint32_t number) {
    // A count byte past the list's 16 bytes (a corrupt count) reaches past the lane through the bus.
    const uint32_t at = 32 * bucket + count;
    const bool held = list_bytes_ && at + 2 <= 32 * kBucketsPerLane;
    GuestRecord(held ? list_bytes_ + at : nullptr, lists_ + at).write16(0, number);
    count_record(bucket).write8(0, count + 2);
    area_.write16(GeometryArea::kInserted, area_.read16(GeometryArea::kInserted) + 1);
  }

 private:
  GuestRecord count_record(uint32_t bucket) const {
    return {count_bytes_ ? count_bytes_ + 2 * bucket : nullptr, counts_ + 2 * bucket};
  }

  GuestRecord area_;
  uint32_t lists_, counts_;
  uint8_t* list_bytes_;
  uint8_t* count_bytes_;
};


// The game's code words and tables the drawing reads each time.
constexpr uint32_t kMasterAreaTemplate = 0x06018440, kSlaveAreaTemplate = 0x06018500;
constexpr uint32_t kPointPatterns = 0x06018D78;         // s16 by (attribute high byte & 0xE)
constexpr uint32_t kFacingSignTest = 0x06018DAA;        // five patched instruction words
constexpr uint32_t kNormalFacingWords = 0x06018DD4, kMirroredFacingWords = 0x06018DE0;
constexpr uint32_t kNormalPointSign = 0x06018DDE, kMirroredPointSign = 0x06018DEA;
constexpr uint32_t kQuadDepthMethods = 0x06018EAC;      // s16 by (attribute & 0xE)
constexpr uint32_t kTriangleDepthMethods = 0x06018EB4;  // s16 by (attribute & 0xE)
constexpr uint32_t kPolygonKinds = 0x06018F50;          // s16 by 2 x attribute bits 8-5
constexpr uint16_t kSignTestAtLeastZero = 0x4011, kSignTestAboveZero = 0x4015;
constexpr uint32_t kConvertShift6 = 0x06018AB8, kConvertShift11 = 0x06018AE8;

constexpr uint32_t kMasterFirstCommand = 512, kMasterFirstGouraud = 5632;
constexpr uint32_t kSlaveFirstCommand = 3072, kSlaveFirstGouraud = 6144;
constexpr uint32_t kTwoViewFocal = 128;

constexpr uint32_t kTriangle = 0x0001, kFacingTest = 0x0010, kFaceNormal = 0x0020;
constexpr uint32_t kDepthBias = 0x40000;  // pushes a polygon a little farther than its farthest corner

// Command fields written by the polygon kinds.
constexpr uint32_t kCommandDrawMode = 4, kCommandColour = 6, kCommandSource = 8, kCommandGouraud = 28;
constexpr uint16_t kDrawFlat = 0x04C0, kDrawMesh = 0x05C0, kDrawGouraud = 0x04C4;
constexpr uint16_t kControlDistorted = 0x1002;  // textured quadrilateral, jump-assign
constexpr uint16_t kControlSprite = 0x1000;     // normal sprite, jump-assign
constexpr uint16_t kGreyGouraudTables = 0x2010; // the 32 grey tables, level -16 at 0x2000

void reset_area_frame(uint32_t area, uint32_t first_command, uint32_t first_gouraud) {
  orv::Machine& m = orv::Machine::instance();
  m.write16(area + GeometryArea::kNextCommand, first_command);
  m.write16(area + GeometryArea::kGouraudSlot, first_gouraud);
  m.write32(area + GeometryArea::kFrameCounts, 0);
  m.write32(area + GeometryArea::kTotals, 0);
}

void convert_matrix(uint32_t source, uint32_t destination, uint32_t shift) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t row = 0; row < 3; ++row) {
    for (uint32_t column = 0; column < 3; ++column) {
      const uint32_t at = Matrix34::element(row, column);
      m.write32(destination + at, orv::shl32(m.read32(source + at), shift));
    }
    m.write32(destination + Matrix34::translation(row), m.read32(source + Matrix34::translation(row)));
  }
}

// A TextureEntry's draw mode and colour into command +4, its source and size into +8.
void copy_texture_entry(uint32_t command, uint32_t entry) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(command + kCommandDrawMode, m.read32(entry));
  m.write32(command + kCommandSource, m.read32(entry + 4));
}

void fill_flat(GuestRecord c, GuestRecord a, uint16_t draw_mode) {
  c.write16(kCommandColour, a.read16(GeometryArea::kColour));
  c.write16(Kex1Command::kControl, a.read16(GeometryArea::kFlatControl));
  c.write16(kCommandDrawMode, draw_mode);
}

void fill_textured(GuestRecord c, GuestRecord a) {
  const uint32_t colour = a.read16(GeometryArea::kColour);
  copy_texture_entry(c.address(), a.read32(GeometryArea::kTextures) + uint32_t(orv::sext16(colour)));
  const uint32_t flip = (a.read16(GeometryArea::kAttribute) >> 8) & 0x30;
  c.write16(Kex1Command::kControl, kControlDistorted + flip);
}

// The area's command entered into the bucket of its depth, or the next farther one when that is
// full; false when both are full.
bool insert_by_depth(AreaBuckets& buckets, uint32_t number, uint32_t depth) {
  uint32_t bucket = depth >> 11;
  // deviation: the guest indexes past its 4096 buckets for depths of 0x800000 and more (a negative
  // depth lands in the second CPU's counts); such a bucket, and a spill past the last, count as full.
  if (bucket >= kBucketsPerLane) return false;
  uint32_t count = buckets.count(bucket);
  if (AreaBuckets::full(count)) {
    if (++bucket >= kBucketsPerLane || AreaBuckets::full(count = buckets.count(bucket))) return false;
  }
  buckets.insert(bucket, count, number);
  return true;
}

// The command of the number filled by the polygon kind of the area's attribute (given); its
// address goes to the work. Returns the command.
GuestRecord fill_command(const PolygonRecords& r, uint32_t number, uint32_t attribute) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t area = r.area.address();
  const uint32_t command = command_address(number);
  r.work.write32(PolygonWork::kCommand, command);
  const GuestRecord c = command_record(command);
  const auto face_light = [&] {
    const int32_t level = int32_t(f_060190b4(area, r.area.read32(GeometryArea::kMatrix)));
    c.write16(kCommandGouraud, kGreyGouraudTables + uint32_t(level));
  };
  switch (orv::sext16(m.read16(kPolygonKinds + 2 * ((attribute >> 5) & 0xF)))) {
    case 62: fill_flat(c, r.area, kDrawFlat); break;
    case 78: fill_flat(c, r.area, kDrawMesh); break;
    case 94:
      face_light();
      fill_flat(c, r.area, kDrawGouraud);
      break;
    case 122: fill_textured(c, r.area); break;
    case 150:
      face_light();
      fill_textured(c, r.area);
      break;
    case 166:
      fill_flat(c, r.area, kDrawGouraud);
      f_0601903a(r.work.address());
      break;
    case 182:
      f_0601903a(r.work.address());
      fill_textured(c, r.area);
      break;
    default: orv::raise_fatal("0x06018f34: polygon kind outside its table");
  }
  return c;
}

// The polygon's vertex addresses from the stream (a triangle's D repeats C), then its normal when
// the area's attribute asks for it; returns the addresses. The work comes by value, where the
// stores cannot reach it: a record taken by reference would be read again after every store.
std::array<uint32_t, 4> take_vertices(GuestRecord w, uint32_t buffer, uint32_t corners, uint32_t attribute) {
  const uint32_t stream = w.read32(PolygonWork::kStream);
  const GuestRecord indices = near_record(stream, 2 * corners);
  std::array<uint32_t, 4> slot;
  for (uint32_t k = 0; k < 3; ++k) {
    slot[k] = buffer + uint32_t(orv::sext16(indices.read16(2 * k)));
    w.write32(PolygonWork::vertex(k), slot[k]);
  }
  slot[3] = corners == 4 ? buffer + uint32_t(orv::sext16(indices.read16(6))) : slot[2];
  w.write32(PolygonWork::vertex(3), slot[3]);
  w.write32(PolygonWork::kStream, stream + 2 * corners);
  if (attribute & kFaceNormal) f_06018be0(w.address());
  return slot;
}

template <size_t N>
uint32_t nearest(const std::array<uint32_t, N>& z) {
  return *std::min_element(z.begin(), z.end(), [](uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); });
}

template <size_t N>
uint32_t farthest(const std::array<uint32_t, N>& z) {
  return *std::max_element(z.begin(), z.end(), [](uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); });
}

// The plain emitters' first steps: the vertices, the near drop (tallied) and the facing test,
// then the command at the next number filled by kind. False when the polygon is dropped.
bool start_plain_polygon(const PolygonRecords& r, PolygonCorners& c) {
  const uint32_t work = r.work.address();
  const VertexSlots slots(r.area.read32(GeometryArea::kVertexBuffer));
  const uint32_t attribute = r.area.read16(GeometryArea::kAttribute);
  c = slots.corners(take_vertices(r.work, slots.buffer(), c.n, attribute), c.n);
  if (has_near_vertex(c)) {
    render_hooks().tally_near_cull(work);
    return false;
  }
  if ((attribute & kFacingTest) && faces_away(work, c)) return false;
  fill_command(r, r.area.read16(GeometryArea::kNextCommand), attribute);
  return true;
}

// What tells the model draws apart.
struct ModelDraw {
  uint32_t kind;      // capture kind: 0 object model, 1 car part
  bool part;          // host drawing as a car part
  void (*transform)(uint32_t area, uint32_t model);
  void (*quad)(uint32_t work);
  void (*triangle)(uint32_t work);
};

void draw_model(uint32_t matrix, uint32_t model, const ModelDraw& draw) {
  orv::Machine& m = orv::Machine::instance();
  render_hooks().capture_model_begin(draw.kind, model);
  PortStackFrame frame(PolygonWork::kSize);
  const uint32_t work = frame.address();
  const uint32_t area = f_06018a7c(matrix, model);
  m.write32(work + kWorkArea, area);
  if (!command_room(area)) return;
  if (draw.part) render_hooks().host_draw_part_model(area, model);
  else render_hooks().host_draw_object_model(area, model);
  draw.transform(area, model);
  f_06019718(area, model);
  const GuestRecord a = area_record(area), w = work_record(work);
  uint32_t stream = m.read32(model + PolygonModel::kStream);
  for (uint32_t left = m.read16(model + PolygonModel::kPolygonCount); left != 0 && command_room(a); --left) {
    const GuestRecord words = near_record(stream, 4);
    const uint32_t attribute = words.read16(0);
    a.write16(GeometryArea::kAttribute, attribute);
    a.write16(GeometryArea::kColour, words.read16(2));
    w.write32(PolygonWork::kStream, stream + 4);
    (attribute & kTriangle ? draw.triangle : draw.quad)(work);
    stream = w.read32(PolygonWork::kStream);
  }
}


// Closes a begun command as nothing drawn when a fatal error leaves the 2D clip.
class BegunCommand {
 public:
  BegunCommand(uint32_t work, uint32_t variant) : work_(work) { render_hooks().capture_command_begin(work, variant); }
  ~BegunCommand() {
    if (!committed_) render_hooks().capture_command_commit(work_, 0, 1);
  }
  BegunCommand(const BegunCommand&) = delete;
  BegunCommand& operator=(const BegunCommand&) = delete;
  void commit(uint32_t inserted, uint32_t nothing_drawn) {
    committed_ = true;
    render_hooks().capture_command_commit(work_, inserted, nothing_drawn);
  }

 private:
  uint32_t work_;
  bool committed_ = false;
};

// The emitters with 2D clipping on the area's attribute (given): facing test, depth (a depth at
// the far distance is dropped), the command by kind, then the clip decision and the insertion.
void emit_clipped(const PolygonRecords& r, const PolygonCorners& c, uint32_t attribute, AreaBuckets& buckets) {
  const uint32_t work = r.work.address();
  const GuestRecord area = r.area;
  if ((attribute & kFacingTest) && faces_away(work, c)) return;
  const uint32_t depth = polygon_depth(c, attribute);
  if (int32_t(depth) >= int32_t(area.read32(GeometryArea::kFar))) return;
  area.write32(GeometryArea::kClipDepth, depth);
  const uint32_t number = area.read16(GeometryArea::kNextCommand);
  const GuestRecord filled = fill_command(r, number, attribute);
  BegunCommand command(work, c.n == 4 ? 0 : 1);
  const bool made = clip_decision(r, c, attribute, filled);
  if (!made) {
    command.commit(0, 1);
    return;
  }
  const bool inserted = insert_by_depth(buckets, number, depth);
  command.commit(inserted, 0);
  if (inserted) advance_command(area, area.read8(GeometryArea::kCommandUnits));
}

// ----- near-plane codes and cuts -----

constexpr uint32_t kQuadCuts = 0x06018C68, kTriangleCuts = 0x06018C94;    // s16 by near-plane code
constexpr uint32_t kCutDropped = 0x06018CA4;
constexpr uint32_t kNearWideCode = 0xFFFFFFFF;

struct CutTarget {
  uint32_t address;
  void (*cut)(uint32_t work);
};

constexpr CutTarget kQuadCutTargets[] = {
    {kCutDropped, nullptr},     {0x06019118, f_06019118}, {0x0601916C, f_0601916c}, {0x060191C0, f_060191c0},
    {0x060191E0, f_060191e0},   {0x06019238, f_06019238}, {0x06019258, f_06019258}, {0x06019284, f_06019284},
    {0x060192D8, f_060192d8},   {0x060192F8, f_060192f8}, {0x06019324, f_06019324}, {0x06019344, f_06019344},
    {0x0601936C, f_0601936c},
};
constexpr CutTarget kTriangleCutTargets[] = {
    {kCutDropped, nullptr},   {0x06019394, f_06019394}, {0x060193BC, f_060193bc}, {0x060193E4, f_060193e4},
    {0x0601940C, f_0601940c}, {0x06019434, f_06019344}, {0x0601945C, f_0601945c},
};

// Twice the mask of the first corners in front of the near plane, or kNearWideCode when one of
// them is near and wide (code 1).
uint32_t near_plane_code(const PolygonCorners& c) {
  uint32_t code = 0;
  for (uint32_t k = c.n; k-- > 0;) {
    const uint32_t byte = c.z[k] & 0xFF;
    if (byte & kClipNearWide) return kNearWideCode;
    code = (byte & kClipNear) | (code << 1);
  }
  return code;
}

// Emits the polygon whole for code 0, else runs the cut the game's table names for the code.
template <size_t N>
void draw_by_near_code(uint32_t work, uint32_t code, uint32_t triangle, uint32_t table, const CutTarget (&targets)[N],
                       const char* outside) {
  if (code == 0) {
    if (triangle) f_06018ce8(work);
    else f_06018cac(work);
    return;
  }
  const uint32_t target = jump_target(table, code, table);
  CapturedPolygon polygon(work, triangle);
  const auto known = std::find_if(std::begin(targets), std::end(targets),
                                  [target](const CutTarget& t) { return t.address == target; });
  if (known == std::end(targets)) orv::raise_fatal(outside);
  if (known->cut) known->cut(work);
}


// ----- course lists -----

constexpr uint32_t kOneCpuBudget = 832, kTwoCpuBudget = 1500;  // polygons a frame
constexpr uint32_t kOneCpuNear = 0x16000, kTwoCpuNear = 0x14000;
constexpr uint32_t kMasterPolygonsBegun = kMasterGeometryArea + GeometryArea::kPolygonsBegun;
constexpr uint32_t kSlavePolygonsBegun = kSlaveGeometryArea + GeometryArea::kPolygonsBegun;

uint32_t listed_polygons(uint32_t list, uint32_t k) {
  orv::Machine& m = orv::Machine::instance();
  return m.read16(m.read32(list + 4 * k) + PolygonModel::kPolygonCount);
}

// A course list's view on one CPU's area: the 1/32-unit conversion and the list's near distance,
// put back to the 1/1024-unit conversion and the template's near distance on every exit.
class CourseListView {
 public:
  CourseListView(uint32_t area, uint32_t near) : area_(area) { set(kConvertShift11, near); }
  ~CourseListView() { set(kConvertShift6, orv::Machine::instance().read32(kMasterAreaTemplate + GeometryArea::kNear)); }
  CourseListView(const CourseListView&) = delete;
  CourseListView& operator=(const CourseListView&) = delete;

 private:
  void set(uint32_t conversion, uint32_t near) {
    orv::Machine::instance().write32(area_ + GeometryArea::kConversion, conversion);
    f_060186a6(area_, near);
  }
  uint32_t area_;
};

void draw_listed(uint32_t matrix, uint32_t list, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) f_06018a10(matrix, orv::Machine::instance().read32(list + 4 * k));
}

}  // namespace

// Rotates about z by radians, table.
void f_0601800c(uint32_t m, uint32_t radians) { f_06018012(m, table_turns(radians)); }

// Rotates about z by turns, table.
void f_06018012(uint32_t m, uint32_t turns) {
  const SineCosine sc = table_sine_cosine(turn_offset(turns));
  rotate_matrix_columns(m, sc.sine, sc.cosine, Axis::z);
}

// Writes the table sine and cosine (16.16) of a turn-unit angle to two longs.
void f_06018058(uint32_t turns, uint32_t output) {
  orv::Machine& m = orv::Machine::instance();
  const SineCosine sc = table_sine_cosine(turn_offset(turns));
  m.write32(output, uint32_t(sc.sine));
  m.write32(output + 4, uint32_t(sc.cosine));
}

// Rotates about x by radians with the polynomial sine and cosine.
void f_060180f8(uint32_t m, uint32_t radians) {
  rotate_matrix_columns(m, int32_t(f_0601b6b4(radians)), int32_t(f_0601b6b0(radians)), Axis::x);
}

// Rotates about y, polynomial.
void f_06018118(uint32_t m, uint32_t radians) {
  rotate_matrix_columns(m, int32_t(f_0601b6b4(radians)), int32_t(f_0601b6b0(radians)), Axis::y);
}

// Rotates about z, polynomial.
void f_06018138(uint32_t m, uint32_t radians) {
  rotate_matrix_columns(m, int32_t(f_0601b6b4(radians)), int32_t(f_0601b6b0(radians)), Axis::z);
}

// Clears the whole command table.
void f_060181b8() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t a = kCommandTable; a < kCommandTable + kCommandTableBytes; a += 4) m.write32(a, 0);
}

// Puts a normal sprite for a model at a packed screen point and enters it at the depth.
void f_06018360(uint32_t point, uint32_t model, uint32_t depth) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t area = running_geometry_area();
  m.write32(area + GeometryArea::kModel, model);
  m.write32(area + GeometryArea::kTextures, m.read32(model + PolygonModel::kTextureTable));
  const uint32_t number = m.read16(area + GeometryArea::kNextCommand);
  const uint32_t command = command_address(number);
  m.write32(command + Kex1Command::kPointA, point);
  const uint32_t first_colour = m.read16(m.read32(model + PolygonModel::kStream) + 2);
  copy_texture_entry(command, m.read32(area + GeometryArea::kTextures) + 8 + uint32_t(orv::sext16(first_colour)));
  m.write16(command + Kex1Command::kControl, kControlSprite);
  PortStackFrame work(PolygonWork::kSize);
  m.write32(work.address() + kWorkArea, area);
  f_06018ebc(work.address(), number, depth);
  advance_command(area, 4);
}

// Enters the area's current command at the depth; returns the next command number.
uint32_t f_060183c0(uint32_t area, uint32_t depth) {
  orv::Machine& m = orv::Machine::instance();
  PortStackFrame work(PolygonWork::kSize);
  m.write32(work.address() + kWorkArea, area);
  f_06018ebc(work.address(), m.read16(area + GeometryArea::kNextCommand), depth);
  advance_command(area, 4);
  return m.read16(area + GeometryArea::kNextCommand);
}

// Both CPUs' geometry areas from their templates, then the grey gouraud tables.
void f_060183d4() {
  f_06018408();
  f_06018418();
  f_0601a7d4();
}

// The slave's geometry area from its template.
void f_06018408() { f_0601841c(kSlaveAreaTemplate, kSlaveGeometryArea); }

// The master's geometry area from its template.
void f_06018418() { f_0601841c(kMasterAreaTemplate, kMasterGeometryArea); }

// Resets a geometry area from its template: the projection factor, the normal (unmirrored)
// drawing words and the car distance limits with it.
void f_0601841c(uint32_t area_template, uint32_t area) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < GeometryArea::kTemplateBytes; i += 4) m.write32(area + i, m.read32(area_template + i));
  f_060186aa(area);
  f_06018db4(0);
  f_060101b8();
}

// Two-view race set-up: both areas, the grey tables, half-height 56, focal length 128 on both.
void f_060185c0() {
  orv::Machine& m = orv::Machine::instance();
  f_060183d4();
  m.write16(kMasterGeometryArea + GeometryArea::kHalfHeight, 56);
  m.write16(kSlaveGeometryArea + GeometryArea::kHalfHeight, 56);
  f_06017b90(0x060185EA);
  f_060186a0(kMasterGeometryArea, kTwoViewFocal);
}

// Slave job of the two-view set-up: the slave's focal length 128.
void f_060185ea() {
  SlaveScope slave;
  f_060186a0(running_geometry_area(), kTwoViewFocal);
}

// The master's per-frame reset: command numbers from 512, gouraud tables from 5632.
void f_06018634() { reset_area_frame(kMasterGeometryArea, kMasterFirstCommand, kMasterFirstGouraud); }

// The slave's per-frame reset: command numbers from 3072, gouraud tables from 6144.
void f_0601864a() { reset_area_frame(kSlaveGeometryArea, kSlaveFirstCommand, kSlaveFirstGouraud); }

// Returns the running CPU's geometry area.
uint32_t f_06018660() { return running_geometry_area(); }

// Sets the focal length of both areas.
void f_06018684(uint32_t focal) {
  f_060186a0(kMasterGeometryArea, focal);
  f_060186a0(kSlaveGeometryArea, focal);
}

// Sets an area's focal length and its projection factor.
void f_060186a0(uint32_t area, uint32_t focal) {
  orv::Machine::instance().write16(area + GeometryArea::kFocal, focal);
  f_060186aa(area);
}

// Sets an area's near distance and its projection factor.
void f_060186a6(uint32_t area, uint32_t near) {
  orv::Machine::instance().write32(area + GeometryArea::kNear, near);
  f_060186aa(area);
}

// The projection factor: focal length x 2^32 / near distance, saturated as the divider does.
void f_060186aa(uint32_t area) {
  orv::Machine& m = orv::Machine::instance();
  const int64_t focal = orv::sext16(m.read16(area + GeometryArea::kFocal));
  const int32_t factor = div_saturate(focal * (int64_t(1) << 32), int32_t(m.read32(area + GeometryArea::kNear)));
  m.write32(area + GeometryArea::kProjection, uint32_t(factor));
}

// Stores the car parts' screen offset (x high, y low) in the running CPU's area.
void f_060186e4(uint32_t offset) {
  orv::Machine::instance().write32(running_geometry_area() + GeometryArea::kScreenOffset, offset);
}

// Draws a model on the second CPU, or at once when a second-CPU job is already running.
void f_060186fc(uint32_t matrix, uint32_t model) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read32(SlaveMailbox::kJob) != 0) {
    f_06018908(matrix, model);
    return;
  }
  for (uint32_t i = 0; i < Matrix34::kSize; i += 4) m.write32(kSlaveParamBlock + i, m.read32(matrix + i));
  m.write32(SlaveMailbox::kParam0, kSlaveParamBlock);
  m.write32(SlaveMailbox::kParam1, model);
  f_06017b90(0x06018738);
}

// Slave job of f_060186fc: draws the mailbox's model with the copied matrix.
void f_06018738() {
  SlaveScope slave;
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  f_06018908(m.read32(SlaveMailbox::kParam0), m.read32(SlaveMailbox::kParam1));
}

// Draws a course list on the running CPU, the models that fit its polygon budget.
void f_06018750(uint32_t matrix, uint32_t list, uint32_t count) {
  if (count == 0) return;
  render_hooks().capture_list_view(matrix, list, int32_t(kOneCpuNear));
  CourseListView view(running_geometry_area(), kOneCpuNear);
  const uint32_t fitting = f_06018794(list, count);
  if (fitting == 0) orv::raise_fatal("0x06018750: no model fits the polygon budget (the SH-2 loop would not end)");
  draw_listed(matrix, list, fitting);
}

// How many leading models of a list fit the running CPU's polygon budget.
uint32_t f_06018794(uint32_t list, uint32_t count) {
  uint32_t sum = orv::Machine::instance().read16(running_geometry_area() + GeometryArea::kPolygonsBegun);
  uint32_t fitting = 0;
  while (fitting < count && (sum += listed_polygons(list, fitting)) <= kOneCpuBudget) ++fitting;
  return fitting;
}

// Draws a course list split between the two CPUs.
void f_060187c0(uint32_t matrix, uint32_t list, uint32_t count) {
  orv::Machine& m = orv::Machine::instance();
  if (count == 0) return;
  render_hooks().capture_list_view(matrix, list, int32_t(kTwoCpuNear));
  PortStackFrame frame(8);
  const uint32_t master = f_06018880(list, count, frame.address());
  if (master == 0) orv::raise_fatal("0x060187c0: no model fits the polygon budget (the SH-2 loop would not end)");
  m.write32(SlaveMailbox::kParam0, matrix);
  m.write32(SlaveMailbox::kParam1, m.read32(frame.address()));
  m.write32(SlaveMailbox::kParam2, m.read32(frame.address() + 4));
  CourseListView view(kMasterGeometryArea, kTwoCpuNear);
  f_06017b90(0x0601882E);
  draw_listed(matrix, list, master);
}

// Slave job of f_060187c0: draws the slave's part of the list.
void f_0601882e() {
  SlaveScope slave;
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  CourseListView view(kSlaveGeometryArea, kTwoCpuNear);
  draw_listed(m.read32(SlaveMailbox::kParam0), m.read32(SlaveMailbox::kParam1), m.read32(SlaveMailbox::kParam2));
}

// Splits a list between the CPUs by polygons: the master's count is returned, the slave's first
// entry and count go to the result.
uint32_t f_06018880(uint32_t list, uint32_t count, uint32_t result) {
  orv::Machine& m = orv::Machine::instance();
  uint32_t total = m.read16(kMasterPolygonsBegun) + m.read16(kSlavePolygonsBegun);
  uint32_t fitting = 0, sum = 0;
  while (fitting < count && total + listed_polygons(list, fitting) <= kTwoCpuBudget) {
    total += listed_polygons(list, fitting);
    sum += listed_polygons(list, fitting++);
  }
  uint32_t master = 0;
  if (fitting != 0) {
    const uint32_t half = uint32_t(int32_t(sum) >> 1);
    uint32_t master_sum = listed_polygons(list, 0);
    master = 1;
    while (master < fitting && master_sum <= half) master_sum += listed_polygons(list, master++);
  }
  m.write32(result, list + 4 * master);
  m.write32(result + 4, fitting - master);
  return master;
}

// Draws a model: plain transform, vertex lighting, the plain emitters.
void f_06018908(uint32_t matrix, uint32_t model) {
  draw_model(matrix, model, ModelDraw{0, false, f_060194fc, f_06018b16, f_06018b66});
}

// Draws a car part with the screen offset and the second CPU's emitters.
void f_06018960(uint32_t matrix, uint32_t model) {
  draw_model(matrix, model, ModelDraw{1, true, f_06019590, f_060197f8, f_06019836});
}

// Draws a car part with the screen offset and the plain emitters.
void f_060189b8(uint32_t matrix, uint32_t model) {
  draw_model(matrix, model, ModelDraw{1, true, f_06019590, f_06018b16, f_06018b66});
}

// Draws a model that may reach in front of the near plane: the near-plane transform, then each
// polygon whole, cut at the near plane, or skipped when a corner is near and wide.
void f_06018a10(uint32_t matrix, uint32_t model) {
  orv::Machine& m = orv::Machine::instance();
  render_hooks().capture_model_begin(0, model);
  PortStackFrame frame(PolygonWork::kSize);
  const uint32_t work = frame.address();
  const uint32_t area = f_06018a7c(matrix, model);
  m.write32(work + kWorkArea, area);
  if (!command_room(area)) return;
  render_hooks().host_draw_object_model(area, model);
  f_06019634(area, model);
  const GuestRecord a = area_record(area), w = work_record(work);
  const VertexSlots slots(a.read32(GeometryArea::kVertexBuffer));
  AreaBuckets buckets(a);
  CapturedPolygonLoop loop;
  uint32_t stream = m.read32(model + PolygonModel::kStream);
  const uint32_t count = m.read16(model + PolygonModel::kPolygonCount);
  for (uint32_t i = 0; i < count && command_room(a); ++i) {
    render_hooks().capture_polygon_index(matrix, model, int32_t(i));
    const GuestRecord words = near_record(stream, 4);
    const uint32_t attribute = words.read16(0);
    a.write16(GeometryArea::kAttribute, attribute);
    a.write16(GeometryArea::kColour, words.read16(2));
    w.write32(PolygonWork::kStream, stream + 4);
    const bool triangle = attribute & kTriangle;
    const uint32_t n = triangle ? 3 : 4;
    const PolygonCorners corners = slots.corners(take_vertices(w, slots.buffer(), n, attribute), n);
    const uint32_t code = near_plane_code(corners);
    if (code == 0) emit_clipped({w, a}, corners, attribute, buckets);
    else if (code != kNearWideCode && triangle) f_06018c88(work, code);
    else if (code != kNearWideCode) f_06018c5c(work, code);
    stream = w.read32(PolygonWork::kStream);
  }
}

// Begins a model on the running CPU: counts it, takes its textures and converts the matrix for
// its vertex scale. Returns the area.
uint32_t f_06018a7c(uint32_t matrix, uint32_t model) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t area = running_geometry_area();
  m.write32(area + GeometryArea::kMatrix, matrix);
  m.write32(area + GeometryArea::kModel, model);
  const uint32_t vertices = m.read16(model + PolygonModel::kVertexCount);
  const uint32_t polygons = m.read16(model + PolygonModel::kPolygonCount);
  m.write16(area + GeometryArea::kVerticesBegun, m.read16(area + GeometryArea::kVerticesBegun) + vertices);
  m.write16(area + GeometryArea::kPolygonsBegun, m.read16(area + GeometryArea::kPolygonsBegun) + polygons);
  m.write16(area + GeometryArea::kPolygonsLeft, polygons);
  m.write32(area + GeometryArea::kTextures, m.read32(model + PolygonModel::kTextureTable) + 8);
  const uint32_t conversion = m.read32(area + GeometryArea::kConversion);
  const uint32_t converted = area + GeometryArea::kConverted;
  if (conversion == kConvertShift6) f_06018ab8(matrix, converted);
  else if (conversion == kConvertShift11) f_06018ae8(matrix, converted);
  else call_guest(conversion, matrix, converted);
  return area;
}

// Copies a matrix with its rotation elements shifted left by 6 (vertices in 1/1024 units).
void f_06018ab8(uint32_t source, uint32_t destination) { convert_matrix(source, destination, 6); }

// Copies a matrix with its rotation elements shifted left by 11 (vertices in 1/32 units).
void f_06018ae8(uint32_t source, uint32_t destination) { convert_matrix(source, destination, 11); }

// Emits a quadrilateral that lies on the screen.
void f_06018b16(uint32_t work) {
  const PolygonRecords r = polygon_records(work);
  PolygonCorners c{4, {}, {}, {}};
  if (!start_plain_polygon(r, c)) return;
  const GuestRecord w = r.work, area = r.area;
  const uint32_t attribute = area.read16(GeometryArea::kAttribute);
  const uint32_t number = area.read16(GeometryArea::kNextCommand);
  const GuestRecord command = command_record(w.read32(PolygonWork::kCommand));
  for (uint32_t k = 0; k < 4; ++k) command.write32(Kex1Command::kPointA + 4 * k, c.point[k]);
  const uint32_t depth = polygon_depth(c, attribute);
  AreaBuckets buckets(area);
  if (int32_t(depth) <= int32_t(area.read32(GeometryArea::kFar)) && insert_by_depth(buckets, number, depth)) {
    render_hooks().capture_command(work);
    advance_command(area, 4);
  }
}

// Emits a triangle that lies on the screen; its points go by the point pattern.
void f_06018b66(uint32_t work) {
  orv::Machine& m = orv::Machine::instance();
  PolygonCorners c{3, {}, {}, {}};
  if (!start_plain_polygon(polygon_records(work), c)) return;
  const uint32_t area = work_area(work), attribute = area_attribute(area);
  const uint32_t number = m.read16(area + GeometryArea::kNextCommand);
  write_pattern_points(work, c, attribute >> 8);
  const uint32_t depth = polygon_depth(c, attribute);
  if (int32_t(depth) > int32_t(m.read32(area + GeometryArea::kFar)))
    orv::raise_fatal("0x06018b66: triangle past the far plane (trapa #9)");
  if (f_06018ebc(work, number, depth)) {
    render_hooks().capture_command(work);
    advance_command(area, 4);
  }
}

// Takes a quadrilateral's four vertex addresses from the stream, and its face normal.
void f_06018bac(uint32_t work, uint32_t buffer) {
  take_vertices(work_record(work), buffer, 4, area_attribute(work_area(work)));
}

// Takes a triangle's three vertex addresses (D repeats C), and its face normal.
void f_06018bc8(uint32_t work, uint32_t buffer) {
  take_vertices(work_record(work), buffer, 3, area_attribute(work_area(work)));
}

// Reads a face normal (three 2.14 values) from the stream into the area as 16.16.
void f_06018be0(uint32_t work) {
  const GuestRecord w = work_record(work);
  int32_t normal[3];
  take_face_normal(w, area_record(w.read32(kWorkArea)), normal);
}

// The near-plane code of the work's quadrilateral, or 0xFFFFFFFF when a corner is near and wide.
uint32_t f_06018bf8(uint32_t work) { return near_plane_code(polygon_corners(work, 4)); }

// The near-plane code of the work's triangle, or 0xFFFFFFFF when a corner is near and wide.
uint32_t f_06018c30(uint32_t work) { return near_plane_code(polygon_corners(work, 3)); }

// Draws a quadrilateral by its near-plane code.
void f_06018c5c(uint32_t work, uint32_t code) {
  draw_by_near_code(work, code, 0, kQuadCuts, kQuadCutTargets, "0x06018c5c: near-plane code outside its table");
}

// Draws a triangle by its near-plane code.
void f_06018c88(uint32_t work, uint32_t code) {
  draw_by_near_code(work, code, 1, kTriangleCuts, kTriangleCutTargets,
                    "0x06018c88: near-plane code outside its table");
}

// Emits a quadrilateral through the 2D clip.
void f_06018cac(uint32_t work) {
  const PolygonRecords r = polygon_records(work);
  AreaBuckets buckets(r.area);
  emit_clipped(r, polygon_corners(work, 4), r.area.read16(GeometryArea::kAttribute), buckets);
}

// Emits a triangle through the 2D clip.
void f_06018ce8(uint32_t work) {
  const PolygonRecords r = polygon_records(work);
  AreaBuckets buckets(r.area);
  emit_clipped(r, polygon_corners(work, 3), r.area.read16(GeometryArea::kAttribute), buckets);
}

// Writes a triangle's points into the command by the attribute's point pattern.
void f_06018d24(uint32_t work, uint32_t attribute_high) {
  write_pattern_points(work, polygon_corners(work, 3), attribute_high);
}

// Facing test of the screen points A, B, C: true when the polygon faces away. The sign test is
// the instruction the mirrored drawing patches at 0x06018DAA.
bool f_06018d84(uint32_t work) { return faces_away(work, polygon_corners(work, 3)); }

// Chooses normal (0) or mirrored drawing by copying the game's patch words into its code.
void f_06018db4(uint32_t flag) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t source = flag ? kMirroredFacingWords : kNormalFacingWords;
  for (uint32_t i = 0; i < 10; i += 2) m.write16(kFacingSignTest + i, m.read16(source + i));
  m.write16(kPointSignInstruction, m.read16(flag ? kMirroredPointSign : kNormalPointSign));
}

// The depth of a quadrilateral by the attribute's depth method.
uint32_t f_06018dec(uint32_t work, uint32_t attribute) { return polygon_depth(polygon_corners(work, 4), attribute); }

// The depth of a triangle by the attribute's depth method.
uint32_t f_06018e54(uint32_t work, uint32_t attribute) { return polygon_depth(polygon_corners(work, 3), attribute); }

// Enters a command into the bucket of its depth (2048 depth units a bucket), or the next farther
// one when that is full; 0 when both are full.
bool f_06018ebc(uint32_t work, uint32_t number, uint32_t depth) {
  AreaBuckets buckets(area_record(work_area(work)));
  return insert_by_depth(buckets, number, depth);
}

// Enters a command into the first bucket with room at or beyond its depth's.
void f_06018ef8(uint32_t work, uint32_t number, uint32_t depth) {
  AreaBuckets buckets(area_record(work_area(work)));
  // deviation: the guest search has no end; it starts at the last bucket at most and drops the
  // command when every bucket from there to the last is full.
  uint32_t bucket = std::min<uint32_t>(depth >> 11, kBucketsPerLane - 1);
  uint32_t count;
  while (AreaBuckets::full(count = buckets.count(bucket)))
    if (++bucket >= kBucketsPerLane) return;
  buckets.insert(bucket, count, number);
}

// Fills the command's fields by the attribute's polygon kind; the command's address goes to the
// work record.
void f_06018f34(uint32_t work, uint32_t number) {
  const PolygonRecords r = polygon_records(work);
  fill_command(r, number, r.area.read16(GeometryArea::kAttribute));
}

// ----- the emitters' steps on a polygon's held corners -----

// Writes a triangle's points into the command by the attribute's point pattern.
void write_pattern_points(uint32_t work, const PolygonCorners& c, uint32_t attribute_high) {
  orv::Machine& m = orv::Machine::instance();
  std::array<uint32_t, 4> corners;
  switch (orv::sext16(m.read16(kPointPatterns + (attribute_high & 0xE)))) {
    case 0: corners = {0, 1, 2, 3}; break;
    case 16: corners = {0, 0, 1, 2}; break;
    case 30: corners = {0, 1, 1, 2}; break;
    case 44: corners = {0, 1, 2, 2}; break;
    case 58: corners = {0, 1, 2, 0}; break;
    default: orv::raise_fatal("0x06018d24: point pattern outside its table");
  }
  // Corners past the held ones (pattern 0 on a triangle takes D) are read from the work.
  const auto point = [&](uint32_t k) {
    return k < c.n ? c.point[k] : m.read32(m.read32(work + PolygonWork::vertex(k)));
  };
  const GuestRecord command = command_record(m.read32(work + PolygonWork::kCommand));
  for (uint32_t k = 0; k < 4; ++k) command.write32(Kex1Command::kPointA + 4 * k, point(corners[k]));
}

void take_face_normal(GuestRecord work, GuestRecord area, int32_t (&normal)[3]) {
  const uint32_t stream = work.read32(PolygonWork::kStream);
  const GuestRecord values = near_record(stream, 6);
  for (uint32_t i = 0; i < 3; ++i) {
    normal[i] = int32_t(orv::shl32(uint32_t(orv::sext16(values.read16(2 * i))), 2));
    area.write32(GeometryArea::kNormal + 4 * i, uint32_t(normal[i]));
  }
  work.write32(PolygonWork::kStream, stream + 6);
}

// Facing test of the screen points A, B, C: true when the polygon faces away.
bool faces_away(uint32_t work, const PolygonCorners& c) {
  orv::Machine& m = orv::Machine::instance();
  const auto x = [&](uint32_t k) { return c.point[k] >> 16; };
  const auto y = [&](uint32_t k) { return c.point[k] & 0xFFFF; };
  const auto diff = [](uint32_t a, uint32_t b) { return uint32_t(orv::sext16(a - b)); };
  // Two sign-extended 16-bit differences multiply to up to 2^30 each: the sum wraps in 32 bits.
  const int32_t r = int32_t(diff(y(2), y(1)) * diff(x(1), x(0)) + diff(x(2), x(1)) * diff(y(0), y(1)));
  bool away;
  switch (m.read16(kFacingSignTest)) {
    case kSignTestAtLeastZero: away = r >= 0; break;
    case kSignTestAboveZero: away = r > 0; break;
    default: orv::raise_fatal("0x06018d84: unknown sign test patched at 0x06018DAA");
  }
  render_hooks().tally_facing(work, away);
  return away;
}

namespace {

uint32_t quad_depth(const std::array<uint32_t, 4>& z, uint32_t attribute) {
  switch (orv::sext16(orv::Machine::instance().read16(kQuadDepthMethods + (attribute & 0xE)))) {
    case 0:
    case 2: return (z[0] + z[1] + z[2] + z[3]) >> 2;
    case 12:
    case 14: return nearest(z);
    case 38: return farthest(z);
    case 58: return farthest(z) + kDepthBias;
    default: orv::raise_fatal("0x06018dec: depth method outside its table");
  }
}

uint32_t triangle_depth(const std::array<uint32_t, 3>& z, uint32_t attribute) {
  switch (orv::sext16(orv::Machine::instance().read16(kTriangleDepthMethods + (attribute & 0xE)))) {
    // The average as the high word of the sum times 0x55555555: it rounds down below a third.
    case 0: return uint32_t(orv::dmuls_hi(int32_t(z[0] + z[1] + z[2]), 0x55555555));
    case 12: return nearest(z);
    case 26: return farthest(z);
    case 40: return farthest(z) + kDepthBias;
    default: orv::raise_fatal("0x06018e54: depth method outside its table");
  }
}

}  // namespace

// The depth of the quadrilateral or triangle by the attribute's depth method.
uint32_t polygon_depth(const PolygonCorners& c, uint32_t attribute) {
  return c.n == 4 ? quad_depth(c.z, attribute) : triangle_depth({c.z[0], c.z[1], c.z[2]}, attribute);
}

}  // namespace kelvarn::game
