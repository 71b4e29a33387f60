// The resolve's tiles: every pixel a chunk draws lies in a listed tile (a pixel outside them would keep its
// mark into the next picture), and a table that draws little lists few tiles.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/kex1_layer_tiles.h"
#include "gfx/scale_info.h"
#include "support/kex1_cases.h"
#include "support/kex1_reference.h"
#include "support/kex1_table.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Table;

// Every drawn pixel of the reference lies in a listed tile; the list is in increasing order without repeats.
void expect_drawn_pixels_covered(const test::Kex1Reference& ref, const std::string& what) {
  std::vector<uint32_t> tiles;
  kex1_chunk_tiles(ref.lists, ref.width, ref.height, tiles);
  ASSERT_TRUE(std::adjacent_find(tiles.begin(), tiles.end(), std::greater_equal<>()) == tiles.end()) << what;
  const int32_t across = (ref.width + kKex1Tile - 1) / kKex1Tile;
  for (size_t i = 0; i < ref.drawn_by.size(); ++i) {
    if (ref.drawn_by[i] < 0) continue;
    const int32_t x = int32_t(i % size_t(ref.width)), y = int32_t(i / size_t(ref.width));
    const auto tile = uint32_t(y / kKex1Tile * across + x / kKex1Tile);
    ASSERT_TRUE(std::binary_search(tiles.begin(), tiles.end(), tile))
        << what << ": pixel (" << x << ", " << y << ") of " << test::drawn_by(ref, i) << " is in no tile";
  }
}

TEST(Kex1ChunkTiles, EveryDrawnPixelLiesInAListedTile) {
  for (const test::Kex1Case& c : test::kex1_cases()) {
    Kex1Table t;
    c.build(t);
    expect_drawn_pixels_covered(test::reference_kex1_frame(t.image(), c.erase), c.what);
  }
  const ScaleInfo scales[] = {scale_info(320, 224, 640, 448, 0x1000000), scale_info(320, 224, 1000, 700, 0x1000000)};
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const Kex1Table t = Kex1Table::random(seed);
    const std::string what = "seed " + std::to_string(seed);
    expect_drawn_pixels_covered(test::reference_kex1_frame(t.image(), 0), what);
    expect_drawn_pixels_covered(test::reference_scaled_kex1(t.image(), 0, scales[seed % 2]), what + " scaled");
    if (HasFatalFailure()) return;
  }
}

TEST(Kex1ChunkTiles, ALineListsOnlyTheTilesItCrossesWithinItsClip) {
  Kex1Lists lists;
  Prim prim;
  prim.kind = 2;
  prim.sys_clip[2] = 511;
  prim.sys_clip[3] = 255;
  lists.primitives.push_back(prim);
  std::vector<uint32_t> tiles;
  kex1_chunk_tiles(lists, 512, 256, tiles);
  EXPECT_TRUE(tiles.empty());
  // Across tiles 1 and 2 of row 0, then down column 31 past the bottom edge.
  emit_kex1_line(lists, prim, {20, 3}, {40, 3}, 0, 0, 0, kKex1XLimit, kKex1YLimit, kKex1ChunkBudget);
  emit_kex1_line(lists, prim, {500, 200}, {500, 300}, 0, 0, 0, kKex1XLimit, kKex1YLimit, kKex1ChunkBudget);
  kex1_chunk_tiles(lists, 512, 256, tiles);
  EXPECT_EQ(tiles, (std::vector<uint32_t>{1, 2, 12 * 32 + 31, 13 * 32 + 31, 14 * 32 + 31, 15 * 32 + 31}));
  // A system clip that ends at x 31 keeps the first line in tile 1.
  lists.primitives[0].sys_clip[2] = 31;
  kex1_chunk_tiles(lists, 512, 256, tiles);
  EXPECT_EQ(tiles, (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace kelvarn::gfx
