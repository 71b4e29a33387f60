// page_0600c000.cpp: routines at 0x0600c000-0x0600cfff.
#include "game/port/page_0600c000.h"

#include <algorithm>

#include "game/car_record.h"
#include "game/course_data.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/guest_span.h"
#include "game/half_step.h"
#include "game/host_matrix.h"
#include "game/menu_work.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06009000.h"
#include "game/port/page_0600a000.h"
#include "game/port/page_0600b000.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_0601b000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "machine/guest_math.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

// The point (x, y, z) on a 12-byte port-stack frame for the length of a scope.
class StackPoint {
 public:
  StackPoint(uint32_t x, uint32_t y, uint32_t z) : frame_(Vector3::kSize) {
    write_vec3(frame_.address(), {int32_t(x), int32_t(y), int32_t(z)});
  }
  uint32_t address() const { return frame_.address(); }

 private:
  PortStackFrame frame_;
};

void write_pair(uint32_t output, FramePair p) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(output, uint32_t(p.across));
  m.write32(output + 8, uint32_t(p.along));
}

// Row r of a matrix (three factors and an offset) applied to a vector: the factors' 64-bit dot
// product with it >> 16, plus the offset.
int32_t row_dot(const GuestRecord& matrix, uint32_t r, Vec3 v) {
  const uint32_t at = 16 * r;
  return row_applied(int32_t(matrix.read32(at)), int32_t(matrix.read32(at + 4)), int32_t(matrix.read32(at + 8)),
                     int32_t(matrix.read32(at + 12)), v);
}

}  // namespace

int32_t plane_dot(uint32_t row, uint32_t vector) { return row_dot(near_record(row, 16), 0, read_vec3(vector)); }

// Transforms the point (x, y, z) by a matrix.
Vec3 f_0600c038(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix) {
  const StackPoint point(x, y, z);
  return f_0600c04c(matrix, point.address());
}

// Transforms a vector by a matrix, translation included.
Vec3 f_0600c04c(uint32_t matrix, uint32_t vector) {
  const GuestRecord rows = near_record(matrix, Matrix34::kSize);
  const Vec3 v = read_vec3(vector);
  return {row_dot(rows, 0, v), row_dot(rows, 1, v), row_dot(rows, 2, v)};
}

// The across and along coordinates of the point (x, y, z) in a frame.
FramePair f_0600c08c(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix) {
  const StackPoint point(x, y, z);
  return f_0600c0a0(matrix, point.address());
}

// The across and along coordinates of a vector in a frame (rows 0 and 2; row 1 is skipped).
FramePair f_0600c0a0(uint32_t matrix, uint32_t vector) {
  const GuestRecord rows = near_record(matrix, Matrix34::kSize);
  const Vec3 v = read_vec3(vector);
  return {row_dot(rows, 0, v), row_dot(rows, 2, v)};
}

// f_0600c08c into output +0 (across) and +8 (along).
void f_0600c0ce(uint32_t x, uint32_t y, uint32_t z, uint32_t matrix, uint32_t output) {
  write_pair(output, f_0600c08c(x, y, z, matrix));
}

// f_0600c0a0 into output +0 (across) and +8 (along).
void f_0600c0e4(uint32_t matrix, uint32_t vector, uint32_t output) {
  write_pair(output, f_0600c0a0(matrix, vector));
}

// The unit vector of a vector, each component 65536 c / length saturated; the zero vector gives
// (0, 0, 1.0).
void f_0600c118(uint32_t vector, uint32_t output) { write_vec3(output, unit_vector(read_vec3(vector))); }

Vec3 unit_vector(Vec3 v) {
  const int32_t length = int32_t(vector_length(v));
  if (length == 0) return {0, 0, 0x10000};
  return {fx_div(v.x, length), fx_div(v.y, length), fx_div(v.z, length)};
}

// The frame the game takes for the unit vector is its own scratch, read back at once: the vector
// stays in host variables.
Vec3 normalise_on_stack(uint32_t vector) { return unit_vector(read_vec3(vector)); }

}  // namespace kelvarn::game

// ----- car collisions -----
namespace kelvarn::game {
namespace {

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t word_at(uint32_t at) { return int32_t(machine().read32(at)); }
int8_t section_of(uint32_t car) { return int8_t(machine().read8(car + CarRecord::kSection)); }

// The cars' loops run over the CPU slots that exist, none for a count of 0.
uint32_t cpu_count() { return std::min<uint32_t>(machine().read16(kPlayerCar1 + CarRecord::kCpuCount), kCpuCarCount); }

// A car's half-axes across, up and along its body, 16.16.
constexpr int32_t kHalfAcross = 0xE666, kHalfUp = 0x3333, kHalfAlong = 0x1E666;
constexpr uint32_t kContactBit = 2;  // +0xC6 bit 1: pushed by another car

// The rotation from world to body frame: identity turned by -roll about z, -pitch about x, -yaw
// about y.
void body_frame(uint32_t matrix, uint32_t car) {
  f_0601800c(matrix, orv::neg32(uint32_t(word_at(car + CarRecord::kRoll))));
  f_06017f70(matrix, orv::neg32(uint32_t(word_at(car + CarRecord::kPitch))));
  f_06017fbc(matrix, orv::neg32(uint32_t(word_at(car + CarRecord::kYaw))));
}

// |d|^2 of two cars' positions as a 64-bit 32.32 sum, d left at `d`.
uint64_t separation(uint32_t a, uint32_t b, uint32_t d) {
  const Vec3 pa = read_vec3(a + CarRecord::kX), pb = read_vec3(b + CarRecord::kX);
  write_vec3(d, {wrap_sub(pa.x, pb.x), wrap_sub(pa.y, pb.y), wrap_sub(pa.z, pb.z)});
  return dot3_wide(d, d);
}

// Adds this field's share of a push to a car's push vector.
void add_push(uint32_t car, Vec3 p) {
  const uint32_t at = car + CarRecord::kPush;
  const Vec3 old = read_vec3(at);
  write_vec3(at, {wrap_add(old.x, half_step(p.x)), wrap_add(old.y, half_step(p.y)), wrap_add(old.z, half_step(p.z))});
}

// The contact test of two car shapes shared by both car-against-car pushes: when car a overlaps
// car b, a is pushed by half the overlap along the line between them and marked. With
// `need_depth` an overlap that halves to 0 pushes nothing.
void push_out(uint32_t a, uint32_t b, uint64_t frame_bytes, bool need_depth) {
  const PortStackFrame frame(frame_bytes);
  const uint32_t d = frame.address(), u = d + Vector3::kSize, w = u + Vector3::kSize;
  const uint32_t matrix = w + Vector3::kSize;
  const uint64_t squared = separation(a, b, d);
  if ((squared >> 32) >= 9) return;  // centres 3.0 or farther apart
  const int32_t distance = int32_t(f_0601b8cc(uint32_t(squared >> 16)));
  f_0600c118(d, u);

  f_06017d24(matrix);
  f_06017ebc(matrix, uint32_t(kHalfAcross), uint32_t(kHalfUp), uint32_t(kHalfAlong));
  body_frame(matrix, b);
  f_0601b9c4(matrix, u, w);
  const int32_t radius_b = int32_t(f_0600bcbc(w));

  const Vec3 unit = read_vec3(u);
  write_vec3(d, {wrap_neg(unit.x), wrap_neg(unit.y), wrap_neg(unit.z)});
  f_06017d24(matrix);
  body_frame(matrix, a);
  f_0601b9c4(matrix, d, w);
  const Vec3 toward = read_vec3(w);
  write_vec3(d, {orv::fx_mul(toward.x, kHalfAcross), orv::fx_mul(toward.y, kHalfUp), orv::fx_mul(toward.z, kHalfAlong)});
  const int32_t radius_a = int32_t(f_0600bcbc(d));

  const int32_t reach = wrap_add(radius_a, radius_b);
  if (distance >= reach) return;
  const int32_t overlap = wrap_sub(reach, distance) >> 1;
  if (need_depth && overlap <= 0) return;
  write_vec3(d, {wrap_neg(orv::fx_mul(overlap, toward.x)), wrap_neg(orv::fx_mul(overlap, toward.y)),
                 wrap_neg(orv::fx_mul(overlap, toward.z))});
  car_box_axes(matrix);
  add_push(a, {plane_dot(matrix, d), plane_dot(matrix + 16, d), plane_dot(matrix + 32, d)});
  machine().write8(a + CarRecord::kSoundFlags, uint8_t(machine().read8(a + CarRecord::kSoundFlags) | kContactBit));
}

}  // namespace

void car_box_axes(uint32_t matrix) {
  orv::Machine& m = machine();
  for (const auto& [p, q] : {std::pair{4u, 16u}, {8u, 32u}, {24u, 36u}}) {
    const uint32_t t = m.read32(matrix + p);
    m.write32(matrix + p, m.read32(matrix + q));
    m.write32(matrix + q, t);
  }
}

// Pushes car a out of car b when their shapes overlap (the deepest overlap; one pair has one).
void f_0600c198(uint32_t a, uint32_t b) { push_out(a, b, 108, true); }

// Pushes player car 1 out of a CPU car when they overlap; the CPU car is not pushed.
void f_0600c368(uint32_t a, uint32_t b) { push_out(a, b, 92, false); }

// The player car against every CPU car within one section of it.
void f_0600c510(uint32_t player) {
  const int32_t own = section_of(player);
  for (uint32_t k = 0; k < cpu_count(); ++k) {
    const uint32_t car = cpu_car(k);
    const int32_t apart = section_of(car) - own;
    if (apart < 2 && apart > -2) f_0600c368(player, car);
  }
}

// Neighbours of the section-order list closer than 2.0: the first of each pair moves away from
// the car after it by half the shortfall.
void f_0600c550(uint32_t player) {
  orv::Machine& m = machine();
  const PortStackFrame frame(2 * Vector3::kSize);
  const uint32_t d = frame.address(), unit = d + Vector3::kSize;
  for (uint32_t k = 0; k < cpu_count(); ++k) {
    const uint32_t l = m.read32(kSectionOrder + 4 * k), next = m.read32(kSectionOrder + 4 * k + 4);
    if (l == player || next == player || m.read16(l + CpuCarRecord::kCurrentState) == 3) continue;
    const int32_t apart = section_of(l) - section_of(next);
    if (apart > 2 || apart < -2) continue;
    const uint64_t squared = separation(l, next, d);
    if (squared >= 0x400000000u) continue;
    const int32_t e = int32_t(f_0601b8cc(uint32_t(squared >> 16)));
    f_0600c118(d, unit);
    const Vec3 f = read_vec3(unit);
    const int32_t h = wrap_sub(0x20000, e) >> 1;
    add_push(l, {orv::fx_mul(h, f.x), orv::fx_mul(h, f.y), orv::fx_mul(h, f.z)});
  }
}

// Two players: car 1 is pushed out of car 2, then the push is shared half and half.
void f_0600c628() {
  orv::Machine& m = machine();
  f_0600c198(kPlayerCar1, kSecondCar);
  for (uint32_t i = 0; i < 12; i += 4) {
    const int32_t half = word_at(kPlayerCar1 + CarRecord::kPush + i) >> 1;
    m.write32(kPlayerCar1 + CarRecord::kPush + i, uint32_t(half));
    m.write32(kSecondCar + CarRecord::kPush + i, uint32_t(wrap_neg(half)));
  }
}

// ----- race places and section order -----
namespace {

constexpr uint32_t kPlacesCases = 0x0600CAEC;   // u16 by game mode: the places case
constexpr uint32_t kNearStates = 0x0600CC30;    // u8 by position in the ten-section list
constexpr uint16_t kCpuRaceCase = 48, kDuelCase = 340;
constexpr uint32_t kNearDraw = 0x06006988, kFarDraw = 0x06006990;
constexpr uint8_t kFinished = 8;

uint32_t steps() { return machine().read32(kPlacesSteps); }

void set_neighbours(uint32_t car, uint32_t ahead, uint32_t behind) {
  machine().write32(car + CpuCarRecord::kCarAhead, ahead);
  machine().write32(car + CpuCarRecord::kCarBehind, behind);
}

// The place of player car 1 among the CPU cars: the grid base plus every car further on.
void rank_player(int32_t progress) {
  orv::Machine& m = machine();
  uint32_t place = m.read16(kPlayerCar1 + CarRecord::kGridBase);
  for (uint32_t k = 0; k < cpu_count(); ++k) {
    const uint32_t car = cpu_car(k);
    const int32_t l = car_progress(car);
    if (l > progress || (l == progress && f_0600ccf8(kPlayerCar1, car) == car)) ++place;
  }
  const int32_t old = m.read8(kPlayerCar1 + CarRecord::kPlace);
  const int32_t jump = int32_t(place) - old;
  if (jump > 2 || jump < -2) raise_port_fatal(0x0600cad0, "the car's place changed by more than 2 (trapa #9)");
  m.write8(kPlayerCar1 + CarRecord::kPlace, uint8_t(place));
}

// Each CPU car's level of detail from its section's position among the ten around the player.
void request_states() {
  orv::Machine& m = machine();
  for (uint32_t k = 0; k < cpu_count(); ++k) {
    const uint32_t car = cpu_car(k);
    const int32_t at = find_section(kNearSections, kNearSectionCount, section_of(car));
    m.write16(car + CpuCarRecord::kRequestedState, at < 0 ? 3 : m.read8(kNearStates + uint32_t(at)));
  }
  for (uint32_t k = 0; k < cpu_count(); ++k) choose_cpu_draw(cpu_car(k));
}

void cpu_race() {
  if (!is_whole_step()) {
    f_0600cccc(kPlayerCar1);
  } else {
    rank_player(int32_t(f_0600cccc(kPlayerCar1)));
    if (steps() > 1) request_states();
    f_0600cd20(kPlayerCar1);
  }
  f_0600c550(kPlayerCar1);
  f_0600c510(kPlayerCar1);
}

// Player car 1 against the one car in the second slot.
void duel() {
  if (is_whole_step()) {
    if (steps() >= 2) {
      const int32_t g = int32_t(f_0600cccc(kPlayerCar1)), h = car_progress(kSecondCar);
      const bool first = h < g || (h == g && f_0600ccf8(kPlayerCar1, kSecondCar) != kSecondCar);
      machine().write8(kPlayerCar1 + CarRecord::kPlace, first ? 1 : 2);
      choose_cpu_draw(kSecondCar);
      set_neighbours(kSecondCar, kPlayerCar1, kPlayerCar1);
    } else {
      set_neighbours(kPlayerCar1, kPlayerCar1, kPlayerCar1);
    }
  } else if (steps() > 1) {
    f_0600cccc(kPlayerCar1);
  }
  f_0600c198(kPlayerCar1, kSecondCar);
}

}  // namespace

// The places step of every field.
void f_0600cad0() {
  orv::Machine& m = machine();
  if (m.read8(kPlayerCar1 + CarRecord::kRaceState) == kFinished) {
    for (uint32_t k = 0; k < kCpuCarCount; ++k) {
      m.write32(cpu_car(k) + CarRecord::kController, 0);
      m.write32(cpu_car(k) + CarRecord::kDrawRoutine, 0);
    }
    return;
  }
  if (is_whole_step()) m.write32(kPlacesSteps, steps() + 1);
  const uint16_t entry = m.read16(kPlacesCases + orv::sext16(m.read16(kGameMode)));
  switch (entry) {
    case kCpuRaceCase: cpu_race(); break;
    case kDuelCase: duel(); break;
    default: raise_unported(kPlacesCases + entry);
  }
}

// Adds the section change to player car 1's progress word; a change of more than 64 sections is
// a crossing of the line.
uint32_t f_0600cccc(uint32_t car) {
  orv::Machine& m = machine();
  int32_t d = section_of(car) - int8_t(m.read8(car + CarRecord::kPrevSection));
  if (d > 64 || d < -64) d = d < 0 ? 1 : -1;
  const int32_t old = orv::sext16(m.read16(kPlayerCar1 + CarRecord::kProgress));
  m.write16(kPlayerCar1 + CarRecord::kProgress, uint16_t(old + d));
  return uint32_t(old + d);
}

// The car further along the course direction of player car 1; a on a tie.
uint32_t f_0600ccf8(uint32_t a, uint32_t b) {
  const int64_t dx = wrap_sub(word_at(a + CarRecord::kX), word_at(b + CarRecord::kX));
  const int64_t dz = wrap_sub(word_at(a + CarRecord::kZ), word_at(b + CarRecord::kZ));
  const uint64_t along = uint64_t(dz * word_at(kPlayerCar1 + CarRecord::kCourseDirZ)) +
                         uint64_t(word_at(a + CarRecord::kCourseDirX) * dx);
  return int64_t(along) < 0 ? b : a;
}

// The section-order list: player car 1 and the CPU cars by section, highest first, the first two
// again at the end; each CPU car gets the cars before and after it as ahead and behind.
void f_0600cd20(uint32_t player) {
  orv::Machine& m = machine();
  const uint32_t n = cpu_count();
  const auto entry = [](uint32_t k) { return kSectionOrder + 4 * k; };
  m.write32(entry(0), player);
  for (uint32_t k = 0; k < n; ++k) m.write32(entry(k + 1), cpu_car(k));
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t j = i + 1; j <= n; ++j) {
      const uint32_t ei = m.read32(entry(i)), ej = m.read32(entry(j));
      if (section_of(ei) < section_of(ej)) {
        m.write32(entry(i), ej);
        m.write32(entry(j), ei);
      }
    }
  }
  m.write32(entry(n + 1), m.read32(entry(0)));
  m.write32(entry(n + 2), m.read32(entry(1)));
  for (uint32_t k = 1; k <= n + 1; ++k) {
    const uint32_t car = m.read32(entry(k));
    if (car != player) set_neighbours(car, m.read32(entry(k - 1)), m.read32(entry(k + 1)));
  }
}

int32_t find_section(uint32_t list, uint32_t count_word, int8_t section) {
  orv::Machine& m = machine();
  const uint32_t count = m.read16(count_word);
  for (uint32_t i = 0; i < count; ++i)
    if (int8_t(m.read8(list + i)) == section) return int32_t(i);
  return -1;
}

int32_t car_progress(uint32_t car) {
  return section_of(car) + 128 * int32_t(orv::sext16(machine().read16(car + CpuCarRecord::kLap)));
}

// A CPU car in a visible section of view 1 is drawn whole, else by its far routine.
void choose_cpu_draw(uint32_t car) {
  orv::Machine& m = machine();
  const bool visible = find_section(kView1Sections, kView1SectionCount, section_of(car)) >= 0;
  const uint32_t keep = m.read32(car + CarRecord::kDrawRoutine) & 1;
  m.write32(car + CarRecord::kDrawRoutine, (visible ? kNearDraw : kFarDraw) | keep);
}

}  // namespace kelvarn::game

// ----- start grid -----
namespace kelvarn::game {
namespace {

constexpr uint32_t kGridSpacings = 0x0600D064;    // s32: course + 16 x row (+ 48 second variant)
constexpr uint32_t kGridLists = 0x0600D0C4;       // u32 x 2 by row: per-course (ahead, behind) pairs
constexpr uint32_t kPlaceVariants = 0x0600CDC8;   // u8 by place: car variant, 0 the other one
constexpr uint32_t kStartLists = 0x0600CDDC;      // u32 by course offset: 16-byte start entries
constexpr uint32_t kInertia = 0x0600CAB8, kCourse2Inertia = 0x0600CAC4;
constexpr uint32_t kCpuHandling = 0x060A1490;
constexpr uint32_t kGridCpuData = 0x0600D1B0, kStartCpuData = 0x0600D1C0;
constexpr uint32_t kGridRow = 0x060AA808, kGridVariant = 0x060AA80C, kSpecialOpponent = 0x060AA82D;
constexpr uint32_t kFirstStep = 0x0600C958, kCpuController = 0x06009E8C;
constexpr uint16_t kListEnd = 0x8000;
constexpr uint32_t kLastGridPlace = 15;
constexpr int32_t kGridLift = 0x4CCC;
constexpr uint8_t kSpecialVariant = 10;
constexpr uint32_t kSpecialSpeeds = 24;
constexpr uint32_t kSingleCarCourse = 12;  // the course offset word whose grid puts the player first

uint32_t course_offset() { return machine().read16(kCourseOffset4); }
bool second_variant() { return machine().read8(kGridVariant) == 3; }

// The variant other than player car 1's.
uint8_t other_variant() { return machine().read8(kPlayerCar1 + CarRecord::kCarModel) == 0 ? 1 : 0; }

void set_lap_targets(uint32_t car, uint32_t speed) {
  for (uint32_t lap = 0; lap < 8; ++lap) machine().write32(car + CpuCarRecord::kLapTargetSpeeds + 4 * lap, speed << 16);
}

void set_states(uint32_t car, uint16_t state) {
  machine().write16(car + CpuCarRecord::kRequestedState, state);
  machine().write16(car + CpuCarRecord::kCurrentState, state);
}

void set_controller(uint32_t car, uint32_t routine) {
  orv::Machine& m = machine();
  m.write32(car + CarRecord::kController, routine | (m.read32(car + CarRecord::kController) & 1));
}

uint32_t course_route() {
  const uint32_t route = machine().read32(kCourseRoutes + course_offset());
  machine().write32(kPlayerCar1 + CarRecord::kRoute, route);
  return route;
}

}  // namespace

// The championship grid: the cars of the course's lists ahead of and behind player car 1's place,
// at most the eight CPU slots.
void f_0600c664() {
  orv::Machine& m = machine();
  m.write16(kPlayerCar1 + CarRecord::kCpuCount, 0);
  m.write16(kPlacesSteps, 0);
  const uint32_t row = m.read8(kGridRow);
  const int32_t spacing = word_at(kGridSpacings + course_offset() + 16 * row + (second_variant() ? 48 : 0));
  course_route();
  // deviation: the game stores place 1 as a word over the place and previous-section bytes.
  if (course_offset() == kSingleCarCourse) m.write8(kPlayerCar1 + CarRecord::kPlace, 1);
  const int32_t place = m.read8(kPlayerCar1 + CarRecord::kPlace);
  const uint32_t pair = m.read32(kGridLists + 8 * row + (second_variant() ? 4 : 0)) + 2 * course_offset();
  const auto open = [&](uint32_t entry) {
    return (m.read16(entry) & kListEnd) == 0 && m.read16(kPlayerCar1 + CarRecord::kCpuCount) < kCpuCarCount;
  };
  const auto index = [&](uint32_t entry, int32_t offset) {
    return uint32_t(wrap_add(orv::sext16(m.read16(entry + 2)), offset >> 16));
  };

  uint32_t slot = cpu_car(0), entry = m.read32(pair);
  int32_t ahead = place - 1, r = 0;
  for (; open(entry) && ahead > 0; entry += 4, --ahead) {
    r = wrap_add(r, spacing);
    slot = f_0600c78a(slot, uint32_t(ahead), entry, index(entry, r));
  }
  m.write16(kPlayerCar1 + CarRecord::kGridBase, uint16_t(ahead + 1));

  entry = m.read32(pair + 4);
  int32_t u = 0;
  for (uint32_t i = uint32_t(place + 1); open(entry) && i <= kLastGridPlace; entry += 4, ++i) {
    u = wrap_sub(u, spacing);
    slot = f_0600c78a(slot, i, entry, index(entry, u));
    if (place == 1 && i == 2) m.write8(slot - kCpuCarSize + CarRecord::kCarModel, other_variant());
  }
  f_0600c93a();
}

// Places one championship car at a route point, one lap back when the point lies behind the line.
uint32_t f_0600c78a(uint32_t record, uint32_t place, uint32_t entry, uint32_t index) {
  orv::Machine& m = machine();
  const uint8_t variant = m.read8(kPlaceVariants + place);
  m.write8(record + CarRecord::kCarModel, variant != 0 ? variant : other_variant());
  int32_t point = int32_t(index);
  if (point < 0) {
    m.write16(record + CpuCarRecord::kLap, uint16_t(m.read16(record + CpuCarRecord::kLap) - 1));
    point += int32_t(kRoutePoints);
  }
  m.write16(record + CpuCarRecord::kRoutePoint, uint16_t(point));
  const uint32_t at = m.read32(kPlayerCar1 + CarRecord::kRoute) + RoutePoint::kSize * uint32_t(point);
  const Vec3 p = read_vec3(at);
  write_vec3(record + CarRecord::kX, {p.x, wrap_add(p.y, kGridLift), p.z});
  set_states(record, 3);
  set_lap_targets(record, m.read16(entry));
  m.write32(record + CarRecord::kController, kFirstStep);
  m.write32(record + CpuCarRecord::kCpuData, kGridCpuData);
  m.write16(kPlayerCar1 + CarRecord::kCpuCount, uint16_t(m.read16(kPlayerCar1 + CarRecord::kCpuCount) + 1));
  return record + kCpuCarSize;
}

// The start list of the other game modes, with the special opponent on request.
void f_0600c824() {
  orv::Machine& m = machine();
  m.write16(kPlacesSteps, 0);
  const bool special = m.read8(kRaceKind) == 2
                           ? m.read8(kSpecialOpponent) != 0
                           : (m.read8(kProgressFlags) & 4) != 0 && m.read16(kPadHeld1) == kSpecialOpponentButtons;
  m.write8(kSpecialOpponent, special ? 1 : 0);
  course_route();
  const uint32_t row = m.read8(kGridRow);
  uint32_t entry = m.read32(kStartLists + course_offset());
  for (uint32_t k = 0; k < kCpuCarCount; ++k, entry += 16) {
    const uint32_t car = cpu_car(k);
    m.write8(car + CarRecord::kCarModel, special ? kSpecialVariant : other_variant());
    const uint32_t speeds = m.read32(entry);
    if (int32_t(speeds) < 1) break;
    set_lap_targets(car, m.read16(speeds + (special ? kSpecialSpeeds : 0) + 2 * row));
    m.write16(car + CpuCarRecord::kRoutePoint, 0);
    write_vec3(car + CarRecord::kX, read_vec3(entry + 4));
    set_states(car, 0);
    m.write16(car + CpuCarRecord::kLap, 0xFFFF);
    set_controller(car, kFirstStep);
    m.write32(car + CpuCarRecord::kCpuData, kStartCpuData + 4 * course_offset());
    set_neighbours(car, kPlayerCar1, kPlayerCar1);
  }
  f_0600c93a();
}

void f_0600c93a() { machine().write16(kPlayerCar1 + CarRecord::kProgress, uint16_t(car_progress(kPlayerCar1))); }

// A CPU car's first race frame: its physics set up on the route and the ground, then the CPU
// controller takes over and runs at once.
void f_0600c958(uint32_t r4, uint32_t car) {
  orv::Machine& m = machine();
  const PortStackFrame frame(92);
  const uint32_t d = frame.address(), sample = d + Vector3::kSize, matrix = sample + WheelContact::kSize;
  const uint32_t route = m.read32(kCourseRoutes + course_offset());
  m.write32(car + CpuCarRecord::kRouteBase, route);
  m.write16(car + CpuCarRecord::kBraking, 0);
  const uint32_t point = route + RoutePoint::kSize * m.read16(car + CpuCarRecord::kRoutePoint);
  const Vec3 here = read_vec3(point), next = read_vec3(point + RoutePoint::kSize);
  write_vec3(d, {wrap_sub(next.x, here.x), wrap_sub(next.y, here.y), wrap_sub(next.z, here.z)});
  f_0600c118(d, car + CpuCarRecord::kHeading);

  f_060083b4(car, car + CarRecord::kX, sample);
  f_0600adcc(sample + WheelContact::kNormal, car + CpuCarRecord::kHeading, car + CarRecord::kPitch);
  m.write32(car + CpuCarRecord::kYawDamping, 0);
  write_vec3(car + CarRecord::kPush, {});
  write_vec3(car + CarRecord::kPitchRate, {});
  m.write32(car + CpuCarRecord::kDrift, 0);
  m.write32(car + CpuCarRecord::kDriftChange, 0);

  m.write32(d + 4, 0);
  f_06017d24(matrix);
  f_0600bd0c(matrix, d);
  f_06017dbc(matrix, orv::neg32(uint32_t(here.x)), 0, orv::neg32(uint32_t(here.z)));
  m.write32(car + CpuCarRecord::kLateralOffset, uint32_t(plane_dot(matrix, car + CarRecord::kX)));
  f_0600a3f0(car, matrix);

  m.write32(car + CpuCarRecord::kForwardSpeed, 0);
  m.write32(car + CpuCarRecord::kDistanceRun, 0);
  write_vec3(car + CpuCarRecord::kPushedVelocity, {});
  write_vec3(car + CarRecord::kVx, {});
  for (uint32_t i = 0; i < 16; i += 4) {
    m.write32(car + CpuCarRecord::kWheelHeight + i, 0);
    m.write32(car + CpuCarRecord::kCompression + i, 0x33333);
  }
  m.write32(car + CarRecord::kMass, 0x03E80000);
  write_vec3(car + CarRecord::kPitchInertia, read_vec3(m.read16(kCourseNumber) == 2 ? kCourse2Inertia : kInertia));
  f_06008360(car, car + CarRecord::kX);
  m.write32(car + CarRecord::kHandling, m.read32(kCpuHandling));
  set_controller(car, kCpuController);
  f_06009e8c(r4, car);
}

}  // namespace kelvarn::game
