#pragma once
// The attract demo's cars at the 60 Hz logic rate: instead of jumping from recorded frame to
// recorded frame once per 30 Hz step, each demo car is driven every field by the game's own car
// step, with steering, accelerator and brake chosen so that it follows its recording, and put
// back onto the recording at a camera cut when it has strayed too far. The car routines need the
// course's race data in low work RAM 0x00240000-0x0028FFFF, where the demo's own data lies, so a
// host copy of the race data is swapped in around every car-routine call. Host code: nothing
// here is a registered routine; the demo's data load and car controller call it.

#include <cstdint>

namespace kelvarn::game {

inline constexpr uint32_t kAttractCar1Frames = 0x00248000;  // car 1's recorded frames
inline constexpr uint32_t kAttractCar2Frames = 0x002CF800;  // any other car's
inline constexpr uint32_t kCourseDataStart = 0x00240000;
inline constexpr uint32_t kCourseDataBytes = 0x50000;

// A recorded frame read as host numbers: position, heading and steering in radians, speed and
// the recorded velocity in x and z.
struct AttractSample {
  double x = 0, y = 0, z = 0, yaw = 0, steer = 0, speed = 0, vx = 0, vz = 0;
};

// The driver's gains, from "KELVARN_ATTRACT_GAINS" (key=value items separated by ",").
struct AttractGains {
  double lead = 0.5;          // frames ahead of the car's time for the heading target
  double heading = 1.5;       // weight of the heading error
  double rate = 4.0;          // weight of the turn-rate error
  double lateral = 0.3;       // weight of the sideways offset
  double lateral_rate = 3.0;  // weight of the sideways speed error
  double lateral_cap = 0.7;   // bound of the sideways term
  double along = 0.04;        // target speed taken off per unit of offset along the path
  double speed_lead = 2.0;    // frames ahead for the target speed
  double brake = 0.16;        // margin above the target speed before braking
  double cut = 4.0;           // distance beyond which the car is put back at a cut
  double slide = 1.0;         // non-zero enables the slide rule
  double slide_yaw = 0.2;     // heading-error threshold of the slide rule
};

// Parses "KELVARN_ATTRACT_GAINS" now (C locale), from the defaults.
AttractGains parse_attract_gains();

// Loads the race archive of the current course and keeps a host copy of its low work RAM.
void snapshot_course_data();
// Half-stepping is active and the store holds the current course's data.
bool attract_active();
// The car's first field under the driver, after the controller copied its first frame.
void attract_start(uint32_t car);
// One field of the car under the driver.
void attract_step(uint32_t car);
// The recorded frame at an address into the car record, as the demo's controller takes it.
void copy_recorded_frame(uint32_t car, uint32_t frame);
// Puts the car exactly onto its recorded frame i (below 0 counts as 0).
void apply_attract_frame(uint32_t car, int32_t i);
// The car's recording at a time t in frames, interpolated between whole frames.
AttractSample attract_sample(uint32_t car, double t);
// Exchanges the store's bytes with guest low work RAM 0x00240000-0x0028FFFF.
void swap_course_data();

// Forgets the store, the gains and the log, so that a test starts from process start.
void reset_attract_driver();

}  // namespace kelvarn::game
