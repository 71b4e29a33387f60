// The KEX1 command table walk over a video RAM dump (the kex1 and compose commands read one): any
// dump is walked without a fault, up to the end bit or the command limit, into primitives, lines
// and chunks within the chunk budget, every line naming a primitive and every chunk a line of the
// lists, as the GPU reads them. The input is the start of a whole 512 KB dump whose other command
// slots hold end commands, so that a walk leaving the input stops there instead of drawing the
// same filler command thousands of times.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/command_table.h"
#include "gfx/kex1_lists.h"
#include "gfx/shown_capture.h"

using namespace kelvarn;
using namespace kelvarn::gfx;

namespace {

std::vector<uint8_t> filled_dump() {
  std::vector<uint8_t> vram(kKex1VramBytes);
  for (size_t at = 0; at < vram.size(); at += game::Kex1Command::kSize) vram[at] = game::kControlEnd >> 8;
  return vram;
}

// Lists that never grow during a run: a table may rightly list 4 M chunks, and growing to them (their
// copies, the fresh pages) took longer than the walk that fills them.
Kex1Lists room_for_a_full_budget() {
  Kex1Lists lists;
  lists.primitives.reserve(kKex1CommandLimit);
  lists.lines.reserve(kKex1ChunkBudget);  // a line has at least one chunk
  lists.chunks.reserve(kKex1ChunkBudget);
  return lists;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> filler = filled_dump();
  static std::vector<uint8_t> vram = filler;
  size = std::min(size, vram.size());
  std::copy_n(data, size, vram.begin());
  static Kex1Lists lists = room_for_a_full_budget();
  parse_kex1_commands(vram, kKex1CommandLimit, lists);
  std::copy_n(filler.begin(), size, vram.begin());
  if (lists.commands > kKex1CommandLimit || lists.chunks.size() > kKex1ChunkBudget) std::abort();
  for (const Line& line : lists.lines)
    if (line.prim >= lists.primitives.size()) std::abort();
  for (const Chunk& chunk : lists.chunks)
    if (chunk.line_index >= lists.lines.size()) std::abort();
  return 0;
}
