#pragma once
// The car check (KELVARN_CAR_CHECK): every car the game draws is drawn again by the host at the
// game's level of detail into a list of its own, and at the frame's close each of the game's car
// polygons is looked for among them. Diagnostic: it changes nothing that is drawn.
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// For the whole process.
struct CarCheckCounts {
  uint64_t captured = 0;
  uint64_t equal = 0;         // a host polygon with the same corners and words
  uint64_t corners_only = 0;  // host polygons with its corners, none with its words
  uint64_t frames = 0;
  uint64_t failures = 0;
};
const CarCheckCounts& car_check_counts();

// The game's car polygons of a closing frame against the check's own drawing of this frame.
void check_cars(const FrameCapture& frame);

}  // namespace kelvarn::gfx
