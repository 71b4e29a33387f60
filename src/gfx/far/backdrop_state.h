#pragma once
// What the backdrop rule keeps of one view from frame to frame: where its camera stood, which
// course blocks the game's own visible list held, and per block the last decision (shown or out),
// the piece it was decided with and the fade that moves towards it. Zeroed at start, by host
// drawing's reset and by a change of course.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvarn::gfx {

// The course table's blocks; a block number is masked with 0x7F.
inline constexpr size_t kCourseBlocks = 128;

struct BackdropState {
  uint8_t valid = 0;   // the state has seen a frame
  uint8_t jumped = 0;  // this frame's camera is more than 64 units from the last, or not valid
  std::array<double, 3> camera{};  // world units
  std::array<uint8_t, kCourseBlocks> visible{};  // the game's visible list holds the block this frame
  std::array<uint8_t, kCourseBlocks> out{};      // the last decision was out
  std::array<float, kCourseBlocks> fade{};       // 0 shown .. 1 gone
  std::array<uint64_t, kCourseBlocks> stamp{};   // frame stamp + 1 of the last frame drawn or visible
  std::array<uint8_t, kCourseBlocks> decided{};  // had a decision in its last drawn frame
  std::array<int32_t, kCourseBlocks> serial{};   // the piece it was decided with, 0 when none
  int32_t serial_counter = 0;                    // last piece serial given

  bool operator==(const BackdropState&) const = default;
};

// The state of view 0 or 1 (the view number is masked with 1).
BackdropState& backdrop_state(int view);

}  // namespace kelvarn::gfx
