#pragma once
// The attract-mode driver's path on synthetic data: two cars' recordings of 120 frames along
// arcs, a deterministic stand-in for the car step (steering, pedals, motion in doubles through
// the C library's sin and cos), the camera director's frame and shot words stepped once per
// 30 Hz step, 240 fields at 60 Hz. The tests and the benchmark program run the same path, so
// the sanitised and the optimised builds are held to the same bits.
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn::test {

// One car after one field: x, z, yaw and the control word.
using AttractPathRow = std::array<uint32_t, 4>;

inline constexpr uint32_t kAttractPathFields = 240;

// Sets up a fresh Machine's memory and handlers for the path: the recordings, the race data in
// the driver's store, the stand-in car routines and the 60 Hz rate bytes.
void set_up_attract_path();
// One field: both cars' steps, then the director's words on a whole step. Rows car 1, car 2.
std::array<AttractPathRow, 2> attract_path_field(uint32_t field);
// Every field of the path from a fresh set-up, car 1's row then car 2's for each field.
std::vector<AttractPathRow> run_attract_path();
// The checked-in rows of the same path.
const std::vector<AttractPathRow>& attract_path_expected();

}  // namespace kelvarn::test
