#pragma once
// KELVARN_MODERN_MS: the run time of every build's chain pass since the start, summed up on
// standard error every tenth build. The variable is read once.
#include <optional>
#include <string>
#include <vector>

namespace kelvarn::gfx {

bool modern_timing_on();

// The times of the builds so far, in milliseconds.
class BuildTimes {
 public:
  // Appends one build's time; on every tenth the summary line "modern_polys: N builds, median ...".
  std::optional<std::string> add(double ms);

 private:
  std::vector<double> ms_;
};

// The process's times: appends and prints the summary when one is due.
void record_build_time(double ms);

}  // namespace kelvarn::gfx
