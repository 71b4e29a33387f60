#include "app/search_random.h"

#include <algorithm>
#include <cmath>

namespace kelvarn::app {

double uniform_double(double low, double high, std::mt19937& generator) {
  const uint64_t a = generator(), b = generator();
  const double unit = double(b << 21 | a >> 11) / 9007199254740992.0;  // 2^53
  return low + (high - low) * unit;
}

AutoDriveTuning perturb_tuning(const AutoDriveTuning& base, std::mt19937& generator) {
  const auto draw = [&generator] { return uniform_double(0, 1, generator); };
  // Half the time the value is scaled by a factor between e^-0.6 and e^0.6; always kept in range.
  const auto perturb = [&draw](double& value, double low, double high) {
    if (draw() >= 0.5) value *= std::exp((2 * draw() - 1) * 0.6);
    value = std::clamp(value, low, high);
  };
  AutoDriveTuning t = base;
  perturb(t.ahead, 8, 120);
  perturb(t.aheadv, 0, 60);
  perturb(t.kp, 2, 30);
  perturb(t.kd, 0, 6);
  perturb(t.turn, 0.3, 2);
  if (draw() < 0.15) t.vmax = 9;
  else perturb(t.vmax, 0.8, 3);
  perturb(t.lift, 0.3, 3);
  if (draw() < 0.5) t.offset = (2 * draw() - 1) * 12;
  return t;
}

}  // namespace kelvarn::app
