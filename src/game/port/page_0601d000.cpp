// page_0601d000.cpp: routines at 0x0601d000-0x0601dfff.
#include "game/port/page_0601d000.h"

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/host_matrix.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06018000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_06008000.h"
#include "game/port/page_06016000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601e000.h"
#include "game/port_stack.h"
#include "game/port_stop.h"
#include "game/render_hooks.h"
#include "game/sh2_onchip.h"
#include "game/slave_jobs.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kMasterArea = 0x060D1400;  // the master CPU's GeometryArea
constexpr uint32_t kSlaveArea = 0x060D1C00;   // the second CPU's
constexpr uint32_t kCellRowPitch16 = 128;
constexpr uint32_t kCellRowPitch32 = 256;

// Rows of KEX2 cells: each cell is base + the next source cell, row after row. The row count
// runs down after each row (at least 1); a width of 0 or less writes nothing in a row.
void write_cell_rows(uint32_t routine, uint32_t source, uint32_t destination, uint32_t base, int32_t width,
                     uint32_t rows, uint32_t cell_bytes) {
  require_loop_count(routine, rows, "count");
  if (width <= 0) return;  // the remaining rows would write nothing
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pitch = cell_bytes == 2 ? kCellRowPitch16 : kCellRowPitch32;
  for (uint32_t row = destination; rows != 0; --rows, row += pitch) {
    for (int32_t i = 0; i < width; ++i, source += cell_bytes) {
      const uint32_t at = row + uint32_t(i) * cell_bytes;
      if (cell_bytes == 2) m.write16(at, base + m.read16(source));
      else m.write32(at, m.read32(source) + base);
    }
  }
}

// Fills h rows of w cells with one value; a packed size holds w in its high and h in its low
// 16 bits, each signed.
void fill_cell_rows(uint32_t value, uint32_t destination, int32_t width, uint32_t rows, uint32_t cell_bytes) {
  if (width <= 0) return;
  orv::Machine& m = orv::Machine::instance();
  const uint32_t pitch = cell_bytes == 2 ? kCellRowPitch16 : kCellRowPitch32;
  for (uint32_t row = destination; rows != 0; --rows, row += pitch) {
    for (int32_t i = 0; i < width; ++i) {
      const uint32_t at = row + uint32_t(i) * cell_bytes;
      if (cell_bytes == 2) m.write16(at, value);
      else m.write32(at, value);
    }
  }
}

// One RGB555 blend: per channel A + (B - A) x t / 65536, t a 16.16 factor.
uint32_t blend555(uint32_t a, uint32_t b, int32_t t) {
  uint32_t out = 0;
  for (uint32_t g : {0x7C00u, 0x03E0u, 0x001Fu}) {
    const int64_t ca = a & g;
    const int64_t c = ca + (((int64_t(b & g) - ca) * t) >> 16);
    out |= uint32_t(c) & g;
  }
  return out;
}

// A 32-bit compare of wrapped 32-bit sums, as the SH-2's CMP/GE does.
bool le32(uint32_t a, uint32_t b) { return int32_t(a) <= int32_t(b); }

constexpr uint32_t kDustKinds = 0x0601D328;   // s16 x 16 by ground value: 0 none, 20 spray, 192 puff
constexpr uint32_t kDustPoints = 0x0601D340;  // u32 by car model: four 12-byte wheel points
constexpr int32_t kDustSpray = 20, kDustPuff = 192;
constexpr uint32_t kSprayModel = 0x060F9210;
constexpr uint32_t kPuffModel = 0x060F91D8;
constexpr uint32_t kDustJob = 0x0601D484;

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }
void put(uint32_t at, int32_t v) { orv::Machine::instance().write32(at, uint32_t(v)); }
int32_t abs32(int32_t v) { return v < 0 ? wrap_neg(v) : v; }
// Adds a half step of a speed to a particle word.
void advance(uint32_t at, int32_t speed) { put(at, wrap_add(word(at), half_step(speed))); }

// The start shared by the spray and the puff: the car matrix copied into the next slot and
// translated to the wheel's dust point raised by the height, and the particle placed at its
// translation; built in host variables and stored once.
HostMatrix place_at_wheel(uint32_t car_matrix, uint32_t particle, uint32_t points, uint32_t wheel, uint32_t height,
                          uint32_t car, bool steered) {
  HostMatrix w = HostMatrix::load(car_matrix);
  const Vec3 point = read_vec3(points + wheel * Vector3::kSize);
  w.translate(point.x, wrap_add(point.y, int32_t(height)), point.z);
  if (steered) w.rotate_radians(word(car + CarRecord::kWheelAngle), Axis::y);
  w.store(car_matrix + Matrix34::kSize);
  write_vec3(particle + DustParticle::kX, w.translation());
  return w;
}

// The given point in the wheel's frame made the car's dust target; the particle's kind, ground
// and speeds set alike. Returns the target.
Vec3 aim_particle(const HostMatrix& w, uint32_t particle, uint32_t car, Vec3 point, uint32_t kind) {
  orv::Machine& m = orv::Machine::instance();
  const Vec3 target = w.apply(point);
  write_vec3(car + CarDust::kTarget, target);
  m.write8(particle + DustParticle::kKind, kind);
  m.write8(particle + DustParticle::kGround, m.read32(car + CarDust::kGround));
  put(particle + DustParticle::kSpeedY, 0);
  return target;
}

// The target's height above the particle.
int32_t rise(Vec3 target, const HostMatrix& w) { return abs32(wrap_sub(target.y, w.translation().y)); }

// A random height factor of 1 to 4.
int32_t random_factor() { return int32_t((f_0601d6cc() & 3) + 1); }

constexpr uint32_t kLapCount = 0x060AA006;        // s16: laps of the race
constexpr uint32_t kChopperSoundOn = 0x06008C9C;  // bytes by race kind / 2: the take-off sound is played
constexpr uint32_t kChopperBody = 0x060FCCD4, kChopperMainRotor = 0x060FD150;
constexpr uint32_t kChopperTailRotor = 0x060FD1AC, kChopperShadow = 0x060FD208;
constexpr uint32_t kBodyOffset = 0x0601DFAC, kTailRotorOffset = 0x0601DFB8;  // Vector3 each
constexpr int32_t kHalfPi = 102943;
constexpr uint32_t kChopperTailRotorStep = 0x0601DFC8;  // the tail rotor turns by this number itself
constexpr int32_t kLowFlight = 0xF0000;  // 15.0: the highest the shadow is drawn

// The sum of weight k x point k's word at an offset, over the four control points.
int32_t dot_with_offsets(uint32_t weights, const uint32_t (&points)[4], uint32_t offset) {
  uint64_t sum = 0;
  for (uint32_t k = 0; k < 4; ++k) sum += mac_term(word(weights + 4 * k), word(points[k] + offset));
  return mac_shift(sum, 16);
}

// The helicopter's shadow on the ground below, with the main rotor's shadow on it.
void draw_chopper_shadow(uint32_t base, uint32_t r, const ObjectGround& ground) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t g = ground.polygon;
  put(r + ChopperRecord::kShadowTiltZ, wrap_add(int32_t(f_0601b7c0(m.read32(g + 36), m.read32(g + 40))), 0x4000));
  put(r + ChopperRecord::kShadowTiltX, wrap_add(int32_t(f_0601b7c0(m.read32(g + 44), m.read32(g + 40))), 0x4000));
  HostMatrix shadow = HostMatrix::load(base);
  const int32_t y = wrap_add(wrap_sub(word(r + ChopperRecord::kY), int32_t(ground.height)), 1966);
  shadow.translate(word(r + ChopperRecord::kX), y, word(r + ChopperRecord::kZ));
  const uint32_t copy = base + Matrix34::kSize;
  if (!in_view(shadow.translation(), 0x40000)) {
    shadow.store(copy);
    render_hooks().host_draw_chopper_edge(copy, r, 0);
    return;
  }
  shadow.rotate_radians(wrap_neg(word(r + ChopperRecord::kYaw)), Axis::y);
  shadow.rotate_turns(m.read32(r + ChopperRecord::kShadowTiltZ), Axis::z);
  shadow.rotate_turns(m.read32(r + ChopperRecord::kShadowTiltX), Axis::x);
  shadow.store(copy);
  const uint32_t v = uint32_t(wrap_add(orv::dmuls_hi(int32_t(ground.height), 0x028F5C28), 52428));
  f_06017ebc(copy, v, 0x10000, v);
  f_06018908(copy, kChopperShadow);
  f_06017fbc(copy, m.read32(r + ChopperRecord::kMainRotor));
  f_06018908(copy, kChopperMainRotor);
}

// The helicopter's body and both rotors; its view-space position kept for the sound.
void draw_chopper_body(uint32_t base, uint32_t r) {
  const uint32_t copy = base + Matrix34::kSize, inner = copy + Matrix34::kSize;
  HostMatrix body = HostMatrix::load(base);
  body.translate(word(r + ChopperRecord::kX), word(r + ChopperRecord::kY), word(r + ChopperRecord::kZ));
  write_vec3(r + ChopperRecord::kViewX, body.translation());
  if (!in_view(body.translation(), 0x40000)) {
    body.store(copy);
    render_hooks().host_draw_chopper_edge(copy, r, 1);
    return;
  }
  body.rotate_radians(word(r + ChopperRecord::kYaw), Axis::y);
  body.rotate_radians(word(r + ChopperRecord::kRollCopy), Axis::z);
  body.rotate_radians(word(r + ChopperRecord::kPitchCopy), Axis::x);
  body.store(copy);
  HostMatrix part = body;
  const Vec3 offset = read_vec3(kBodyOffset);
  part.translate(offset.x, offset.y, offset.z);
  part.store(inner);
  f_06018908(inner, kChopperBody);
  part = body;
  part.rotate_radians(word(r + ChopperRecord::kMainRotor), Axis::y);
  part.store(inner);
  f_06018908(inner, kChopperMainRotor);
  const Vec3 tail = read_vec3(kTailRotorOffset);
  body.translate(tail.x, tail.y, tail.z);
  body.rotate_radians(word(r + ChopperRecord::kTailRotor), Axis::x);
  body.store(copy);
  f_06018908(copy, kChopperTailRotor);
}

// The particle at the top of a list's free stack moved to the end of its active list.
uint32_t take_particle(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t free_count = m.read32(list + DustList::kFreeCount) - 1;
  m.write32(list + DustList::kFreeCount, free_count);
  const uint32_t particle = m.read32(m.read32(list + DustList::kFree) + 4 * free_count);
  const uint32_t active = m.read32(list + DustList::kActiveCount);
  m.write32(m.read32(list + DustList::kActive) + 4 * active, particle);
  m.write32(list + DustList::kActiveCount, active + 1);
  return particle;
}

}  // namespace

// Resets both CPUs' dust lists with a dust-on word.
void f_0601d074(uint32_t dust_on) {
  f_0601d094(dust_on, DustList::kMaster, 0x060D3000, 0x060D3100, 0x060D3200);
  f_0601d094(dust_on, DustList::kSlave, 0x060D3080, 0x060D3180, 0x060D3900);
}

// Resets one dust list: every particle on the free stack, none active.
void f_0601d094(uint32_t dust_on, uint32_t list, uint32_t active, uint32_t free_stack, uint32_t area) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(list + DustList::kDustOn, dust_on);
  m.write32(list + DustList::kActive, active);
  m.write32(list + DustList::kFree, free_stack);
  m.write32(list + DustList::kArea, area);
  for (uint32_t k = 0; k < DustList::kCapacity; ++k) {
    m.write32(free_stack + 4 * k, area + DustParticle::kSize * k);
    m.write32(active + 4 * k, 0);
  }
  m.write32(list + DustList::kFreeCount, DustList::kCapacity);
  m.write32(list + DustList::kActiveCount, 0);
}

// Sets the dust-on word of both lists.
void f_0601d0dc(uint32_t dust_on) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(DustList::kMaster + DustList::kDustOn, dust_on);
  m.write32(DustList::kSlave + DustList::kDustOn, dust_on);
}

// Makes a car's dust into the running CPU's list: a spray or a puff from each wheel whose
// dust-on byte is set, that touches the ground and whose ground kind raises dust.
void f_0601d0e6(uint32_t matrix, uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  if (second_half() != 0) return;
  const uint32_t list = running_slave() ? DustList::kSlave : DustList::kMaster;
  const int32_t strength = word(car + CarRecord::kSpeedCopy);
  if (m.read32(list + DustList::kDustOn) == 0 || strength <= 0) return;
  put(car + CarDust::kStrength, strength);
  const Vec3 velocity = unyaw_matrix(word(car + CarRecord::kYaw)).rotated({word(car + CarRecord::kVx), 0,
                                                                          word(car + CarRecord::kVz)});
  const int32_t scaled = orv::fx_mul(velocity.x, 0x9999);
  write_vec3(car + CarDust::kVelocity, {scaled, velocity.y, velocity.z});
  put(car + CarDust::kForward, abs32(scaled));  // over the velocity's y
  const uint32_t points = m.read32(kDustPoints + 4 * m.read8(car + CarRecord::kCarModel));
  const uint32_t w = matrix + Matrix34::kSize;
  const Vec3 position = read_vec3(car + CarRecord::kX);
  posed_matrix(&position, {word(car + CarRecord::kPitch), word(car + CarRecord::kYaw), word(car + CarRecord::kRoll)})
      .store(w);
  const uint32_t grounds = m.read16(car + CarRecord::kWheelKinds);
  for (uint32_t i = 0; i < 4; ++i) {
    if (m.read8(list + DustList::kDustOn + i) == 0) continue;
    const uint32_t ground = grounds >> (4 * i) & 0xF;
    put(car + CarDust::kGround, int32_t(ground));
    int32_t height = word(car + CarRecord::kCompression + 4 * i);
    if (height <= 0) continue;
    height >>= 4;
    const int32_t side = height >> 1;
    put(car + CarDust::kSide, (i & 1) != 0 ? side : -side);
    const int32_t kind = orv::sext16(m.read16(kDustKinds + 2 * ground));
    if (word(list + DustList::kActiveCount) >= int32_t(DustList::kCapacity) || kind == 0) continue;
    const uint32_t particle = take_particle(list);
    if (kind == kDustSpray) f_0601d1ea(w, particle, points, i, uint32_t(height), car);
    else if (kind == kDustPuff) f_0601d296(w, particle, points, i, uint32_t(height), car);
    else raise_port_fatal(0x0601d0e6, "dust kind outside its table");
  }
}

// Starts a spray thrown from a wheel towards the side and the car's speed.
void f_0601d1ea(uint32_t car_matrix, uint32_t particle, uint32_t points, uint32_t wheel, uint32_t height,
                uint32_t car) {
  const HostMatrix w = place_at_wheel(car_matrix, particle, points, wheel, height, car, true);
  const Vec3 point = {wrap_add(word(car + CarDust::kVelocity), word(car + CarDust::kSide)),
                      orv::fx_mul(int32_t(height), word(car + CarDust::kStrength)), 0};
  const Vec3 target = aim_particle(w, particle, car, point, 0);
  const int32_t dy = rise(target, w);
  put(particle + DustParticle::kSpeedX, wrap_sub(target.x, w.translation().x));
  put(particle + DustParticle::kSpeedZ, wrap_sub(target.z, w.translation().z));
  put(particle + DustParticle::kRate, dy >> 1);
  put(particle + DustParticle::kScale, int32_t(orv::mul32(uint32_t(dy), uint32_t(random_factor()))));
  orv::Machine::instance().write32(particle + DustParticle::kModel, kSprayModel);
}

// Starts a puff left behind a wheel, rising by the dust strength and the car's speed.
void f_0601d296(uint32_t car_matrix, uint32_t particle, uint32_t points, uint32_t wheel, uint32_t height,
                uint32_t car) {
  orv::Machine& m = orv::Machine::instance();
  const HostMatrix w = place_at_wheel(car_matrix, particle, points, wheel, height, car, false);
  const Vec3 point = {0, wrap_add(orv::dmuls_hi(word(car + CarDust::kStrength), 0x19999999), word(car + CarDust::kForward)),
                      0};
  const int32_t half = rise(aim_particle(w, particle, car, point, 1), w) >> 1;
  m.write8(particle + DustParticle::kLife, 15);
  put(particle + DustParticle::kSpeedX, 0);
  put(particle + DustParticle::kSpeedZ, 0);
  put(particle + DustParticle::kRate, orv::dmuls_hi(half, 0x4CCCCCCD));
  put(particle + DustParticle::kScale, int32_t(orv::mul32(uint32_t(half), uint32_t(random_factor()))));
  m.write32(particle + DustParticle::kModel, kPuffModel);
}

// Draws and moves both dust lists: the second CPU's first, by its job.
void f_0601d410() {
  f_06017b90(kDustJob);
  f_0601d42a(kMasterMatrixStack, DustList::kMaster);
}

// Draws and moves a list's particles from the last to the first; a particle that dies takes the
// last active entry's place and goes back onto the free stack.
void f_0601d42a(uint32_t matrix, uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t active = m.read32(list + DustList::kActive);
  const uint32_t free_stack = m.read32(list + DustList::kFree);
  for (int32_t k = word(list + DustList::kActiveCount) - 1; k >= 0; --k) {
    const uint32_t particle = m.read32(active + 4 * uint32_t(k));
    f_0601d4fc(matrix, particle);
    if (f_0601d526(particle)) continue;
    const uint32_t last = m.read32(list + DustList::kActiveCount) - 1;
    m.write32(active + 4 * uint32_t(k), m.read32(active + 4 * last));
    const uint32_t free_count = m.read32(list + DustList::kFreeCount);
    m.write32(free_stack + 4 * free_count, particle);
    m.write32(list + DustList::kFreeCount, free_count + 1);
    m.write32(list + DustList::kActiveCount, last);
  }
}

// The second CPU's dust job.
void f_0601d484() { f_0601d42a(kSlaveMatrixStack, DustList::kSlave); }

// Draws one particle as a point sprite scaled by its height scale, when it is in view.
void f_0601d4fc(uint32_t matrix, uint32_t particle) {
  const GuestRecord p = near_record(particle, DustParticle::kSize);
  HostMatrix moved = HostMatrix::load(matrix);
  moved.translate(int32_t(p.read32(DustParticle::kX)), int32_t(p.read32(DustParticle::kY)),
                  int32_t(p.read32(DustParticle::kZ)));
  const uint32_t copy = matrix + Matrix34::kSize;
  moved.store(copy);
  if (in_view(moved.translation(), 0x10000)) {
    f_06019936(copy, p.read32(DustParticle::kModel), p.read32(DustParticle::kScale));
  } else {
    render_hooks().host_draw_side_particles(copy, particle, 0);
  }
}

// Moves one particle; true while it lives. A puff grows at a falling rate and lives out its
// life; a spray flies along its speeds and shrinks.
bool f_0601d526(uint32_t particle) {
  const bool second = second_half() != 0;
  const GuestRecord p = near_record(particle, DustParticle::kSize);
  const auto at = [&](uint32_t offset) { return int32_t(p.read32(offset)); };
  const auto set = [&](uint32_t offset, int32_t v) { p.write32(offset, uint32_t(v)); };
  const auto move = [&](uint32_t offset, int32_t speed) { set(offset, wrap_add(at(offset), half_step(speed))); };
  if (p.read8(DustParticle::kKind) != 0) {
    int32_t rate = at(DustParticle::kRate);
    if (!second) rate = wrap_sub(rate, rate > 0 ? 1311 : 131);
    set(DustParticle::kRate, rate);
    move(DustParticle::kScale, rate);
    if (at(DustParticle::kScale) < 0) return false;
    int32_t life = orv::sext8(p.read8(DustParticle::kLife));
    if (second) return life > 0;
    life -= 1;
    p.write8(DustParticle::kLife, uint32_t(life));
    return life > 0;
  }
  if (!second) set(DustParticle::kRate, wrap_sub(at(DustParticle::kRate), 1310));
  move(DustParticle::kX, at(DustParticle::kSpeedX));
  move(DustParticle::kScale, at(DustParticle::kRate));
  move(DustParticle::kZ, at(DustParticle::kSpeedZ));
  move(DustParticle::kY, at(DustParticle::kSpeedY));
  return at(DustParticle::kScale) >= 0;
}

// The helicopter's set-up: none but on the first course of a championship or best-times race,
// where it waits for player car 1.
void f_0601dc14() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t a = 0; a < ChopperRecord::kSize; a += 4) m.write32(ChopperRecord::kBase + a, 0);
  for (uint32_t k = 0; k < RotorWash::kSlots; ++k) m.write32(RotorWash::kBase + RotorWash::kSize * k, 0);
  const int32_t mode = orv::sext16(m.read16(kGameMode));
  if (m.read16(kCourseNumber) != 0 || (mode != 0 && mode != 2)) return;
  m.write32(ChopperRecord::kBase + ChopperRecord::kHandler, kChopperWaiting);
  m.write32(ChopperRecord::kBase + ChopperRecord::kParams, mode == 0 ? 0x0601E2F4 : 0x0601E308);
}

// Waits until player car 1 starts its last lap at the take-off point, then takes off and flies.
void f_0601dc6c(uint32_t matrix, uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t params = m.read32(record + ChopperRecord::kParams);
  const uint32_t laps = m.read16(kPlayerCar1 + CarRecord::kLapMarks) + 1;
  if (m.read16(kLapCount) != (laps & 0xFFFF)) return;
  if (m.read16(kPlayerCar1 + CarRecord::kLapMarker) != m.read16(params + ChopperParams::kStartMarker)) return;
  for (uint32_t at = ChopperRecord::kMainRotor; at <= ChopperRecord::kPitch; at += 4) m.write32(record + at, 0);
  m.write32(record + ChopperRecord::kBank, 0xA0000);
  for (uint32_t at = ChopperRecord::kStepX; at <= ChopperRecord::kStepZ; at += 4) m.write32(record + at, 0);
  m.write32(record + ChopperRecord::kHandler, kChopperFlying);
  const uint32_t path = m.read32(params + ChopperParams::kPath);
  m.write32(record + ChopperRecord::kPath, path);
  m.write32(record + ChopperRecord::kX, m.read32(path));
  m.write32(record + ChopperRecord::kY, m.read32(path + 4));
  m.write32(record + ChopperRecord::kZ, m.read32(path + 8));
  m.write32(record + ChopperRecord::kProgress, 0);
  if (m.read8(kChopperSoundOn + m.read8(kRaceKind) / 2) != 0) f_06016fbc(29);
  f_0601dce8(matrix, record);
}

// Flies the helicopter along its path, slower the farther player car 1 falls behind, and draws
// it with its shadow and rotor wash.
void f_0601dce8(uint32_t, uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t r = record;
  const int64_t dx = wrap_sub(word(kPlayerCar1 + CarRecord::kX), word(r + ChopperRecord::kX));
  const int64_t dz = wrap_sub(word(kPlayerCar1 + CarRecord::kZ), word(r + ChopperRecord::kZ));
  const uint64_t squares = uint64_t(dz * dz) + uint64_t(dx * dx);
  const int32_t d = int32_t(f_0601b8cc(uint32_t(squares >> 16)));
  put(r + ChopperRecord::kDistance, d);
  const uint32_t params = m.read32(r + ChopperRecord::kParams);
  const uint32_t length = uint32_t(orv::sext16(m.read16(params + ChopperParams::kSegments))) << 16;
  if (word(r + ChopperRecord::kProgress) >= int32_t(length)) {
    m.write32(r + ChopperRecord::kHandler, 0);
    return;
  }
  f_0601dfcc(r);
  put(r + ChopperRecord::kX, wrap_add(word(r + ChopperRecord::kX), word(r + ChopperRecord::kStepX)));
  put(r + ChopperRecord::kZ, wrap_add(word(r + ChopperRecord::kZ), word(r + ChopperRecord::kStepZ)));
  put(r + ChopperRecord::kPitchCopy, word(r + ChopperRecord::kPitch));
  put(r + ChopperRecord::kRollCopy, word(r + ChopperRecord::kRoll));
  advance(r + ChopperRecord::kMainRotor, 81920);
  advance(r + ChopperRecord::kTailRotor, int32_t(kChopperTailRotorStep));
  const int32_t speed = word(params + ChopperParams::kSpeed);
  advance(r + ChopperRecord::kProgress, wrap_sub(speed, orv::fx_mul(speed, orv::dmuls_hi(d, 3067833))));
  const ObjectGround ground = f_060083ec(r);
  m.write32(r + ChopperRecord::kGroundKind, ground.kind);
  m.write32(r + ChopperRecord::kHeight, ground.height);
  const uint32_t base = running_matrix_stack();
  if (ground.kind != 0 && int32_t(ground.height) <= kLowFlight) draw_chopper_shadow(base, r, ground);
  draw_chopper_body(base, r);
  if (is_whole_step()) f_0601e146(r), f_0601e146(r);
  f_0601e1bc();
  f_0601e228(r);
}

// The path step: the cubic through four path points gives this field's displacement, the
// height, the heading, and the pitch and roll from the displacement.
void f_0601dfcc(uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t r = record;
  const uint32_t progress = m.read32(r + ChopperRecord::kProgress);
  const int32_t s = orv::sext16(progress >> 16);
  const int32_t u = int32_t(progress & 0xFFFF);
  const uint32_t path = m.read32(r + ChopperRecord::kPath);
  const uint32_t p1 = path + 16 * uint32_t(s);
  const uint32_t points[4] = {s < 1 ? path : p1 - 16, p1, p1 + 16, p1 + 32};
  for (uint32_t k = 0; k < 4; ++k)
    put(r + ChopperRecord::kHeadings + 4 * k, wrap_sub(word(points[k] + 12), kHalfPi));
  const int32_t l = orv::fx_mul(u - 0x10000, u - 0x20000);
  const int32_t q = orv::fx_mul(u, u + 0x10000);
  const int32_t weights[4] = {orv::dmuls_hi(orv::fx_mul(-u, l), 0x2AAAAAAA), orv::fx_mul(l, u + 0x10000) >> 1,
                              orv::fx_mul(0x20000 - u, q) >> 1, orv::dmuls_hi(orv::fx_mul(u - 0x10000, q), 0x2AAAAAAA)};
  const uint32_t w = r + ChopperRecord::kWeights;
  for (uint32_t k = 0; k < 4; ++k) put(w + 4 * k, weights[k]);
  put(r + ChopperRecord::kStepX, wrap_sub(dot_with_offsets(w, points, 0), word(r + ChopperRecord::kX)));
  put(r + ChopperRecord::kStepY, 0);
  put(r + ChopperRecord::kStepZ, wrap_sub(dot_with_offsets(w, points, 8), word(r + ChopperRecord::kZ)));
  put(r + ChopperRecord::kY, wrap_add(dot_with_offsets(w, points, 4), 0x28000));
  uint64_t yaw = 0;
  for (uint32_t k = 0; k < 4; ++k) yaw += mac_term(weights[k], word(r + ChopperRecord::kHeadings + 4 * k));
  put(r + ChopperRecord::kYaw, mac_shift(yaw, 16));
  const int32_t f = div_saturate(0x2CAE0000, word(r + ChopperRecord::kBank));
  int32_t dx = word(r + ChopperRecord::kStepX), dz = word(r + ChopperRecord::kStepZ);
  if (half_stepping()) dx = wrap_add(dx, dx), dz = wrap_add(dz, dz);
  put(r + ChopperRecord::kPitch, orv::fx_mul(f, wrap_neg(dz)));
  put(r + ChopperRecord::kRoll, orv::fx_mul(f, dx));
}

// Runs a DMA list: each entry's copy until an entry whose source is 0 or negative.
void f_0601d624(uint32_t list) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t e = list;; e += DmaListEntry::kSize) {
    const uint32_t source = m.read32(e + DmaListEntry::kSource);
    if (int32_t(source) <= 0) return;
    f_0601d644(source, m.read32(e + DmaListEntry::kDestination), m.read32(e + DmaListEntry::kWords));
  }
}

// Copies words with DMA channel 0 (done at once) and leaves the channel's registers as the
// transfer would: addresses past the areas, count 0, channel off. Then purges the cache.
uint32_t f_0601d644(uint32_t source, uint32_t destination, uint32_t words) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(kSar0, source);
  m.write32(kDar0, destination);
  m.write32(kTcr0, words);
  m.write32(kChcr0, 0x5A01);  // both addresses incrementing, 32-bit units, auto request, enabled
  if (m.read32(kDmaor) & 2) m.write32(kDmaor, 0);  // clear a pending address error
  m.write32(kDmaor, 1);
  for (uint32_t i = 0; i < words; ++i) m.write32(destination + 4 * i, m.read32(source + 4 * i));
  m.write32(kSar0, source + 4 * words);
  m.write32(kDar0, destination + 4 * words);
  m.write32(kTcr0, 0);
  m.write32(kChcr0, m.read32(kChcr0) | 2);  // transfer end, which the guest then waits for
  m.write32(kChcr0, 0);
  purge_cache();
  return kCachePurgeEnable;
}

// Copies bytes upward; returns the last byte copied, sign-extended.
uint32_t f_0601d674(uint32_t source, uint32_t destination, uint32_t bytes) {
  require_loop_count(0x0601d674, bytes, "count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t b = 0;
  do {
    b = m.read8(source++);
    m.write8(destination++, b);
  } while (--bytes != 0);
  return uint32_t(orv::sext8(b));
}

// Copies 32-bit words upward; returns the last word copied.
uint32_t f_0601d694(uint32_t source, uint32_t destination, uint32_t words) {
  require_loop_count(0x0601d694, words, "count");
  orv::Machine& m = orv::Machine::instance();
  uint32_t w = 0;
  do {
    w = m.read32(source);
    m.write32(destination, w);
    source += 4;
    destination += 4;
  } while (--words != 0);
  return w;
}

// Fills 32-bit words.
void f_0601d6bc(uint32_t value, uint32_t destination, uint32_t words) {
  require_loop_count(0x0601d6bc, words, "count");
  orv::Machine& m = orv::Machine::instance();
  do {
    m.write32(destination, value);
    destination += 4;
  } while (--words != 0);
}

// The game's random number: seed = seed x 5 + 13623.
uint32_t f_0601d6cc() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t seed = m.read32(kRandomSeed) * 5 + 13623;
  m.write32(kRandomSeed, seed);
  return seed;
}

// A BCD byte as a plain number; digits above 9 are not tested.
uint32_t f_0601d740(uint8_t bcd) { return uint32_t(bcd >> 4 & 0xF) * 10 + (bcd & 0xF); }

// The frame's polygon statistics: both CPUs' counters and their sums.
void f_0601d756() {
  purge_cache();
  orv::Machine& m = orv::Machine::instance();
  const uint32_t master_first = m.read16(kMasterArea + 0xAA), slave_first = m.read16(kSlaveArea + 0xAA);
  const uint32_t master_second = m.read16(kMasterArea + 0x86), slave_second = m.read16(kSlaveArea + 0x86);
  const uint32_t master_third = m.read16(kMasterArea + 0xA8), slave_third = m.read16(kSlaveArea + 0xA8);
  m.write16(0x060D0034, master_first + slave_first);
  m.write16(0x060D0036, master_second + slave_second);
  m.write16(0x060D0038, master_first);
  m.write16(0x060D003A, master_second);
  m.write16(0x060D003C, slave_first);
  m.write16(0x060D003E, slave_second);
  m.write16(0x060D0040, master_third + slave_third);
}

// Whether an object's origin, with a radius of size / 2, lies in the view window and its depth
// within 1 to 0xF9FFFF.
bool f_0601d8d4(uint32_t matrix, uint32_t size) {
  const GuestRecord r = near_record(matrix, Matrix34::kSize);
  return in_view({int32_t(r.read32(12)), int32_t(r.read32(28)), int32_t(r.read32(44))}, size);
}

bool in_view(Vec3 place, uint32_t size) {
  const auto z = uint32_t(place.z);
  if (z - 1 > 0xF9FFFE) return false;
  const GuestRecord area = near_record(kMasterArea + 0x18, 0x76);
  const int64_t focal = orv::sext16(area.read16(0x8C - 0x18));
  int64_t k = (int64_t(uint64_t(focal) << 32) + 1) / int32_t(z);
  k = k > INT32_MAX ? INT32_MAX : k < INT32_MIN ? INT32_MIN : k;
  const uint32_t half_screen = area.read32(0);
  const uint32_t hw = uint32_t(orv::sext16(half_screen >> 16));
  const uint32_t hh = uint32_t(orv::sext16(half_screen));
  const uint32_t px = uint32_t((int64_t(place.x) * k) >> 32);
  const uint32_t py = uint32_t((int64_t(place.y) * k) >> 32);
  const uint32_t r = uint32_t((int64_t(size >> 1) * k) >> 32);
  return le32(px - r, hw) && le32(0u - hw, px + r) && le32(py - r, hh) && le32(0u - hh, py + r);
}

// 16-bit cell map from a block: +0 width, +2 height (signed 16-bit), then the cells.
void f_0601d938(uint32_t block, uint32_t destination, uint32_t base) {
  orv::Machine& m = orv::Machine::instance();
  write_cell_rows(0x0601d938, block + 4, destination, base, orv::sext16(m.read16(block)),
                  uint32_t(orv::sext16(m.read16(block + 2))), 2);
}

// 16-bit cell map of rows x width cells from the cells at the source.
void f_0601d93c(uint32_t cells, uint32_t destination, uint32_t base, uint32_t rows, uint32_t width) {
  write_cell_rows(0x0601d93c, cells, destination, base, int32_t(width), rows, 2);
}

// 32-bit cell map from a block: +0 width, +2 height, then 32-bit cells.
void f_0601d964(uint32_t block, uint32_t destination, uint32_t base) {
  orv::Machine& m = orv::Machine::instance();
  write_cell_rows(0x0601d964, block + 4, destination, base, orv::sext16(m.read16(block)),
                  uint32_t(orv::sext16(m.read16(block + 2))), 4);
}

// Fills 16-bit cells; a height of 0 or less writes nothing. Leaves the row pitch in r0.
uint32_t f_0601d986(uint32_t value, uint32_t destination, uint32_t packed_size) {
  const int32_t rows = orv::sext16(packed_size);
  if (rows > 0) fill_cell_rows(value, destination, orv::sext16(packed_size >> 16), uint32_t(rows), 2);
  return kCellRowPitch16;
}

// Fills 32-bit cells; the row count runs down after each row.
void f_0601d9a6(uint32_t value, uint32_t destination, uint32_t packed_size) {
  const uint32_t rows = uint32_t(orv::sext16(packed_size));
  require_loop_count(0x0601d9a6, rows, "count");
  fill_cell_rows(value, destination, orv::sext16(packed_size >> 16), rows, 4);
}

// The transform as a second-CPU job with the caller's 12-word block; when the mailbox is busy
// (the caller is itself a job) the transform runs directly.
uint32_t f_0601db20(uint32_t block, uint32_t b, uint32_t c) {
  orv::Machine& m = orv::Machine::instance();
  if (m.read32(SlaveMailbox::kJob) != 0) return call_guest(kSlaveTransform, block, b, c);
  for (uint32_t i = 0; i < 48; i += 4) m.write32(kSlaveParamBlock + i, m.read32(block + i));
  m.write32(SlaveMailbox::kParam0, kSlaveParamBlock);
  m.write32(SlaveMailbox::kParam1, b);
  m.write32(SlaveMailbox::kParam2, c);
  m.write32(SlaveMailbox::kJob, kSlaveJobHandler);
  run_slave_job(kSlaveJobHandler);
  return kSlaveJobHandler;
}

// Blends count RGB555 colours of two tables by a 16.16 factor into a third.
void f_0601db80(uint32_t table_a, uint32_t table_b, uint32_t destination, uint32_t count, uint32_t factor) {
  require_loop_count(0x0601db80, count, "count");
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; count != 0; --count, i += 2)
    m.write16(destination + i, blend555(m.read16(table_a + i), m.read16(table_b + i), int32_t(factor)));
}

// Blends two RGB555 colours by a 16.16 factor: 0 gives A, 65536 gives B.
uint32_t f_0601db9a(uint32_t colour_a, uint32_t colour_b, uint32_t factor) {
  return blend555(colour_a, colour_b, int32_t(factor));
}

// Calls the frame hook when one is set.
void f_0601dbe4() {
  const uint32_t hook = orv::Machine::instance().read32(kFrameHook);
  if (hook != 0) call_guest(hook);
}

}  // namespace kelvarn::game
