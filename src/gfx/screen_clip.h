#pragma once
// The game's clip of one polygon against its screen window, run on the host: from four packed
// screen points, their clip codes and the prepared command, it writes the KEX1 commands (one, two
// or three) the game writes, reading the game's case tables from its code in guest memory.
#include <array>
#include <cstdint>

#include "gfx/capture_records.h"

namespace kelvarn::gfx {

// The clip-code bit the clip uses: the point lies off the window.
inline constexpr uint8_t kClipOffWindow = 0x04;

struct ClipPoint {
  uint32_t point = 0;
  uint8_t outcode = 0;
};

// A list of clip points. Each edge adds at most two points, so a quad's first pass makes at most
// 8 and its second pass at most 16; one more entry closes a list.
struct EdgeList {
  std::array<ClipPoint, 17> entries{};
  uint32_t size = 0;
  void push(const ClipPoint& p) { entries[size++] = p; }
};

struct ClipWork {
  std::array<uint8_t, 4> order = {0, 1, 2, 3};  // vertex indices into `points`
  std::array<uint32_t, 4> points{};
  std::array<uint8_t, 4> codes{};  // clip codes: bit 2, the point lies off the window
  CommandArea out{};
  uint32_t pos = 0;                // byte position of the current command: 0, 32 or 64
  int32_t win_x = 0, win_y = 0;
  int32_t win2_x = 0, win2_y = 0;  // the second window, for attribute bit 6
  uint8_t pattern_byte = 0;        // the attribute's high byte
  uint32_t units = 0;              // command units written: 4, 8 or 12
  uint32_t outcodes = 0;           // corner A in the highest byte
  EdgeList input, first_pass, final_points;
  bool exact = true;               // copy only what the game copies into a following command
};

// Clips the first n points (3 for a triangle, 4 for a quad) of a polygon with the given attribute
// word (bit 6: the second window applies) into work.out from work.pos. Returns the units written,
// 0 when nothing is drawn.
uint32_t clip_polygon(ClipWork& work, uint32_t n, uint32_t attribute);

}  // namespace kelvarn::gfx
