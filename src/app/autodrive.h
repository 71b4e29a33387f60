#pragma once
// The program's own driver: once per field it looks at a car record in guest memory and returns
// the pad word a player would hold to drive that car along the course route. Outside the race it
// taps Start so that screens advance. It also logs every field's pads, to be written out as an
// input script (autodrive_script.h).
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "app/pad_word.h"

namespace kelvarn::orv {
class Machine;
}

namespace kelvarn::app {

// Guest words the driver reads.
struct AutoDriveWords {
  static constexpr uint32_t kModePointer = 0x060A001C;   // u32: screen routine of the main loop
  static constexpr uint32_t kRaceState = 0x060AA807;     // u8: 0 while the race runs
  static constexpr uint32_t kFrameCounter = 0x060AA168;  // u32: +1 per whole game step
  static constexpr uint32_t kCourseOffset4 = 0x060AA882; // u16: course number x 4
  static constexpr uint32_t kRouteTable = 0x0600CDB8;    // u32 per course: its route
  static constexpr uint32_t kPlayerCar = 0x060B0000;
  static constexpr uint32_t kSecondPlayerCar = 0x060B0600;
  // Car record offsets.
  static constexpr uint32_t kYaw = 0x10;     // s32, 16.16 radians
  static constexpr uint32_t kX = 0x18;       // s32, 16.16
  static constexpr uint32_t kZ = 0x20;       // s32, 16.16
  static constexpr uint32_t kRoute = 0x2B8;  // u32: the car's route, 0 for the course's
  // A route: 300 points of 16 bytes, x at +0 and z at +8 (16.16).
  static constexpr int kRoutePoints = 300;
  static constexpr uint32_t kRoutePointSize = 16;
};

// Pad bits the driver presses.
inline constexpr PadWord kPadB = 0x0100, kPadA = 0x0400, kPadStart = 0x0800, kPadLeft = 0x4000,
                         kPadRight = 0x8000;

// The driver's twelve settings, in this order; the defaults are those of run and search.
struct AutoDriveTuning {
  double ahead = 84.0;    // base look-ahead distance (world units)
  double aheadv = 0.0;    // look-ahead added per unit of speed (distance per game step)
  double kp = 1.5;        // gain on the heading error (radians)
  double kd = 2.0;        // gain on the change of the heading error since the last step
  double dead = 0.03;     // heading errors below it give no steering
  double lift = 1.0;      // B is released while the heading error exceeds it
  double curve = 126.0;   // distance over which the route's turn ahead is measured
  double turn = 0.6;      // turn angle above which a turn counts as sharp
  double vmax = 1.3;      // speed above which B is released before a sharp turn
  double offset = 0.0;    // sideways offset of the target: positive along (-dz, dx)
  double hairpin = 0.0;   // shortens the look-ahead in turns: divisor 1 + hairpin x turn angle
  double brake = 0.0;     // above 0: speed above which A replaces B before a sharp turn

  bool operator==(const AutoDriveTuning&) const = default;
};

// Plain members, copied whole (pad log and route included), so that a snapshot can carry a
// driver as a state value.
struct AutoDrive {
  AutoDriveTuning tuning;
  uint32_t car = AutoDriveWords::kPlayerCar;
  std::map<uint64_t, uint32_t> pad_log;  // field -> pad pair (player 1 low half), non-zero only
  uint64_t last_logged_field = 0;
  bool active = false;       // the steering state belongs to the current race
  uint32_t last_frame = 0;   // game frame counter at the last steering step
  PadWord cached_pad = 0;    // pad word of the last steering step
  int32_t route_index = -1;  // route point nearest the car, -1 before the first search
  bool have_position = false;
  double previous_x = 0, previous_z = 0;
  double accumulator = 0;  // steering accumulator: presses when it passes +-0.5
  double previous_error = 0;
  bool have_error = false;
  uint32_t route_address = 0;
  std::array<double, AutoDriveWords::kRoutePoints> route_x{}, route_z{};
  double spacing = 10.0;  // mean distance between route points
  int32_t start_counter = 0;
  double progress = 0;             // route points travelled since the driver became active
  double previous_position = -1;   // fractional route position at the last step, -1 before

  // The pad word for the coming field: Start taps outside the race, 0 while the race is held,
  // else one steering step per game frame (the same pad for the other fields of that frame).
  PadWord pad_for_field(orv::Machine& m);
  // One steering step on the car as it stands now.
  PadWord steer(orv::Machine& m);
  // Enters a non-zero pad pair under the field.
  void log_pads(uint64_t field, PadWord p1, PadWord p2);

 private:
  // Clears the steering state for a new race (or after the frame counter went back).
  void restart();
  void read_route(orv::Machine& m);
  int32_t nearest_point(double x, double z) const;
};

// A driver of player car 1 on the tuning.
std::unique_ptr<AutoDrive> make_autodrive(const AutoDriveTuning& tuning);

}  // namespace kelvarn::app
