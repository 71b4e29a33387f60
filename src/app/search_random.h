#pragma once
// The search's random candidates: a 32-bit Mersenne Twister and the variations it draws.
#include <random>

#include "app/autodrive.h"

namespace kelvarn::app {

// A uniform number in [low, high): two successive outputs a then b of the generator give
// (b x 2^21 + (a >> 11)) / 2^53, scaled to the range.
double uniform_double(double low, double high, std::mt19937& generator);

// A copy of the base with ahead, aheadv, kp, kd, turn, vmax, lift and offset varied at random,
// in that order of draws, each kept in its range.
AutoDriveTuning perturb_tuning(const AutoDriveTuning& base, std::mt19937& generator);

}  // namespace kelvarn::app
