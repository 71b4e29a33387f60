#pragma once
// What the field tracer counts of the modern renderer's capture while a run makes wide pictures:
// every captured frame once, with the host's check of its commands and of its vertices.
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::app {

struct WideCaptureCounts {
  uint64_t highest = 0;  // serial of the newest capture counted
  uint64_t captures = 0;
  uint64_t polygons = 0;
  uint64_t commands_checked = 0;
  uint64_t commands_equal = 0;
  gfx::CaptureStatistics views;

  // Counts the captures of the ring not counted yet.
  void step();
};

}  // namespace kelvarn::app
