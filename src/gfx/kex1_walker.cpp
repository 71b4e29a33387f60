// The KEX1's walk of its command table, done on the CPU over an image of its video RAM.
#include <algorithm>
#include <utility>

#include "gfx/kex1_command.h"
#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

namespace {

using Cmd = game::Kex1Command;

}  // namespace

// The origin and both clips persist from command to command. Each primitive takes a copy of the
// clips in force, so a later clip command leaves earlier primitives as they were.
void walk_kex1_commands(std::span<const uint8_t> vram, int32_t limit, Kex1Lists& lists, const Kex1Sink& sink) {
  Kex1Point origin;
  int32_t sys_clip[4] = {0, 0, kKex1XLimit, kKex1YLimit};
  int32_t user_clip[4] = {0, 0, kKex1XLimit, kKex1YLimit};
  traverse_kex1_table(vram, limit, lists, [&](uint32_t position, const Kex1CommandBytes& c) {
    // A skipped command also leaves the clips and the origin unchanged.
    if (c.skipped()) return;
    const uint32_t code = c.code();
    const Kex1Point a = c.point(Cmd::kPointA), cc = c.point(Cmd::kPointC);
    if (kex1_draws(code)) {
      Prim prim;
      Kex1Point v[4];
      decode_kex1_drawing(c, prim, v);
      std::copy(sys_clip, sys_clip + 4, prim.sys_clip);
      std::copy(user_clip, user_clip + 4, prim.user_clip);
      // The origin moves only the vertices; clip corners are stored as the command gives them.
      for (Kex1Point& p : v) p = {p.x + origin.x, p.y + origin.y};
      uint16_t gouraud[4];
      const bool shaded = (prim.pmod & 7) == 4;
      if (shaded) read_kex1_gouraud(vram, c, gouraud);
      // Appended before the sink runs, since emit_kex1_line takes the last index as the line's
      // primitive and the scaled sink edits the last entry. The gouraud array is local to this
      // call, so a sink must not keep its pointer.
      lists.primitives.push_back(prim);
      lists.command_address = position;
      sink(lists, prim, code, v, shaded ? gouraud : nullptr);
    } else if (code == Kex1Code::kUserClip) {
      user_clip[0] = a.x;
      user_clip[1] = a.y;
      user_clip[2] = cc.x;
      user_clip[3] = cc.y;
    } else if (code == Kex1Code::kSystemClip) {
      // The system clip always starts at 0, 0; only point C is taken from the command.
      sys_clip[0] = 0;
      sys_clip[1] = 0;
      sys_clip[2] = cc.x;
      sys_clip[3] = cc.y;
    } else if (code == Kex1Code::kLocalOrigin) {
      origin = a;
    }
  });
}

void parse_kex1_commands(std::span<const uint8_t> vram, int32_t limit, Kex1Lists& lists) {
  // The vectors' storage moves through a fresh object, so the other fields return to their
  // defaults while clear keeps the capacity for the next walk.
  Kex1Lists emptied;
  emptied.primitives.swap(lists.primitives);
  emptied.lines.swap(lists.lines);
  emptied.chunks.swap(lists.chunks);
  emptied.primitives.clear();
  emptied.lines.clear();
  emptied.chunks.clear();
  lists = std::move(emptied);
  walk_kex1_commands(vram, limit, lists,
                     [](Kex1Lists& l, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                        const uint16_t* gouraud) {
                       kex1_native_lines(l, prim, command, v, gouraud, kKex1XLimit, kKex1YLimit, kKex1ChunkBudget);
                     });
}

Kex1Lists parse_kex1_commands(std::span<const uint8_t> vram, int32_t limit) {
  Kex1Lists lists;
  parse_kex1_commands(vram, limit, lists);
  return lists;
}

}  // namespace kelvarn::gfx
