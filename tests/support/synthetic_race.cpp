/*
 * Runs a menu and a race on a circular route, with positions, counters and the current mode held
 * in guest memory. start() writes the route and enters main_loop(), which looks at the mode
 * pointer on each pass and runs either a menu frame or a whole race. start_race() sets up the cars
 * and switches the pointer to the race; race_loop() switches it back when it ends. Within a race
 * frame the cars move first, the rules then judge the new positions, and the field wait comes
 * last, so a resumed race can start at the top of its loop.
 */
#include "support/synthetic_race.h"

#include <cmath>
#include <numbers>

#include "game/half_step.h"
#include "machine/fatal.h"
#include "machine/format_text.h"
#include "machine/machine.h"

namespace kelvarn::test {

namespace {

using W = SyntheticRaceWords;
constexpr uint32_t kModePointer = 0x060A001C;
constexpr uint32_t kRaceState = 0x060AA807;
constexpr uint32_t kFrameCounter = 0x060AA168;
constexpr uint32_t kFrameWait = 0x060AA800;
constexpr uint32_t kRouteTable = 0x0600CDB8;
constexpr uint32_t kRaceLoop = 0x06011170;
constexpr uint32_t kPlayer = 0x060B0000;
constexpr uint32_t kSlots = 0x060B0600, kSlotSize = 0x400;

// Car record offsets.
constexpr uint32_t kMoving = 0x0A, kYaw = 0x10, kX = 0x18, kZ = 0x20, kVx = 0x24, kVz = 0x2C;
constexpr uint32_t kPlayerSpeed = 0x94, kCpuSpeed = 0x128, kPad = 0x114, kCpuHeld = 0x102;

// Player car handling, 16.16 per 30 Hz step.
constexpr int32_t kAccel = 0x2666;      // 0.15
constexpr int32_t kBrake = 0x8000;      // 0.5
constexpr int32_t kTopSpeed = 0x48000;  // 4.5
constexpr int32_t kTurn = 0x0F5C;       // 0.06 rad
constexpr double kTwoPi = 2 * std::numbers::pi;

int32_t to_fixed(double v) { return int32_t(std::lround(v * 65536)); }
double from_fixed(uint32_t v) { return double(int32_t(v)) / 65536; }
int32_t s32(orv::Machine& m, uint32_t a) { return int32_t(m.read32(a)); }
// Adding as unsigned lets a negative d wrap to the right two's complement result.
void add32(orv::Machine& m, uint32_t a, int32_t d) { m.write32(a, m.read32(a) + uint32_t(d)); }

// One field: the blank-in step runs the blank-out step before it (the race draws nothing), then
// counts the field and runs CD, sound, the per-field hook and the field limit.
void wait_field(orv::Machine& m, const SyntheticRaceOptions& o) {
  if (o.fields_run) ++*o.fields_run;
  orv::vblank_in(m);
}

// The car moves along its heading (yaw 0 faces +z) and counts the angle it travels round the circle.
void move_car(orv::Machine& m, uint32_t car, int32_t speed) {
  const double yaw = from_fixed(m.read32(car + kYaw));
  const int32_t vx = to_fixed(from_fixed(uint32_t(speed)) * -std::sin(yaw));
  const int32_t vz = to_fixed(from_fixed(uint32_t(speed)) * std::cos(yaw));
  m.write32(car + kVx, uint32_t(vx));
  m.write32(car + kVz, uint32_t(vz));
  add32(m, car + kX, game::half_step(vx));
  add32(m, car + kZ, game::half_step(vz));
  const int32_t angle = to_fixed(std::atan2(from_fixed(m.read32(car + kZ)), from_fixed(m.read32(car + kX))));
  int32_t turned = angle - s32(m, car + W::kLastAngle);
  // atan2 jumps by a full turn at ±pi. Going from 3.1 to -3.1 gives -6.2, which the correction
  // turns into about 0.083 forward. This holds while a car moves less than half a turn per step.
  if (turned > to_fixed(std::numbers::pi)) turned -= to_fixed(kTwoPi);
  if (turned < -to_fixed(std::numbers::pi)) turned += to_fixed(kTwoPi);
  m.write32(car + W::kLastAngle, uint32_t(angle));
  add32(m, car + W::kTravelled, turned);
}

void step_player(orv::Machine& m, const SyntheticRaceOptions& o) {
  const uint16_t pad = uint16_t(m.pads[0]);
  m.write16(kPlayer + kPad, pad);
  // After the finish or a stop the pad no longer counts, and the car coasts.
  const bool racing = m.read8(kPlayer + W::kRaceStateByte) == 6;
  int32_t speed = s32(m, kPlayer + kPlayerSpeed);
  if (racing && (pad & 0x0100)) speed = std::min(kTopSpeed, speed + game::half_step(kAccel));
  else if (racing && (pad & 0x0400)) speed = std::max(0, speed - game::half_step(kBrake));
  else speed -= game::half_step(speed / 32);
  m.write32(kPlayer + kPlayerSpeed, uint32_t(speed));
  if (racing && (pad & 0x4000)) add32(m, kPlayer + kYaw, game::half_step(kTurn));
  if (racing && (pad & 0x8000)) add32(m, kPlayer + kYaw, -game::half_step(kTurn));
  move_car(m, kPlayer, speed);
  // 64 splits into equal halves and 63 does not, so the pair shows how half_step treats an odd
  // amount over two half steps.
  add32(m, kPlayer + W::kCount63, game::half_step(63));
  add32(m, kPlayer + W::kCount64, game::half_step(64));
}

void step_cpu_cars(orv::Machine& m, const SyntheticRaceOptions& o) {
  for (uint32_t i = 0; i < o.cpu_cars && i < 8; ++i) {
    const uint32_t car = kSlots + kSlotSize * i;
    // A slot whose controller word has changed is no longer driven, and it stays where it was.
    if (m.read32(car) != W::kCpuController) continue;
    const int32_t speed = s32(m, car + kCpuSpeed);
    // Turning by speed / radius per step bends the path into a circle of that radius: speed 2.0 at
    // radius 250 turns 0.008 rad.
    add32(m, car + kYaw, game::half_step(to_fixed(from_fixed(uint32_t(speed)) / o.radius)));
    move_car(m, car, speed);
  }
}

// Once per whole step: the frame counter, the race's rules and the place.
void race_rules(orv::Machine& m, const SyntheticRaceOptions& o) {
  // race_loop calls this on whole steps only, so frames count at 30 Hz even when the cars take
  // half steps. The first race frame is number 1.
  const uint32_t frame = m.read32(kFrameCounter) + 1;
  m.write32(kFrameCounter, frame);
  if (o.fatal_at != 0 && frame == o.fatal_at)
    orv::raise_fatal(orv::format_text("0x06011170: synthetic race stops at frame %u", frame));
  if (o.cpu_leaves_at != 0 && frame == o.cpu_leaves_at) m.write32(kSlots + kSlotSize, 0x0600AAAA);
  // Read once, before any change below, so the frame that finishes the race does not count as a
  // frame after the finish. With finish_frames 20, kLeave is set on the 20th frame after it.
  const uint32_t state = m.read8(kPlayer + W::kRaceStateByte);
  const int32_t travelled = s32(m, kPlayer + W::kTravelled);
  // Tested before the time limit, so a car that does both in one frame counts as finished.
  if (state == 6 && travelled >= to_fixed(kTwoPi * o.laps)) m.write8(kPlayer + W::kRaceStateByte, 8);
  else if (state == 6 && o.time_limit != 0 && frame >= o.time_limit) m.write8(kPlayer + W::kRaceStateByte, 10);
  else if (state != 6 && m.read32(kPlayer + W::kAfterFinish) + 1 >= o.finish_frames) m.write8(W::kLeave, 1);
  if (state != 6) add32(m, kPlayer + W::kAfterFinish, 1);
  uint32_t place = 1;
  for (uint32_t i = 0; i < o.cpu_cars && i < 8; ++i) {
    const uint32_t car = kSlots + kSlotSize * i;
    if (m.read32(car) == W::kCpuController && s32(m, car + W::kTravelled) > travelled) ++place;
  }
  m.write8(kPlayer + W::kPlace, place);
}

void place_car(orv::Machine& m, uint32_t car, double angle, double radius) {
  m.write32(car + kX, uint32_t(to_fixed(radius * std::cos(angle))));
  m.write32(car + kZ, uint32_t(to_fixed(radius * std::sin(angle))));
  // At angle 0 the car stands on the +x side and yaw 0 faces +z, which is the tangent, so the
  // angle serves as yaw too.
  m.write32(car + kYaw, uint32_t(to_fixed(angle)));  // along the circle, counter-clockwise
  // Without this the first step would count the starting angle as distance travelled.
  m.write32(car + W::kLastAngle, uint32_t(to_fixed(angle)));
}

void start_race(orv::Machine& m, const SyntheticRaceOptions& o) {
  // Wipes the player and all eight slots, so nothing of an earlier race remains; it must come
  // before the cars are placed.
  for (uint32_t a = kPlayer; a < kSlots + 8 * kSlotSize; a += 4) m.write32(a, 0);
  place_car(m, kPlayer, 0, o.radius);
  m.write16(kPlayer + kMoving, 1);
  m.write8(kPlayer + W::kRaceStateByte, 6);
  for (uint32_t i = 0; i < o.cpu_cars && i < 8; ++i) {
    const uint32_t car = kSlots + kSlotSize * i;
    m.write32(car, W::kCpuController);
    m.write16(car + kCpuHeld, 0);
    m.write32(car + kCpuSpeed, uint32_t(to_fixed(2.0 + 0.4 * i)));
    // Each slot starts 0.05 rad further behind the player, even slots 8 units inside the route and
    // odd ones 8 outside. Slot 0 starts at -0.05 on radius 242.
    place_car(m, car, -0.05 * (i + 1), o.radius + 8.0 * (i % 2 ? 1 : -1));
  }
  m.write32(kFrameCounter, 0);
  m.write8(kRaceState, 0);
  m.write8(W::kLeave, 0);
  m.write32(kModePointer, kRaceLoop);
}

void menu_frame(orv::Machine& m, const SyntheticRaceOptions& o) {
  add32(m, kFrameCounter, 1);
  m.write8(kFrameWait, 1);
  wait_field(m, o);
  m.write8(kFrameWait, 0);
  wait_field(m, o);
  // The timer goes back to 0 before the race starts, so the next menu lasts its full count again.
  const uint32_t frames = m.read32(W::kSceneTimer) + 1;
  m.write32(W::kSceneTimer, frames);
  if (frames < o.menu_frames) return;
  m.write32(W::kSceneTimer, 0);
  start_race(m, o);
}

// The race loop: a fresh entry decides the 60 Hz rate; a resumed one goes on from its frame point.
void race_loop(const SyntheticRaceOptions& o, bool resumed) {
  orv::Machine& m = orv::Machine::instance();
  if (resumed) {
    m.frame_point = 0;
  } else {
    // Decided once per race; a resumed race keeps the one_field and sub it finds in the Machine.
    m.one_field = m.tick == 60 || m.full_step;
    m.sub = false;
  }
  while (m.read8(W::kLeave) == 0) {
    // A nonzero race state holds the cars still, while the rules and the frame counter go on.
    if (m.read8(kRaceState) == 0) {
      step_player(m, o);
      step_cpu_cars(m, o);
    }
    if (game::is_whole_step()) race_rules(m, o);
    if (m.one_field) {
      // Flipped before the wait, so a race resumed at this frame point begins with the correct
      // half.
      if (game::half_stepping()) m.sub = !m.sub;
      m.write8(kFrameWait, 0);
      // Set only for the last wait of a frame, when all of its work is stored. What follows that
      // wait is clearing the mark and testing kLeave, which is also how a resumed race begins.
      m.frame_point = kRaceLoop;
      wait_field(m, o);
    } else {
      m.write8(kFrameWait, 1);
      wait_field(m, o);
      m.write8(kFrameWait, 0);
      m.frame_point = kRaceLoop;
      wait_field(m, o);
    }
    m.frame_point = 0;
  }
  // The menu must not inherit the race's rate or a half-finished step.
  m.one_field = false;
  m.sub = false;
  m.write32(kModePointer, W::kMenu);
}

// Has no exit of its own; only an exception leaves it.
void main_loop(const SyntheticRaceOptions& o) {
  orv::Machine& m = orv::Machine::instance();
  for (;;) {
    if (m.read32(kModePointer) == kRaceLoop) race_loop(o, false);
    else menu_frame(m, o);
  }
}

void start(const SyntheticRaceOptions& o) {
  orv::Machine& m = orv::Machine::instance();
  // 300 points, 16 bytes apart, with x at +0 and z at +8. Point 75 is a quarter turn round, at x =
  // 0 and z = radius.
  for (uint32_t i = 0; i < 300; ++i) {
    const double angle = kTwoPi * i / 300;
    m.write32(W::kRoute + 16 * i, uint32_t(to_fixed(o.radius * std::cos(angle))));
    m.write32(W::kRoute + 16 * i + 8, uint32_t(to_fixed(o.radius * std::sin(angle))));
  }
  m.write32(kRouteTable, W::kRoute);
  m.write32(kModePointer, W::kMenu);
  m.write32(W::kSceneTimer, 0);
  main_loop(o);
}

}  // namespace

// Three ways in: a fresh start, a race resumed at its frame point, and the main loop, which goes
// by the mode pointer. Each holds its own copy of the options, but fields_run still points to the
// caller's counter, which must outlive them.
game::GameEntry synthetic_race(const SyntheticRaceOptions& options) {
  return {[options] { start(options); }, [options] { race_loop(options, true); },
          [options] { main_loop(options); }};
}

}  // namespace kelvarn::test
