/*
 * Turns a station on the oval into x and z, and writes a car pose whose velocity and yaw come from
 * two such lookups.
 */
#include "support/oval_drive.h"

#include <cmath>

#include "game/car_record.h"
#include "support/mini_course.h"

namespace kelvarn::test {
namespace {
constexpr double kPi = 3.14159265358979323846;
}

// Two 256-unit straights at x = ±100 join two half circles of radius 100. Station 48 gives a =
// pi/2, so x = 0 and z = 228. Adding 128 before fmod keeps stations from -128 up in range.
void oval_centre(double s, double& x, double& z) {
  s = std::fmod(s + 128, 128);
  if (s <= 32) {
    x = 100, z = -128 + 8 * s;
  } else if (s < 64) {
    const double a = kPi * (s - 32) / 32;
    x = 100 * std::cos(a), z = 128 + 100 * std::sin(a);
  } else if (s <= 96) {
    x = -100, z = 128 - 8 * (s - 64);
  } else {
    const double a = kPi + kPi * (s - 96) / 32;
    x = 100 * std::cos(a), z = -128 + 100 * std::sin(a);
  }
}

void place_on_centreline(const CarImage& car, double s, double ds) {
  using game::CarRecord;
  double x0, z0, x1, z1;
  oval_centre(s, x0, z0);
  oval_centre(s + ds, x1, z1);
  car.put32(CarRecord::kX, uint32_t(fx(x0)));
  car.put32(CarRecord::kZ, uint32_t(fx(z0)));
  car.put32(CarRecord::kVx, uint32_t(fx(x1 - x0)));
  car.put32(CarRecord::kVz, uint32_t(fx(z1 - z0)));
  // The minus sign makes a step towards +x a yaw of -pi/2.
  car.put32(CarRecord::kYaw, uint32_t(fx(-std::atan2(x1 - x0, z1 - z0))));  // yaw 0 faces +z
  for (uint32_t at : {CarRecord::kPitch, CarRecord::kRoll, CarRecord::kPitchRate, CarRecord::kYawRate,
                      CarRecord::kRollRate})
    car.put32(at, 0);
}

}  // namespace kelvarn::test
