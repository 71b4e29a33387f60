// The KEX1 command table walk over a video RAM dump (the kex1 and compose commands read one): any
// dump is walked without a fault, up to the end bit or the command limit, into primitives, lines
// and chunks within the chunk budget, every line naming a primitive and every chunk a line of the
// lists, as the GPU reads them. The input is the start of a whole 512 KB dump whose other command
// slots hold end commands, so that a walk leaving the input stops there instead of drawing the
// same filler command thousands of times.
//
// The walk runs with the native sink at a hundredth of the command limit and a 256th of the chunk
// budget (16,384 chunks, one native frame filled): a few commands that loop to the full limit of
// 20,000, drawing, took seconds under the coverage hooks, a few huge quads looping to 2,000 still
// took 2 s at nice 10 on the loaded machine (the seed "looping_quads_of_unclipped_rows"), since each
// of the thousands of rows that reach the clip box is looked at. Most inputs fill the budget, so the
// chunks (making and checking them) took most of a run at four frames. An input of 4 KB holds 128
// commands, so a walk of 200 visits them all and only repeats them beyond, and the limit and every
// path of the budget (a row that does not fit, a full budget) are met sooner. The walker's own tests
// cover the full limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "game/command_table.h"
#include "gfx/kex1_lists.h"
#include "gfx/shown_capture.h"

using namespace kelvarn;
using namespace kelvarn::gfx;

namespace {

constexpr int32_t kLimit = kKex1CommandLimit / 100;
constexpr uint64_t kBudget = kKex1ChunkBudget / 256;

std::vector<uint8_t> filled_dump() {
  std::vector<uint8_t> vram(kKex1VramBytes);
  for (size_t at = 0; at < vram.size(); at += game::Kex1Command::kSize) vram[at] = game::kControlEnd >> 8;
  return vram;
}

// Lists that never grow during a run: growing to a full budget (their copies, the fresh pages)
// took longer than the walk that fills them.
Kex1Lists room_for_a_full_budget() {
  Kex1Lists lists;
  lists.primitives.reserve(kLimit);
  lists.lines.reserve(kBudget);  // a line has at least one chunk
  lists.chunks.reserve(kBudget);
  return lists;
}

// The lists of the last run emptied, keeping the room of their vectors.
void empty(Kex1Lists& lists) {
  Kex1Lists emptied;
  emptied.primitives = std::move(lists.primitives);
  emptied.lines = std::move(lists.lines);
  emptied.chunks = std::move(lists.chunks);
  emptied.primitives.clear();
  emptied.lines.clear();
  emptied.chunks.clear();
  lists = std::move(emptied);
}

// Whether every line names a primitive and every chunk a line of the lists. Without coverage hooks:
// the loops run the same way over every record, and over a full budget of chunks their hooks cost
// more than the walk that made them. Plain pointers: the fuzz build does not inline the vector's own
// iterators.
__attribute__((no_sanitize("coverage"))) bool lists_hold_together(const Kex1Lists& lists) {
  const size_t primitives = lists.primitives.size(), lines = lists.lines.size();
  for (const Line *line = lists.lines.data(), *end = line + lines; line != end; ++line)
    if (line->prim >= primitives) return false;
  for (const Chunk *chunk = lists.chunks.data(), *end = chunk + lists.chunks.size(); chunk != end; ++chunk)
    if (chunk->line_index >= lines) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> filler = filled_dump();
  static std::vector<uint8_t> vram = filler;
  size = std::min(size, vram.size());
  std::copy_n(data, size, vram.begin());
  static Kex1Lists lists = room_for_a_full_budget();
  empty(lists);
  walk_kex1_commands(vram, kLimit, lists,
                     [](Kex1Lists& l, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                        const uint16_t* gouraud) {
                       kex1_native_lines(l, prim, command, v, gouraud, kKex1XLimit, kKex1YLimit, kBudget);
                     });
  std::copy_n(filler.begin(), size, vram.begin());
  if (lists.commands > kLimit || lists.chunks.size() > kBudget || !lists_hold_together(lists)) std::abort();
  return 0;
}
