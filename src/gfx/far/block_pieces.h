#pragma once
// Pieces of course blocks: blocks that touch on screen or follow one another are one piece, decided
// as a whole. A union-find over the 128 blocks whose root is the piece's lowest block number.
#include <array>
#include <cstdint>

#include "gfx/far/backdrop_state.h"

namespace kelvarn::gfx {

struct CoverageGrid;

class BlockPieces {
 public:
  BlockPieces();
  int root(int block);
  void join(int a, int b);
  // Joins the blocks of cells that touch to the right or below; cells of no block are passed over.
  void join_touching(const CoverageGrid& grid);

 private:
  std::array<uint8_t, kCourseBlocks> parent_{};
};

}  // namespace kelvarn::gfx
