/*
 * Groups blocks into pieces with a union-find, fed by single joins or by a scan of the coverage
 * grid.
 */
#include "gfx/far/block_pieces.h"

#include <numeric>
#include <utility>

#include "gfx/far/coverage_grid.h"

namespace kelvarn::gfx {

// Each block starts as its own root.
BlockPieces::BlockPieces() { std::iota(parent_.begin(), parent_.end(), uint8_t{0}); }

int BlockPieces::root(int block) {
  int r = block;
  while (parent_[size_t(r)] != r) r = parent_[size_t(r)];
  // Path compression: every block on the way points at the root.
  while (parent_[size_t(block)] != r) block = std::exchange(parent_[size_t(block)], uint8_t(r));
  return r;
}

void BlockPieces::join(int a, int b) {
  a = root(a);
  b = root(b);
  if (a == b) return;
  // The lower root always wins, which keeps the root the piece's lowest number: joining 5 with 3,
  // then 5 with 1, gives root 1.
  if (b < a) std::swap(a, b);
  parent_[size_t(b)] = uint8_t(a);
}

void BlockPieces::join_touching(const CoverageGrid& grid) {
  for (int32_t row = 0; row < grid.height; ++row)
    for (int32_t column = 0; column < grid.width; ++column) {
      const int16_t o = grid.owner_at(column, row);
      if (o < 0) continue;
      // Looking only right and down still meets each touching pair once.
      if (column + 1 < grid.width && grid.owner_at(column + 1, row) >= 0) join(o, grid.owner_at(column + 1, row));
      if (row + 1 < grid.height && grid.owner_at(column, row + 1) >= 0) join(o, grid.owner_at(column, row + 1));
    }
}

}  // namespace kelvarn::gfx
