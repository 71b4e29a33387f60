// A chunk draws steps first to first + 7 of its line and their gap pixels, each of which takes one coordinate
// from the step before: all lie in the box of the line's points at steps first - 1 to first + 7, which the
// minor offsets, growing with the step, bound at its two ends.
#include "gfx/kex1_layer_tiles.h"

#include <algorithm>
#include <cstdlib>

namespace kelvarn::gfx {

namespace {

// The minor offset of step j (at least 0) of a line of major length big and minor length small.
int64_t minor_offset(int64_t j, int64_t big, int64_t small) {
  return big == 0 ? 0 : (2 * j * small + big - 1) / (2 * big);
}

}  // namespace

void kex1_chunk_tiles(const Kex1Lists& lists, int32_t width, int32_t height, std::vector<uint32_t>& tiles) {
  tiles.clear();
  const int32_t across = (width + kKex1Tile - 1) / kKex1Tile, down = (height + kKex1Tile - 1) / kKex1Tile;
  std::vector<uint8_t> reached(size_t(across) * size_t(down), 0);
  for (const Chunk& c : lists.chunks) {
    const Line& l = lists.lines[c.line_index];
    const int32_t* clip = lists.primitives[l.prim].sys_clip;
    const int64_t dx = int64_t(l.x1) - l.x0, dy = int64_t(l.y1) - l.y0;
    const bool x_major = std::abs(dx) >= std::abs(dy);
    const int64_t big = std::max(std::abs(dx), std::abs(dy)), small = std::min(std::abs(dx), std::abs(dy));
    const int64_t major0 = x_major ? l.x0 : l.y0, minor0 = x_major ? l.y0 : l.x0;
    const int64_t major_sign = (x_major ? dx : dy) < 0 ? -1 : 1, minor_sign = (x_major ? dy : dx) < 0 ? -1 : 1;
    const int64_t first = std::max<int64_t>(int64_t(c.first_step) - 1, 0);
    const int64_t last = std::min<int64_t>(int64_t(c.first_step) + 7, big);
    if (first > last) continue;
    const int64_t major_a = major0 + major_sign * first, major_b = major0 + major_sign * last;
    const int64_t minor_a = minor0 + minor_sign * minor_offset(first, big, small);
    const int64_t minor_b = minor0 + minor_sign * minor_offset(last, big, small);
    const int64_t xa = x_major ? major_a : minor_a, xb = x_major ? major_b : minor_b;
    const int64_t ya = x_major ? minor_a : major_a, yb = x_major ? minor_b : major_b;
    const int64_t x0 = std::max<int64_t>({std::min(xa, xb), clip[0], 0});
    const int64_t x1 = std::min<int64_t>({std::max(xa, xb), clip[2], width - 1});
    const int64_t y0 = std::max<int64_t>({std::min(ya, yb), clip[1], 0});
    const int64_t y1 = std::min<int64_t>({std::max(ya, yb), clip[3], height - 1});
    if (x0 > x1 || y0 > y1) continue;
    for (int64_t ty = y0 / kKex1Tile; ty <= y1 / kKex1Tile; ++ty)
      for (int64_t tx = x0 / kKex1Tile; tx <= x1 / kKex1Tile; ++tx) reached[size_t(ty * across + tx)] = 1;
  }
  for (size_t i = 0; i < reached.size(); ++i)
    if (reached[i] != 0) tiles.push_back(uint32_t(i));
}

}  // namespace kelvarn::gfx
