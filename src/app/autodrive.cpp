/*
 * Turns a car's record and route in guest memory into pad words. pad_for_field chooses between
 * Start taps, an empty pad, the last pad and a new steering step. A step reloads the route, places
 * the car on it, compares its heading with a point ahead and turns the correction into Left or
 * Right presses. Steps build on the position, error and accumulator left by the one before, so
 * they must follow the game's frames in order.
 */
#include "app/autodrive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/input_script.h"
#include "machine/machine.h"

namespace kelvarn::app {

namespace {

using W = AutoDriveWords;
constexpr int kPoints = W::kRoutePoints;
constexpr double kPi = std::numbers::pi;
constexpr int32_t kLocalSearch = 12;    // points looked at on each side of the last nearest one
constexpr double kLocalReach2 = 1600;   // squared distance (40 units) the local search must beat

// The signed cast keeps negative values: 0xFFFF8000 gives -0.5.
double fixed(uint32_t word) { return double(int32_t(word)) / 65536.0; }

// The nearest whole number, halves away from zero; 0 when not finite or beyond 32 bits.
int64_t nearest(double x) {
  if (!std::isfinite(x)) return 0;
  const double r = std::round(x);
  if (r < double(std::numeric_limits<int32_t>::min()) || r > double(std::numeric_limits<int32_t>::max())) return 0;
  return int64_t(r);
}

// % keeps the sign in C++, so 300 is added before the second one: -1 becomes 299.
int wrap_index(int64_t i) { return int(((i % kPoints) + kPoints) % kPoints); }

double wrap_angle(double a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

}  // namespace

std::unique_ptr<AutoDrive> make_autodrive(const AutoDriveTuning& tuning) {
  auto driver = std::make_unique<AutoDrive>();
  driver->tuning = tuning;
  return driver;
}

void AutoDrive::log_pads(uint64_t field, PadWord p1, PadWord p2) {
  const uint32_t pair = pad_pair(p1, p2);
  if (pair != 0) pad_log[field] = pair;
  last_logged_field = std::max(last_logged_field, field);
}

// previous_error and the previous x and z keep their old values, but the cleared flags stop steer
// from using them.
void AutoDrive::restart() {
  active = true;
  previous_position = -1;
  route_index = -1;
  have_error = false;
  have_position = false;
  accumulator = 0;
  route_address = 0;
  progress = 0;
}

PadWord AutoDrive::pad_for_field(orv::Machine& m) {
  const uint32_t mode = m.read32(W::kModePointer);
  if (car == W::kPlayerCar) {
    if (!is_race_loop(mode)) {
      active = false;
      // Counts before the test, so from 0 the first tap lasts three fields (1, 2, 3) and later
      // ones four (0 to 3).
      start_counter = (start_counter + 1) % 60;
      return start_counter < 4 ? kPadStart : 0;  // Start held 4 fields of every 60
    }
  } else if (mode != kTwoPlayerRaceLoop) {
    active = false;
    return 0;
  }
  start_counter = 0;
  if (m.read8(W::kRaceState) != 0) return 0;
  const uint32_t frame = m.read32(W::kFrameCounter);
  if (active && frame >= last_frame) {
    // Steering again in the same frame would add to the accumulator twice and see no movement, so
    // the pad is reused.
    if (frame == last_frame) return cached_pad;
    last_frame = frame;
    cached_pad = steer(m);
    return cached_pad;
  }
  // Not active yet, or the frame counter went back (a snapshot was restored).
  restart();
  cached_pad = steer(m);
  last_frame = frame;
  return cached_pad;
}

void AutoDrive::read_route(orv::Machine& m) {
  uint32_t route = m.read32(car + W::kRoute);
  if (route == 0) route = m.read32(W::kRouteTable + m.read16(W::kCourseOffset4));
  for (int i = 0; i < kPoints; ++i) {
    const uint32_t point = route + uint32_t(i) * W::kRoutePointSize;
    route_x[size_t(i)] = fixed(m.read32(point));
    route_z[size_t(i)] = fixed(m.read32(point + 8));
  }
  route_address = route;
  double length = 0;
  for (int i = 0; i < kPoints; ++i) {
    const int j = (i + 1) % kPoints;
    length += std::hypot(route_x[size_t(j)] - route_x[size_t(i)], route_z[size_t(j)] - route_z[size_t(i)]);
  }
  // The floor of 1 keeps the divisions by spacing finite when all points coincide.
  spacing = std::max(1.0, length / kPoints);
}

// Near the last nearest point when the car is still within 40 units of it, else over the whole
// route; the first of equal distances wins.
int32_t AutoDrive::nearest_point(double x, double z) const {
  const auto distance2 = [&](int i) {
    const double dx = route_x[size_t(i)] - x, dz = route_z[size_t(i)] - z;
    return dx * dx + dz * dz;
  };
  int best = -1;
  double best_d2 = 0;
  const auto consider = [&](int i) {
    const double d2 = distance2(i);
    if (best < 0 || d2 < best_d2) {
      best = i;
      best_d2 = d2;
    }
  };
  // The local search looks at 25 points, which keeps the car on its own stretch where another part
  // of the route runs close by; 39 units away (1521) passes, 40 (1600) falls through to the full
  // search.
  if (route_index >= 0) {
    for (int32_t k = -kLocalSearch; k <= kLocalSearch; ++k) consider(wrap_index(int64_t(route_index) + k));
    if (best_d2 < kLocalReach2) return best;
    best = -1;
  }
  for (int i = 0; i < kPoints; ++i) consider(i);
  return best;
}

PadWord AutoDrive::steer(orv::Machine& m) {
  read_route(m);
  const double px = fixed(m.read32(car + W::kX)), pz = fixed(m.read32(car + W::kZ));
  const int i = nearest_point(px, pz);
  route_index = i;
  const auto point_x = [&](int64_t k) { return route_x[size_t(wrap_index(k))]; };
  const auto point_z = [&](int64_t k) { return route_z[size_t(wrap_index(k))]; };

  // Where along the route the car is, as a fractional point index.
  const double sx = point_x(i + 1) - point_x(i), sz = point_z(i + 1) - point_z(i);
  const double w = sx * sx + sz * sz;
  const double s = w > 0 ? std::clamp(((px - point_x(i)) * sx + (pz - point_z(i)) * sz) / w, -1.0, 1.0) : 0.0;
  // 300 is added so that a car just before point 0 stays positive: i = 0 and s = -0.25 give
  // 299.75.
  const double q = std::fmod(i + s + kPoints, double(kPoints));
  if (previous_position >= 0) {
    double d = q - previous_position;
    // Takes the short way over the seam: 299.5 to 0.5 is -299, which becomes +1. Jumps of 20
    // points or more don't count as progress.
    if (d > kPoints / 2) d -= kPoints;
    else if (d < -kPoints / 2) d += kPoints;
    if (std::fabs(d) < 20) progress += d;
  }
  previous_position = q;

  PadWord pad = kPadB;
  const double v = have_position ? std::hypot(px - previous_x, pz - previous_z) : 0.0;
  // The first step has no speed yet, and a standing car or a jump of 5 units or more is skipped
  // too; these return B alone.
  if (have_position && v > 0.001 && v < 5) {
    // The route's turn over the next `curve` units.
    const int64_t n = std::max<int64_t>(2, nearest(tuning.curve / spacing));
    const int64_t half = i + n / 2, far = i + n;
    const double g = std::fabs(wrap_angle(std::atan2(point_z(far) - point_z(half), point_x(far) - point_x(half)) -
                                          std::atan2(point_z(half) - point_z(i), point_x(half) - point_x(i))));
    // The target point ahead, shortened in turns and moved sideways by the offset.
    const int64_t k =
        std::max<int64_t>(1, nearest((tuning.ahead + tuning.aheadv * v) / (tuning.hairpin * g + 1) / spacing));
    double tx = point_x(i + k), tz = point_z(i + k);
    if (tuning.offset != 0) {
      const double ex = point_x(i + k + 1) - tx, ez = point_z(i + k + 1) - tz;
      const double length = std::hypot(ex, ez);
      if (length > 0) {
        tx -= tuning.offset * ez / length;
        tz += tuning.offset * ex / length;
      }
    }
    // Yaw 0 faces +z: the heading's angle from +x is yaw + pi/2.
    const double error = wrap_angle(std::atan2(tz - pz, tx - px) - (fixed(m.read32(car + W::kYaw)) + kPi / 2));

    if (g > tuning.turn && v > tuning.vmax) pad = 0;
    if (tuning.brake > 0 && g > tuning.turn && v > tuning.brake) pad = kPadA;
    // Without an earlier error the change counts as 0, so the first step gives no kick.
    const double previous = have_error ? previous_error : error;
    double r = std::clamp(tuning.kd * (error - previous) + tuning.kp * error, -1.0, 1.0);
    if (std::fabs(error) < tuning.dead) r = 0;
    // Turns a fraction into whole presses: r = 0.4 on every step, starting from 0, presses Left on
    // steps 2 and 4 of 5.
    accumulator += r;
    if (accumulator > 0.5) {
      accumulator -= 1;
      pad |= kPadLeft;
    } else if (accumulator < -0.5) {
      accumulator += 1;
      pad |= kPadRight;
    }
    previous_error = error;
    have_error = true;
    if (std::fabs(error) > tuning.lift) pad &= PadWord(~kPadB);
  }
  previous_x = px;
  previous_z = pz;
  have_position = true;
  return pad;
}

}  // namespace kelvarn::app
