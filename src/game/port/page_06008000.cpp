// page_06008000.cpp: routines at 0x06008000-0x06008fff.
#include "game/port/page_06008000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/course_data.h"
#include "game/course_polygon.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/half_step.h"
#include "game/menu_work.h"
#include "game/port/page_06007000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/render_hooks.h"
#include "game/save_odd_pads.h"
#include "machine/fatal.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

#include <algorithm>

namespace kelvarn::game {
namespace {

constexpr uint32_t kOneViewBudget = 1500;
constexpr uint32_t kTwoViewBudget = 1200;
constexpr uint32_t kCourse0TwoViewBudget = 768;

constexpr uint32_t kControlCases = 0x06008578;  // s16 case offset by state
constexpr uint32_t kButtonMaps = 0x060086C8;
constexpr uint32_t kPressed1 = 0x060AA00A, kPressed2 = 0x060AA00C;
constexpr uint32_t kView1Byte = 0x060AA01B, kView2Byte = 0x060AA01F;
constexpr int32_t kLagTarget = 0xD70A, kLagRate = 0xE666;

// ----- engine -----
constexpr int32_t kIdleRpm = 0x03200000;   // 800.0
constexpr int32_t kMaxRpm = 0x22600000;    // 8800.0
constexpr int32_t kUpshiftRpm = 0x1EF00000;  // 7920.0
constexpr int32_t kDownshiftRpm = 0x0CE40000, kDownshiftPerThrottle = 0x0ABE0000;  // 3300.0 + 2750.0 t
constexpr int32_t kUpshiftSlip = 0x1999;
constexpr int32_t kRpmStep = 0x1900000, kRpmHalfStep = 0xC80000;  // 400.0, 200.0
constexpr int32_t kTorqueRpm = 0x17700000;  // 6000.0
constexpr int32_t kSlipRpm = 0x3E80000;     // 1000.0
constexpr int32_t kInertiaBase = 0x346DC6;
constexpr int32_t kSpinRate = 0x35555;  // 3.3333
constexpr uint32_t kAutoTorqueCurve = 0x06008DD4, kManualTorqueCurve = 0x06008F68;
constexpr uint32_t kGearRatioTable = 0x06008DA4, kVariantGearRatioTable = 0x06008DBC;
constexpr uint32_t kForwardVector = 0x06008AEC;
constexpr uint32_t kWheelToEngine = 0x060AA174;
constexpr uint32_t kEngineMatrix = 0x060D1030;  // + 0x800 on the second CPU
constexpr uint32_t kSoundCases = 0x06008BDC;    // s16 case offset by sound state
constexpr uint32_t kExhaustSounds = 0x06008C94;   // eight sound effect bytes
constexpr uint32_t kSoundingStates = 0x06008C9C;  // byte by state / 2: the car makes engine sounds
constexpr uint32_t kQueueSound = 0x06016fbc;
constexpr uint32_t kGearSound = 22;

int32_t clamp_rpm(int32_t rpm) { return std::clamp(rpm, 0, kMaxRpm); }

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }

bool variant_model(uint32_t car) {
  const uint32_t model = orv::Machine::instance().read8(car + CarRecord::kCarModel);
  return model == 10 || model == 13;
}

bool sounding(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t state = uint32_t(orv::sext16(m.read16(car + CarRecord::kState)));
  return m.read16(car + CarRecord::kMoving) != 0 && m.read8(kSoundingStates + state / 2) != 0;
}

// The automatic gear for throttle t: 1 before the start; otherwise one up or down at most, 15
// whole steps after the previous shift. Counts the gear hold, leaves the gear to the caller.
int32_t automatic_gear(uint32_t car, int32_t t) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read16(car + CarRecord::kMoving) == 0) return 1;
  const int32_t gear = orv::sext16(m.read16(car + CarRecord::kGear));
  int32_t hold = word(car + CarRecord::kGearHold);
  if (is_whole_step()) hold = wrap_add(hold, 1);
  int32_t chosen = gear;
  if (hold >= 15) {
    const int32_t rpm = word(car + CarRecord::kRpm);
    if (rpm > kUpshiftRpm && word(car + CarRecord::kLastDriveSlip) < kUpshiftSlip) ++chosen;
    else if (rpm < wrap_add(kDownshiftRpm, orv::fx_mul(t, kDownshiftPerThrottle))) --chosen;
    chosen = std::clamp(chosen, 1, 4);
    if (chosen != gear) hold = 0;
  }
  m.write32(car + CarRecord::kGearHold, uint32_t(hold));
  return chosen;
}

// The engine's torque at rpm and throttle t: the curve entry by rpm / 110, interpolated by the
// remainder of rpm by 100, through the final drive, x 2.75 and the car's force scale.
int32_t engine_torque(uint32_t car, int32_t rpm, int32_t t) {
  const int32_t index = orv::sext16(uint32_t(orv::dmuls_hi(rpm, 0x253C825) >> 16));
  const int32_t fraction = orv::dmuls_hi(int32_t(uint32_t((rpm >> 16) % 100) << 16), 0x28F5C28);
  const uint32_t curve = uint32_t(word(car + CarRecord::kTorqueCurve)) + 4 * uint32_t(index);
  const int32_t low = word(curve), high = word(curve + 4);
  const int32_t c = wrap_add(low, orv::fx_mul(wrap_sub(high, low), fraction));
  const int32_t torque = orv::fx_mul(orv::fx_mul(orv::fx_mul(c, word(car + CarRecord::kFinalDrive)), t), 0x2C000);
  return orv::dmuls_hi(torque, word(car + CarRecord::kForceScale));
}

// The brake force: the brake pedal's share of 5 x force scale / 256, half of it on a stopped car.
int32_t brake_force(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t brake = word(car + CarRecord::kBrake);
  m.write8(car + CarRecord::kBrakeLight, brake != 0 ? 1 : 0);
  const int32_t k = orv::dmuls_hi(int32_t(orv::mul32(uint32_t(word(car + CarRecord::kForceScale)), 5)), 0x1000000);
  const bool stopped = orv::sext16(m.read16(car + CarRecord::kMoving)) >= 2;
  return std::max(orv::fx_mul(k, stopped ? 0x8000 : brake), 0);
}

// Forward speed of the front wheels: the velocity along the car's heading turned by the wheels.
int32_t front_wheel_speed(uint32_t car) {
  const uint32_t matrix = kEngineMatrix + (running_slave() ? 0x800 : 0);
  f_06017d24(matrix);
  f_06017fbc(matrix, uint32_t(wrap_add(word(car + CarRecord::kYaw), word(car + CarRecord::kWheelAngle))));
  const PortStackFrame frame = port_stack_frame(3);
  f_0601b97c(matrix, kForwardVector, frame.address());
  const uint32_t f = frame.address();
  return fx_sum3(word(car + CarRecord::kVx), word(f), word(car + CarRecord::kVy), word(f + 4),
                 word(car + CarRecord::kVz), word(f + 8));
}

// |((r - b) << 16) / r| at most 1.0; the divider's saturated quotients kept as the game has them.
int32_t engine_slip(int32_t r, int32_t b) {
  const int32_t q = div_saturate(int64_t(wrap_sub(r, b)) * 0x10000, r);
  return std::min(q < 0 ? wrap_neg(q) : q, 0x10000);
}

// After the last polygon of a walk every record above player car 1 (the other cars, objects)
// gets 0; player car 1 stops the run.
uint32_t outside_every_polygon(uint32_t car) {
  if (car > kPlayerCar1) return 0;
  orv::Machine::instance().write32(car + CarRecord::kSpeedCopy, kOutsideGroundTrap);
  orv::raise_fatal("0x060080a8: point outside every listed ground polygon (trapa #9)");
}

// The ground cell walk over a list (u16 count, u16 polygon numbers; 0 an empty list) from its
// polygon `first`: the first polygon that holds (x, z) in ground units, or 0 after a reversed one.
uint32_t walk_ground_list(uint32_t car, uint32_t x, uint32_t z, uint32_t list, uint32_t first = 0) {
  const uint32_t count = list == 0 ? 0 : near_record(list, 2).read16(0);
  const GuestRecord numbers = near_record(list + 2, 2 * count);
  for (uint32_t i = first; i < count; ++i) {
    const uint32_t polygon = kGroundPolygons + GroundPolygon::kSize * numbers.read16(2 * i);
    const bool triangle = (near_record(polygon + GroundPolygon::kFlags, 2).read16(0) & GroundPolygon::kTriangle) != 0;
    switch (point_side(polygon + GroundPolygon::kVertices, x, z, triangle)) {
      case PolygonSide::inside: return polygon;
      case PolygonSide::reversed: return 0;
      case PolygonSide::outside: break;
    }
  }
  return outside_every_polygon(car);
}

uint32_t cell_list(uint32_t cell_word) {
  return cell_word == 0 ? 0 : near_record(cell_word, 4).read32(0);
}

// The polygon's normal to out +0..+8, word by word.
void copy_normal(const GuestRecord& polygon, const GuestRecord& out) {
  for (uint32_t i = 0; i < 12; i += 4) out.write32(i, polygon.read32(GroundPolygon::kNormal + i));
}

// (d 2^22 - nx x - nz z) / ny: the plane's height at (x, z), all in ground units.
int32_t plane_height(const GuestRecord& p, int32_t x, int32_t z) {
  const int32_t nx = int32_t(p.read32(GroundPolygon::kNormal));
  const int32_t ny = int32_t(p.read32(GroundPolygon::kNormal + 4));
  const int32_t nz = int32_t(p.read32(GroundPolygon::kNormal + 8));
  const int32_t d = int32_t(p.read32(GroundPolygon::kPlane));
  const uint64_t numerator = (uint64_t(int64_t(d)) << 22) - mac_term(nx, x) - mac_term(nz, z);
  return div_saturate(int64_t(numerator), ny);
}

int32_t plane_height(uint32_t polygon, int32_t x, int32_t z) {
  return plane_height(near_record(polygon, GroundPolygon::kSize), x, z);
}

// The plane height of a ground polygon at (x, z); its normal to out.
uint32_t ground_height(const GuestRecord& polygon, const GuestRecord& out, uint32_t x, uint32_t z) {
  const int32_t height = plane_height(polygon, int32_t(x), int32_t(z));
  copy_normal(polygon, out);
  return uint32_t(height);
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

// Player 1's and player 2's pad sources: analogue flag bit of scene_flags, analogue word, map
// byte, pressed and held buttons.
struct PadSource {
  uint32_t analogue_bit, analogue, map, pressed, held;
};
constexpr PadSource kPad1{4, 0x060AA99C, 0x060AA80F, kPressed1, kPadHeld1};
constexpr PadSource kPad2{8, 0x060AA9A0, 0x060AA814, kPressed2, kPadHeld2};

void translate(uint32_t car, const PadSource& p) {
  orv::Machine& m = orv::Machine::instance();
  f_0600862c(car, p.analogue_bit, m.read32(p.analogue), m.read8(p.map), m.read16(p.pressed), m.read16(p.held));
}

// Case 14: player 1 drives while the replay buffer records one word per 30 Hz step. At 60 Hz the
// second half-field's shift presses wait in the low byte for the next word, and the odd-pad map
// keeps the second half-field's word beside the recorded one.
void record_pad(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t carried = half_stepping() ? m.read8(car + CarRecord::kPad + 3) & 0x30 : 0;
  translate(car, kPad1);
  const uint32_t upper = m.read16(car + CarRecord::kPad);
  const uint32_t pointer_word = car + CarRecord::kRaceTimes + RaceTimes::kReplayStart;
  const uint32_t pointer = m.read32(pointer_word);
  if (!is_whole_step()) {
    m.write8(car + CarRecord::kPad + 3, upper & 0x30);
    settle_odd_pad(pointer - 2, uint16_t(upper));
    return;
  }
  if (pointer >= m.read32(car + CarRecord::kRaceTimes + RaceTimes::kReplayEnd)) return;
  m.write16(pointer, upper | carried);
  m.write32(pointer_word, pointer + 2);
  if (half_stepping()) set_odd_pad(pointer, uint16_t(carried), uint16_t(upper & 0xFFCF));
  else erase_odd_pads(pointer, 2);
}

// Case 62: the replay buffer drives the car. Shifts a 60 Hz recording carried into a word were
// applied on the previous second half-field and are not applied again.
void play_back_pad(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pointer_word = car + CarRecord::kRaceTimes + RaceTimes::kReplayStart;
  const uint32_t pointer = m.read32(pointer_word);
  if (!is_whole_step()) {
    const std::optional<OddPad> odd = find_odd_pad(pointer - 2);
    m.write16(car + CarRecord::kPad, odd ? odd->half_pad : m.read16(pointer - 2) & 0xFFCF);
    return;
  }
  // deviation: the game has no end check and reads on past the buffer into whatever follows;
  // at the end nothing is read, the pointer stays and the controls are released.
  if (pointer >= m.read32(car + CarRecord::kRaceTimes + RaceTimes::kReplayEnd)) {
    m.write16(car + CarRecord::kPad, 0);
    return;
  }
  uint32_t word = m.read16(pointer);
  if (half_stepping()) {
    if (const std::optional<OddPad> odd = find_odd_pad(pointer)) word &= ~uint32_t(odd->carried);
  }
  m.write16(car + CarRecord::kPad, word);
  m.write32(pointer_word, pointer + 2);
}

// When any view button is pressed the view byte alternates between 0 and 2.
uint32_t view_button(uint32_t car, uint32_t view_byte) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pad = m.read32(car + CarRecord::kPad);
  if ((pad & 0x7000) != 0) m.write8(view_byte, (m.read8(view_byte) - 2) & 2);
  return pad >> 8;
}

}  // namespace

// The ground polygon under (x, z), in ground units: the walk of the point's ground grid cell.
uint32_t f_06008008(uint32_t car, uint32_t x, uint32_t z) {
  return walk_ground_list(car, x, z, cell_list(ground_cell_word(x, z)));
}

// The plane height of a ground polygon at (x, z); its normal to out.
uint32_t f_0600802c(uint32_t x, uint32_t z, uint32_t polygon, uint32_t out) {
  return ground_height(near_record(polygon, GroundPolygon::kSize), near_record(out, 12), x, z);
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
  copy_normal(near_record(polygon, GroundPolygon::kSize), near_record(out, 12));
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
void f_060083b4(uint32_t car, uint32_t position, uint32_t out) { ground_sample(car, read_vec3(position), out); }

namespace {

template <typename Walk>
void sample_ground(uint32_t car, Vec3 p, uint32_t out, Walk walk) {
  const uint32_t x = uint32_t(p.x) << 4, y = uint32_t(p.y) << 4, z = uint32_t(p.z) << 4;
  const uint32_t polygon = walk(x, z);
  // deviation: the game reads the kind of polygon 0 at guest address 0 and faults there; stop
  // with a message that says why.
  if (polygon == 0) raise_port_fatal(0x060083b4, "no ground polygon under the point");
  const GuestRecord face = near_record(polygon, GroundPolygon::kSize);
  const uint32_t kind = face.read16(GroundPolygon::kKind);
  const GuestRecord contact = near_record(out, WheelContact::kSize);
  contact.write16(WheelContact::kKind, kind);
  if (kind != 0) contact.write32(WheelContact::kDepth, ground_height(face, contact, x, z) - y);
  else contact.write32(WheelContact::kDepth, f_06008060(x, z, polygon, out));
}

}  // namespace

void ground_sample(uint32_t car, Vec3 p, uint32_t out) {
  sample_ground(car, p, out, [car](uint32_t x, uint32_t z) { return f_06008008(car, x, z); });
}

void ground_sample(uint32_t car, Vec3 p, uint32_t out, GroundCells& cells) {
  sample_ground(car, p, out,
                [car, &cells](uint32_t x, uint32_t z) { return cells.polygon_under(car, x, z); });
}

GroundCells::GroundCells(uint32_t written, uint32_t written_size)
    : written_(written), written_size_(written_size), enabled_(near_host_bytes(written, written_size) != nullptr) {}

bool GroundCells::keeps(uint32_t address, uint32_t size) const {
  const bool apart = address - orv::kPortStackBase >= orv::kPortStackSize &&
                     (address >= written_ + written_size_ || written_ >= address + size);
  return apart && near_host_bytes(address, size) != nullptr;
}

GroundCells::Cell* GroundCells::cell(uint32_t list) {
  for (uint32_t k = 0; k < cell_count_; ++k)
    if (cells_[k].list == list) return &cells_[k];
  if (!enabled_ || list == 0 || cell_count_ == kMostCells || !keeps(list, 2)) return nullptr;
  const uint32_t count = near_record(list, 2).read16(0);
  if (count > kMostPolygons || !keeps(list + 2, 2 * count)) return nullptr;
  Cell& c = cells_[cell_count_++];
  c.list = list;
  c.count = count;
  c.kept = 0;
  return &c;
}

uint32_t GroundCells::polygon_under(uint32_t car, uint32_t x, uint32_t z) {
  return walk(car, x, z, cell_list(ground_cell_word(x, z)));
}

uint32_t GroundCells::walk(uint32_t car, uint32_t x, uint32_t z, uint32_t list) {
  Cell* c = cell(list);
  if (c == nullptr) return walk_ground_list(car, x, z, list);
  for (uint32_t i = 0; i < c->count; ++i) {
    if (i == c->kept) {
      const uint32_t polygon = kGroundPolygons + GroundPolygon::kSize * near_record(list + 2 + 2 * i, 2).read16(0);
      if (!keeps(polygon, GroundPolygon::kVertices + 32)) return walk_ground_list(car, x, z, list, i);
      const bool triangle = (near_record(polygon + GroundPolygon::kFlags, 2).read16(0) & GroundPolygon::kTriangle) != 0;
      c->polygons[i] = polygon;
      c->corners[i] = read_polygon_corners(polygon + GroundPolygon::kVertices, triangle);
      ++c->kept;
    }
    switch (point_side(c->corners[i], x, z)) {
      case PolygonSide::inside: return c->polygons[i];
      case PolygonSide::reversed: return 0;
      case PolygonSide::outside: break;
    }
  }
  return outside_every_polygon(car);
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

// Two-player places: more laps, then a further lap marker, then the positions along car 1's
// course direction decide; a tie goes to car 1.
void f_060084d0() {
  orv::Machine& m = orv::Machine::instance();
  const auto s16 = [&](uint32_t at) { return orv::sext16(m.read16(at)); };
  const auto s32 = [&](uint32_t at) { return int32_t(m.read32(at)); };
  const uint32_t a = kPlayerCar1, b = kSecondCar;
  bool first = false;
  if (s16(a + CarRecord::kLapMarks) != s16(b + CarRecord::kLapMarks)) {
    first = s16(a + CarRecord::kLapMarks) > s16(b + CarRecord::kLapMarks);
  } else if (s16(a + CarRecord::kLapMarker) != s16(b + CarRecord::kLapMarker)) {
    first = s16(a + CarRecord::kLapMarker) > s16(b + CarRecord::kLapMarker);
  } else {
    const int32_t dx = wrap_sub(s32(a + CarRecord::kX), s32(b + CarRecord::kX));
    const int32_t dz = wrap_sub(s32(a + CarRecord::kZ), s32(b + CarRecord::kZ));
    const uint64_t along = mac_term(dx, s32(a + CarRecord::kCourseDirX)) + mac_term(dz, s32(a + CarRecord::kCourseDirZ));
    first = int64_t(along) >= 0;
  }
  m.write8(a + CarRecord::kPlace, first ? 1 : 2);
  m.write8(b + CarRecord::kPlace, first ? 2 : 1);
}

// The control word of a driven car by its state: recorded, played back, or player 1's or player
// 2's pad.
void f_06008568(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t offset = orv::sext16(m.read16(kControlCases + uint32_t(orv::sext16(m.read16(car + CarRecord::kState)))));
  switch (offset) {
    case 14: return record_pad(car);
    case 62: return play_back_pad(car);
    case 78: return translate(car, kPad1);
    case 98: return translate(car, kPad2);
    default: raise_unported(0x06008576 + uint32_t(offset));
  }
}

// The pressed buttons of the frame, player 1 and player 2.
void f_060085ec(uint32_t buttons) { orv::Machine::instance().write16(kPressed1, buttons); }
void f_060085f4(uint32_t buttons) { orv::Machine::instance().write16(kPressed2, buttons); }

// Player 2's view buttons.
uint32_t f_060085fc(uint32_t car) { return view_button(car, kView2Byte); }

// Player 1's view buttons, except in a pad playback race.
uint32_t f_06008604(uint32_t car) {
  if (orv::Machine::instance().read8(kRaceKind) == 2) return 2;
  return view_button(car, kView1Byte);
}

// A pad through its button map into the control word: the accelerator, brake and shift bits, the
// digital directions (or the analogue flag), the view buttons and the analogue steering byte.
void f_0600862c(uint32_t car, uint32_t analogue_bit, uint32_t analogue, uint32_t map, uint32_t pressed,
                uint32_t held) {
  orv::Machine& m = orv::Machine::instance();
  const bool analogue_pad = (m.read8(kSceneFlags) & analogue_bit) != 0;
  const uint32_t masks = kButtonMaps + 16 * (map & 0x7F) + (analogue_pad ? 0x40 : 0);
  const auto on = [&](uint32_t buttons, uint32_t at) { return (buttons & m.read16(masks + at)) != 0; };
  uint32_t c0 = analogue_pad ? 8 : (held >> 8) & 0xC0;
  if (on(held, 0)) c0 |= 1;
  if (on(held, 2)) c0 |= 2;
  if (on(pressed, 4)) c0 |= 0x20;
  if (on(pressed, 6)) c0 |= 0x10;
  uint32_t c1 = 0;
  if (on(pressed, 8)) c1 |= 0x40;
  if (on(pressed, 10)) c1 |= 0x20;
  if (on(pressed, 12)) c1 |= 0x10;
  m.write32(car + CarRecord::kPad, c0 << 16 | c1 << 8 | (analogue & 0xFF000000));
}

// The steering lag's target: 0.84 of the steering.
uint32_t f_0600874c(uint32_t car) {
  return uint32_t(orv::fx_mul(int32_t(orv::Machine::instance().read32(car + CarRecord::kSteering)), kLagTarget));
}

// The steering lag closes 0.9 of its distance to the target each 30 Hz step; returns -lag, the
// front wheels' angle.
uint32_t f_06008774(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t lag = int32_t(m.read32(car + CarRecord::kSteeringLag));
  const int32_t e = wrap_sub(int32_t(f_0600874c(car)), lag);
  const int32_t step = half_stepping() ? apply_half_step_factor(e, half_step_decay_factor(kLagRate)) : orv::fx_mul(e, kLagRate);
  const int32_t next = wrap_add(lag, step);
  m.write32(car + CarRecord::kSteeringLag, uint32_t(next));
  return uint32_t(wrap_neg(next));
}


// Engine set-up: gear hold 60, idle target, the torque curve, final drive and gear ratios of the
// transmission and car model, ratio scale 3.0.
void f_0600879c(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(car + CarRecord::kGearHold, 60);
  for (uint32_t at = CarRecord::kShiftTimer; at <= CarRecord::kEngineState; at += 4) m.write32(car + at, 0);
  m.write32(car + CarRecord::kTargetRpm, kIdleRpm);
  m.write32(car + CarRecord::kLastDriveSlip, 0);
  m.write32(car + CarRecord::kTorqueFactor, 0);
  const bool manual = m.read8(car + CarRecord::kTransmission) != 0;
  m.write32(car + CarRecord::kTorqueCurve, manual ? kManualTorqueCurve : kAutoTorqueCurve);
  const bool variant = variant_model(car);
  m.write32(car + CarRecord::kFinalDrive, variant ? 0x11000 : 0x10000);
  m.write32(car + CarRecord::kGearRatios, variant ? kVariantGearRatioTable : kGearRatioTable);
  m.write32(car + CarRecord::kRatioScale, 0x30000);
}

// One engine step: gear, engine speed toward what the driven wheels impose, the slip of the
// driven wheels (to slip_word), torque and the drive force along the car less the brake force.
uint32_t f_06008810(uint32_t car, uint32_t slip_word) {
  orv::Machine& m = orv::Machine::instance();
  int32_t t = word(car + CarRecord::kThrottle);
  const int32_t timer = word(car + CarRecord::kShiftTimer);
  if (timer > 0) {
    if (is_whole_step()) m.write32(car + CarRecord::kShiftTimer, uint32_t(timer - 1));
    t = 0x4CCC;
  }
  const int32_t spare = word(car + CarRecord::kSpareCounter);
  if (spare < 0 && is_whole_step()) m.write32(car + CarRecord::kSpareCounter, uint32_t(spare + 1));
  const int32_t moving = orv::sext16(m.read16(car + CarRecord::kMoving));
  if (moving >= 2) t = 0;
  if (m.read8(car + CarRecord::kTransmission) == 0) m.write16(car + CarRecord::kGear, uint32_t(automatic_gear(car, t)));

  const bool in_gear_timer = word(car + CarRecord::kShiftTimer) == 0;
  const int32_t g = moving != 0 && in_gear_timer ? orv::sext16(m.read16(car + CarRecord::kGear)) : 0;
  const uint32_t ratio_at = uint32_t(word(car + CarRecord::kGearRatios)) + 4 + 4 * uint32_t(g);
  const int32_t ratio = orv::fx_mul(word(ratio_at), word(car + CarRecord::kRatioScale));
  m.write32(car + CarRecord::kGearRatio, uint32_t(ratio));
  // The addition wraps as the game's does.
  const int32_t inertia = wrap_add(kInertiaBase, div_saturate(int64_t(kInertiaBase) << 16, ratio));
  m.write32(car + CarRecord::kEngineInertia, uint32_t(inertia));

  const int32_t a_speed = front_wheel_speed(car);
  const int32_t speed = word(car + CarRecord::kSpeed);
  const int32_t b = a_speed >= 0 ? orv::fx_mul(ratio, orv::fx_mul(word(kWheelToEngine), speed)) : 0;
  int32_t rpm = word(car + CarRecord::kRpm);
  int32_t slip = 0;
  if (g != 0) {
    const int32_t target = clamp_rpm(wrap_add(b, word(car + CarRecord::kClutch)));
    m.write32(car + CarRecord::kTargetRpm, uint32_t(target));
    const int32_t limit = half_stepping() ? kRpmHalfStep : kRpmStep;
    rpm = int32_t(std::clamp<int64_t>(int64_t(target), int64_t(rpm) - limit, int64_t(rpm) + limit));
    int32_t r = rpm;
    if (m.read8(car + CarRecord::kSetupKind) == 2)
      r = orv::fx_mul(r, wrap_add(0x10000, orv::fx_mul(word(slip_word), 0xF333)));
    slip = engine_slip(r, b);
  } else {
    rpm = word(car + CarRecord::kTargetRpm);
  }
  m.write32(car + CarRecord::kRpm, uint32_t(rpm));
  const int32_t spin_rate = orv::fx_mul(speed, kSpinRate);
  m.write32(car + CarRecord::kWheelSpinRate, uint32_t(spin_rate));
  m.write32(car + CarRecord::kWheelSpin, uint32_t(wrap_add(word(car + CarRecord::kWheelSpin), half_step(spin_rate))));
  if (rpm <= kSlipRpm || a_speed <= 0) slip = 0;
  const bool pulling = t > 0xCCCC && rpm < kTorqueRpm;
  m.write32(car + CarRecord::kTorqueFactor,
            uint32_t(pulling ? wrap_sub(0x10000, orv::dmuls_hi(wrap_sub(kTorqueRpm, rpm), 0xAEC33)) : 0x10000));
  m.write32(car + CarRecord::kLastDriveSlip, uint32_t(slip));
  m.write32(slip_word, uint32_t(slip));

  const int32_t torque = engine_torque(car, rpm, t);
  if (is_whole_step()) f_06008bcc(car, uint32_t(torque));
  const int32_t accel = div_saturate(int64_t(wrap_sub(torque, 0x147B)) * (int64_t(1) << 32), inertia);
  m.write32(car + CarRecord::kTargetRpm, uint32_t(clamp_rpm(wrap_add(rpm, half_step(accel)))));
  int32_t drive = 0;
  if (g != 0 && moving <= 1) {
    const int32_t reached = clamp_rpm(wrap_add(rpm, accel));
    drive = orv::fx_mul(orv::fx_mul(orv::dmuls_hi(inertia, wrap_sub(reached, b)), ratio), kSpinRate);
  }
  const int32_t brake = brake_force(car);
  return uint32_t(a_speed >= 0 ? wrap_sub(drive, brake) : wrap_add(drive, brake));
}

// The clutch term, once per 30 Hz step: the gap between the engine's drive force and the tyres'
// (L through the torque factor), over the overall ratio and the engine inertia.
void f_06008af8(uint32_t car, uint32_t tyre_force, uint32_t drive_force) {
  if (!is_whole_step()) return;
  const int32_t tyres = orv::fx_mul(int32_t(tyre_force), word(car + CarRecord::kTorqueFactor));
  const int32_t gap = orv::fx_mul(wrap_sub(int32_t(drive_force), tyres), 0x5851);
  const int32_t divisor = orv::fx_mul(word(car + CarRecord::kGearRatio), word(car + CarRecord::kEngineInertia));
  orv::Machine::instance().write32(car + CarRecord::kClutch,
                                   uint32_t(div_saturate(int64_t(gap) * (int64_t(1) << 32), divisor)));
}

// The engine torque at rpm and throttle.
uint32_t f_06008b38(uint32_t car, uint32_t rpm, uint32_t throttle) {
  return uint32_t(engine_torque(car, int32_t(rpm), int32_t(throttle)));
}

// Clears the engine sound word, counter and state.
void f_06008bc0(uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t at = CarRecord::kEngineSound; at <= CarRecord::kEngineState; at += 4) m.write32(car + at, 0);
}

// The engine sound machine: a gear-change sound when the torque drops after a pull of more than
// 30 steps, then a random exhaust sound.
void f_06008bcc(uint32_t car, uint32_t torque) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t state = m.read32(car + CarRecord::kEngineState);
  const int32_t offset = orv::sext16(m.read16(kSoundCases + 2 * state));
  const int32_t t = int32_t(torque);
  switch (offset) {
    case 8: {
      const int32_t counter = word(car + CarRecord::kEngineCounter);
      if (t < 0x2667) {
        m.write32(car + CarRecord::kEngineCounter, uint32_t(std::max(counter - 1, 0)));
        return;
      }
      m.write32(car + CarRecord::kEngineCounter, uint32_t(counter + 1));
      if (counter + 1 > 30) m.write32(car + CarRecord::kEngineState, 1);
      return;
    }
    case 50:
      if (t > 0x28E) return;
      if (sounding(car) && !variant_model(car)) call_guest(kQueueSound, kGearSound);
      m.write32(car + CarRecord::kEngineCounter, 0);
      m.write32(car + CarRecord::kEngineState, 2);
      return;
    case 112:
      if (sounding(car)) call_guest(kQueueSound, m.read8(kExhaustSounds + (f_0601d6cc() & 7)));
      m.write32(car + CarRecord::kEngineState, 0);
      return;
    default: raise_unported(0x06008BDA + uint32_t(offset));
  }
}

// Returns its first argument unchanged (r0 = r4).
uint32_t f_06008ca4(uint32_t value) { return value; }

// The automatic gear choice alone.
uint32_t f_06008ce8(uint32_t car, uint32_t throttle) { return uint32_t(automatic_gear(car, int32_t(throttle))); }

// The brake force alone; sets the brake light.
uint32_t f_06008d64(uint32_t car) { return uint32_t(brake_force(car)); }

}  // namespace kelvarn::game
