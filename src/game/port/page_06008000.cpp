// page_06008000.cpp: routines at 0x06008000-0x06008fff.
#include "game/port/page_06008000.h"

#include "game/car_record.h"
#include "game/course_data.h"
#include "game/course_polygon.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/half_step.h"
#include "game/port/page_06007000.h"
#include "game/port_stop.h"
#include "game/render_hooks.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kOneViewBudget = 1500;
constexpr uint32_t kTwoViewBudget = 1200;
constexpr uint32_t kCourse0TwoViewBudget = 768;

// The ground cell walk over a list (u16 count, u16 polygon numbers; 0 an empty list): the first
// polygon that holds (x, z) in ground units, or 0 after a reversed polygon. After the last one
// every record above player car 1 (the other cars, objects) gets 0; player car 1 stops the run.
uint32_t walk_ground_list(uint32_t car, uint32_t x, uint32_t z, uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = list == 0 ? 0 : m.read16(list);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t polygon = kGroundPolygons + GroundPolygon::kSize * m.read16(list + 2 + 2 * i);
    const bool triangle = (m.read16(polygon + GroundPolygon::kFlags) & GroundPolygon::kTriangle) != 0;
    switch (point_side(polygon + GroundPolygon::kVertices, x, z, triangle)) {
      case PolygonSide::inside: return polygon;
      case PolygonSide::reversed: return 0;
      case PolygonSide::outside: break;
    }
  }
  if (car > kPlayerCar1) return 0;
  m.write32(car + CarRecord::kSpeedCopy, kOutsideGroundTrap);
  orv::raise_fatal("0x060080a8: point outside every listed ground polygon (trapa #9)");
}

uint32_t cell_list(uint32_t cell_word) {
  return cell_word == 0 ? 0 : orv::Machine::instance().read32(cell_word);
}

// The polygon's normal to out +0..+8.
void copy_normal(uint32_t polygon, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 12; i += 4) m.write32(out + i, m.read32(polygon + GroundPolygon::kNormal + i));
}

// (d 2^22 - nx x - nz z) / ny: the plane's height at (x, z), all in ground units.
int32_t plane_height(uint32_t polygon, int32_t x, int32_t z) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t nx = int32_t(m.read32(polygon + GroundPolygon::kNormal));
  const int32_t ny = int32_t(m.read32(polygon + GroundPolygon::kNormal + 4));
  const int32_t nz = int32_t(m.read32(polygon + GroundPolygon::kNormal + 8));
  const int32_t d = int32_t(m.read32(polygon + GroundPolygon::kPlane));
  const uint64_t numerator = (uint64_t(int64_t(d)) << 22) - mac_term(nx, x) - mac_term(nz, z);
  return div_saturate(int64_t(numerator), ny);
}

// The visible-section walk: from the facing sector's pattern, the models and section numbers
// around the car's section, as many as its span nibble allows and the polygon budget holds.
uint32_t visible_sections(uint32_t car, uint32_t models, uint32_t sections, uint32_t budget) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t facing = m.read8(car + CarRecord::kFacingSector);
  const uint32_t section4 = 4 * m.read8(car + CarRecord::kSection);
  const uint32_t spans = m.read8(car + CarRecord::kSectionSpans);
  render_hooks().capture_section_list(models, facing, section4, spans, budget);
  const uint32_t pattern = m.read32(kSectionPatterns + 4 * facing);
  const uint32_t limit = (m.read8(pattern) != 0 ? spans >> 4 : spans) & 15;
  uint32_t count = 0, cost = 0;
  for (uint32_t at = pattern + 1;; ++at) {
    const uint32_t offset = m.read8(at);
    if (offset == 0xFF) break;
    const uint32_t index = (section4 + uint32_t(orv::sext8(offset))) & 0x1FC;
    const uint32_t model = m.read32(kSectionModels + index);
    cost += m.read16(model + 2);
    if (cost > budget) break;
    m.write32(models + 4 * count, model);
    m.write8(sections + count, index >> 2);
    ++count;
    if (count == limit) break;
  }
  return count;
}

}  // namespace

// The ground polygon under (x, z), in ground units: the walk of the point's ground grid cell.
uint32_t f_06008008(uint32_t car, uint32_t x, uint32_t z) {
  return walk_ground_list(car, x, z, cell_list(ground_cell_word(x, z)));
}

// The plane height of a ground polygon at (x, z); its normal to out.
uint32_t f_0600802c(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out) {
  const int32_t height = plane_height(polygon, int32_t(x), int32_t(z));
  copy_normal(polygon, out);
  return uint32_t(height);
}

// How deep (x, z) lies behind a wall polygon's first edge: the cross product of the edge's ends
// seen from the point over the polygon's divisor, its magnitude >> 6; the normal to out.
uint32_t f_06008060(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t v = polygon + GroundPolygon::kVertices;
  const int32_t ax = int32_t(m.read32(v) - x), az = int32_t(m.read32(v + 4) - z);
  const int32_t bx = int32_t(m.read32(v + 8) - x), bz = int32_t(m.read32(v + 12) - z);
  const int32_t q = div_saturate(int64_t(mac_term(ax, bz) - mac_term(az, bx)),
                                 int32_t(m.read32(polygon + GroundPolygon::kPlane)));
  // 0x80000000 has no positive form; its magnitude is taken as 2^31.
  const uint32_t magnitude = q < 0 ? 0u - uint32_t(q) : uint32_t(q);
  copy_normal(polygon, out);
  return magnitude >> 6;
}

// The ground cell walk of the list that the cell word at cell_word names.
uint32_t f_060080a8(uint32_t car, uint32_t x, uint32_t z, uint32_t cell_word) {
  return walk_ground_list(car, x, z, cell_list(cell_word));
}

// View 1's visible sections within a budget of 1500 polygons.
void f_060081b8(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = visible_sections(car, kView1Models, kView1Sections, kOneViewBudget);
  m.write16(kView1SectionCount, count);
  m.write16(kView1ModelCount, count);
}

// The ten near sections around the car's section, wrapping within 0-127.
void f_0600829c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t section = m.read8(car + CarRecord::kSection);
  for (uint32_t k = 0; k < 10; ++k)
    m.write8(kNearSections + k, (section + uint32_t(orv::sext8(m.read8(kNearSectionOffsets + k)))) & 0x7F);
  m.write16(kNearSectionCount, 10);
}

// View 1's visible sections in a two-view race.
void f_060082cc(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = f_060082fc(car, kView1Models, kView1Sections);
  m.write16(kView1SectionCount, count);
  m.write16(kView1ModelCount, count);
}

// View 2's visible sections in a two-view race.
void f_060082e4(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t count = f_060082fc(car, kView2Models, kView2Sections);
  m.write16(kView2SectionCount, count);
  m.write16(kView2ModelCount, count);
}

// The visible sections of a two-view race into the given lists: 1200 polygons, 768 on course 0.
uint32_t f_060082fc(uint32_t car, uint32_t models, uint32_t sections) {
  const bool course0 = orv::Machine::instance().read16(kCourseNumber) == 0;
  return visible_sections(car, models, sections, course0 ? kCourse0TwoViewBudget : kTwoViewBudget);
}

// The section and track polygon of a CPU car at a position (x, y, z in car units).
void f_06008360(uint32_t car, uint32_t position) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(position), z = m.read32(position + 8);
  const uint32_t section = f_06007f3c(x, z, section_cell_word(x, z), kSectionPolygons, SectionPolygon::kSize, car);
  m.write8(car + CarRecord::kSection, m.read8(section + SectionPolygon::kSection));
  enter_track_polygon(car, x, z);
}

// The ground under a CPU car's point (car units): out +16 the kind; ground: out +12 the height
// above the point in ground units and out +0..+8 the normal; wall: out +12 the wall depth.
void f_060083b4(uint32_t car, uint32_t position, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(position) << 4, y = m.read32(position + 4) << 4, z = m.read32(position + 8) << 4;
  const uint32_t polygon = f_06008008(car, x, z);
  // deviation: the game reads the kind of polygon 0 at guest address 0 and faults there; stop
  // with a message that says why.
  if (polygon == 0) raise_port_fatal(0x060083b4, "no ground polygon under the point");
  const uint32_t kind = m.read16(polygon + GroundPolygon::kKind);
  m.write16(out + WheelContact::kKind, kind);
  if (kind != 0) m.write32(out + WheelContact::kDepth, f_0600802c(x, z, polygon, out) - y);
  else m.write32(out + WheelContact::kDepth, f_06008060(x, z, polygon, out));
}

// The ground under a course object's x, z (car units, object +24 and +32), against its y (+28).
ObjectGround f_060083ec(uint32_t object) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t x = m.read32(object + 24), y = m.read32(object + 28), z = m.read32(object + 32);
  const uint32_t row = (0x40000000u - (z << 4)) >> 25;
  const uint32_t column = (uint32_t(int32_t(x) >> 21) + 32) & 0x7F;
  const uint32_t offset = 4 * (row * kGridSide + column);
  // Off the grid the game's mask would read past the grid: such a point lies in an empty cell.
  const uint32_t list = row < kGridSide && column < kGridSide ? m.read32(kGroundGrid + offset) : 0;
  if (list == 0) return {0, offset, 0};
  const uint32_t polygon = walk_ground_list(object, x << 4, z << 4, list);
  if (polygon == 0) return {};
  const uint32_t kind = m.read16(polygon + GroundPolygon::kKind);
  if (kind == 0) return {0, polygon, polygon};
  const uint32_t h = uint32_t(plane_height(polygon, int32_t(x << 4), int32_t(z << 4)));
  return {kind, y - uint32_t(int32_t(h) >> 4), polygon};
}

// Returns its first argument unchanged (r0 = r4).
uint32_t f_06008ca4(uint32_t value) { return value; }

}  // namespace kelvarn::game
