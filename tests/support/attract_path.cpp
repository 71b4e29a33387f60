#include "support/attract_path.h"

#include <cmath>
#include <numbers>

#include "game/attract_driver.h"
#include "game/car_record.h"
#include "game/frame_words.h"
#include "machine/devices.h"
#include "machine/machine.h"

namespace kelvarn::test {
namespace {

using game::CarRecord;

constexpr double kOne = 65536.0;
constexpr uint32_t kFrames = 120;
constexpr uint32_t kLookAhead = 4;  // frames past the last step that the samples read
constexpr uint32_t kShotSteps = 0x060B2818, kShotRecord = 0x060B2810, kShot = 0x06078000;
constexpr uint32_t kGearTable = 0x06079000;
constexpr uint32_t kShotLength = 40;  // steps between the cuts

orv::Machine& machine() { return orv::Machine::instance(); }
int32_t to_fixed(double v) { return int32_t(std::lround(v * kOne)); }
// The word is taken as signed before the division, so 0xFFFF8000 gives -0.5 and not 65535.5.
double from_fixed(uint32_t v) { return int32_t(v) / kOne; }

uint32_t frames_of(uint32_t car) { return car == game::kPlayerCar1 ? game::kAttractCar1Frames : game::kAttractCar2Frames; }

// Car n's recording (heading (-sin yaw, cos yaw), as the game's): an arc of radius 40 + 10n turning by 0.03 - 0.01n a frame at speed 1.5 + n / 4.
void write_recording(uint32_t car, int n) {
  orv::Machine& m = machine();
  // The radius follows from the other two: 1.5 / 0.03 = 50 for n = 0 and 1.75 / 0.02 = 87.5 for n
  // = 1. The turn is a divisor, so n must keep it away from zero.
  const double turn = 0.03 - 0.01 * n, speed = 1.5 + 0.25 * n, radius = speed / turn;
  for (uint32_t i = 0; i < kFrames + kLookAhead; ++i) {
    const uint32_t f = frames_of(car) + 80 * i;
    const double yaw = turn * i;
    const double x = 5 * n - radius * (1 - std::cos(yaw)), z = radius * std::sin(yaw);
    // Wrapped into -pi to pi: with n = 0 the yaw reaches 3.15 at frame 105, which is stored as
    // about -3.13. With n = 1 it ends at 2.46 and never wraps.
    m.write32(f + 4, uint32_t(to_fixed(std::remainder(yaw, 2 * std::numbers::pi))));
    m.write32(f + 12, uint32_t(to_fixed(x)));
    m.write32(f + 16, uint32_t(to_fixed(0.1 * std::sin(0.2 * i))));
    m.write32(f + 20, uint32_t(to_fixed(z)));
    m.write32(f + 24, uint32_t(to_fixed(turn * 2)));
    m.write32(f + 72, uint32_t(to_fixed(speed)));
    // Velocities go from 16 fraction bits to 12 so that they fit a halfword: 1.5 becomes 0x1800,
    // and -1.0 becomes 0xF000 once the mask has dropped the bits above.
    m.write16(f + 76, uint32_t(to_fixed(-std::sin(yaw) * speed) >> 4) & 0xFFFF);
    m.write16(f + 78, uint32_t(to_fixed(std::cos(yaw) * speed) >> 4) & 0xFFFF);
  }
}

// The stand-in car step: the steering byte turns the car, the pedals change its speed, and it
// moves half a step's way along its heading.
uint32_t stand_in_car_step(uint32_t car, uint32_t, uint32_t, uint32_t) {
  orv::Machine& m = machine();
  const uint32_t pad = m.read16(car + CarRecord::kPad);
  // Byte 127 is straight ahead and 255 gives 1.0, which changes the yaw by -0.03 a call; 0 gives
  // slightly less than a full turn the other way.
  const double steer = (double(pad >> 8) - 127.0) / 128.0;
  double speed = from_fixed(m.read32(car + CarRecord::kSpeed));
  if (pad & 1) speed += 0.05;
  if (pad & 2) speed -= 0.08;
  // Braking can't push the car backwards: a speed of 0.05 less 0.08 stops at 0.
  speed = std::fmax(speed, 0.0);
  const double rate = -steer * 0.03;
  const double yaw = from_fixed(m.read32(car + CarRecord::kYaw)) + rate;
  const double vx = -std::sin(yaw) * speed, vz = std::cos(yaw) * speed;
  m.write32(car + CarRecord::kYaw, uint32_t(to_fixed(yaw)));
  m.write32(car + CarRecord::kYawRate, uint32_t(to_fixed(rate)) << 4);
  m.write32(car + CarRecord::kSpeed, uint32_t(to_fixed(speed)));
  m.write32(car + CarRecord::kVx, uint32_t(to_fixed(vx)));
  m.write32(car + CarRecord::kVz, uint32_t(to_fixed(vz)));
  m.write32(car + CarRecord::kX, m.read32(car + CarRecord::kX) + uint32_t(to_fixed(vx / 2)));
  m.write32(car + CarRecord::kZ, m.read32(car + CarRecord::kZ) + uint32_t(to_fixed(vz / 2)));
  return 0;
}

uint32_t nothing(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
// The race archive: the first word of low work RAM marks the race data.
uint32_t race_archive(uint32_t, uint32_t, uint32_t, uint32_t) {
  machine().write32(game::kCourseDataStart, 0x52414345);
  return 0;
}

void point_cars_at(uint32_t step) {
  orv::Machine& m = machine();
  for (uint32_t car : {game::kPlayerCar1, game::kSecondCar}) m.write32(car + 0x508, frames_of(car) + 80 * step);
}

}  // namespace

void set_up_attract_path() {
  orv::Machine& m = machine();
  game::reset_attract_driver();
  m.add_handler(0x06006C4C, stand_in_car_step, "stand-in car step");
  for (uint32_t a : {0x06007EACu, 0x06007CF8u, 0x0600609Cu, 0x060090FCu, 0x0600C628u}) m.add_handler(a, nothing, "stand-in");
  m.add_handler(0x0600F354, race_archive, "stand-in archive");
  m.write16(game::kCourseNumber, 1);
  m.tick = 60;
  m.one_field = true;
  m.full_step = false;
  m.whole_step = false;
  // With sub clear, the first field only steps the cars; the second finds it set and moves the
  // director's words on.
  m.sub = false;
  game::snapshot_course_data();
  write_recording(game::kPlayerCar1, 0);
  write_recording(game::kSecondCar, 1);
  m.write32(kShotRecord, kShot);
  m.write32(kShotSteps, 0);
  for (uint32_t car : {game::kPlayerCar1, game::kSecondCar}) {
    m.write32(car + CarRecord::kGearRatios, kGearTable);
    m.write32(car + CarRecord::kAnalogueSteering, uint32_t(to_fixed(1.0)));
  }
  // The demo controller's first step: frame 0 taken, the pointer at frame 1, then the start.
  point_cars_at(1);
  game::attract_start(game::kPlayerCar1);
  game::attract_start(game::kSecondCar);
}

std::array<AttractPathRow, 2> attract_path_field(uint32_t field) {
  orv::Machine& m = machine();
  std::array<AttractPathRow, 2> rows{};
  int n = 0;
  for (uint32_t car : {game::kPlayerCar1, game::kSecondCar}) {
    game::attract_step(car);
    rows[size_t(n++)] = {m.read32(car + CarRecord::kX), m.read32(car + CarRecord::kZ), m.read32(car + CarRecord::kYaw),
                         m.read16(car + CarRecord::kPad)};
  }
  if (m.sub) {
    // Field 1 ends step 1 and leaves the pointers at frame 2. The count returns to 0 at each cut:
    // field 79 gives 40 % 40 = 0. The last field, 239, points at frame 121, inside the 124 frames
    // recorded.
    const uint32_t step = field / 2 + 1;
    point_cars_at(1 + step);
    m.write32(kShotSteps, step % kShotLength);
  }
  m.sub = !m.sub;
  return rows;
}

std::vector<AttractPathRow> run_attract_path() {
  orv::Machine::reset_for_tests();
  orv::attach_devices(machine());
  set_up_attract_path();
  std::vector<AttractPathRow> rows;
  for (uint32_t field = 0; field < kAttractPathFields; ++field)
    for (const AttractPathRow& r : attract_path_field(field)) rows.push_back(r);
  return rows;
}

const std::vector<AttractPathRow>& attract_path_expected() {
  static const std::vector<AttractPathRow> rows = {
#include "support/attract_path_table.inc"
  };
  return rows;
}

}  // namespace kelvarn::test
