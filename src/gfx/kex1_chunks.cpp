// A line's chunks: one every 8 pixels, the same run for every line whatever its command holds, so
// the fuzz build leaves this file without coverage hooks (tests/fuzz/coverage_ignorelist.txt).
#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

void append_kex1_chunks(std::vector<Chunk>& chunks, uint32_t line_index, uint32_t pixels) {
  const std::size_t added = chunks.size();
  chunks.resize(added + (uint64_t(pixels) + 7) / 8);
  Chunk* chunk = chunks.data() + added;
  for (uint32_t first = 0; first < pixels; first += 8) *chunk++ = {line_index, first};
}

}  // namespace kelvarn::gfx
