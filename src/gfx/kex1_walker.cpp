// The KEX1's walk of its command table, done on the CPU over an image of its video RAM.
#include <algorithm>

#include "game/command_table.h"
#include "gfx/kex1_lists.h"

namespace kelvarn::gfx {

namespace {

using Cmd = game::Kex1Command;
using Code = Kex1Code;

constexpr uint32_t kVramMask = 0x7FFFF;
constexpr uint32_t kPositionMask = 0x7FFE0;

struct Reader {
  std::span<const uint8_t> vram;
  uint32_t u8(uint32_t at) const {
    at &= kVramMask;
    return at < vram.size() ? vram[at] : 0;
  }
  uint32_t u16(uint32_t at) const { return u8(at) << 8 | u8(at + 1); }
  // A 13-bit signed coordinate.
  int32_t coord(uint32_t at) const { return int32_t((u16(at) & 0x1FFF) ^ 0x1000) - 0x1000; }
};

// Zoom-point shift of a scaled sprite's corner along one axis: 2 takes half the size off, 3 all of it.
int32_t zoom_shift(uint32_t zoom, int32_t size) {
  if (zoom == 2) return size / 2;
  if (zoom == 3) return size;
  return 0;
}

// Corners A to D of a drawing command from its points A to D, before the local origin.
void corners(uint32_t code, uint32_t control, const Prim& prim, Kex1Point (&v)[4]) {
  const Kex1Point a = v[0], b = v[1], c = v[2];
  if (code == Code::kNormalSprite) {
    const int32_t right = a.x + int32_t(prim.tex_w) - 1, bottom = a.y + int32_t(prim.tex_h) - 1;
    v[1] = {right, a.y};
    v[2] = {right, bottom};
    v[3] = {a.x, bottom};
  } else if (code == Code::kScaledSprite) {
    // Zoom point 0: corners A and C; else B is the displayed size and A is moved by the zoom point.
    int32_t x0 = a.x, y0 = a.y, x1 = c.x, y1 = c.y;
    const uint32_t zoom = (control >> 8) & 0xF;
    if (zoom != 0) {
      x0 = a.x - zoom_shift(zoom & 3, b.x);
      y0 = a.y - zoom_shift(zoom >> 2, b.y);
      x1 = x0 + b.x;
      y1 = y0 + b.y;
    }
    v[0] = {x0, y0};
    v[1] = {x1, y0};
    v[2] = {x1, y1};
    v[3] = {x0, y1};
  }
}

}  // namespace

void walk_kex1_commands(std::span<const uint8_t> vram, int32_t limit, Kex1Lists& lists, const Kex1Sink& sink) {
  const Reader r{vram};
  uint32_t position = 0;
  Kex1Point origin;
  int32_t sys_clip[4] = {0, 0, kKex1XLimit, kKex1YLimit};
  int32_t user_clip[4] = {0, 0, kKex1XLimit, kKex1YLimit};
  uint32_t return_position = 0;
  bool call_open = false;
  while (lists.commands < limit) {
    ++lists.commands;
    const uint32_t control = r.u16(position + Cmd::kControl);
    if (control & 0x8000) {
      lists.ended = true;
      return;
    }
    const uint32_t code = control & 0xF;
    const bool skipped = (control & 0x4000) != 0;
    const auto point = [&](uint32_t at) { return Kex1Point{r.coord(position + at), r.coord(position + at + 2)}; };
    const Kex1Point a = point(Cmd::kPointA), c = point(Cmd::kPointC);
    if (!skipped && code <= Code::kLineCommand && code != 3) {
      Prim prim;
      prim.kind = code <= Code::kDistortedSprite ? 0 : code == Code::kPolygon ? 1 : 2;
      prim.pmod = r.u16(position + Cmd::kDrawMode);
      prim.colr = r.u16(position + Cmd::kColour);
      prim.srca = r.u16(position + Cmd::kCharacter) * 8;
      prim.tex_w = (r.u8(position + Cmd::kCharSize) & 0x3F) * 8;
      prim.tex_h = r.u8(position + Cmd::kCharSize + 1);
      prim.flip = (control >> 4) & 3;
      std::copy(sys_clip, sys_clip + 4, prim.sys_clip);
      std::copy(user_clip, user_clip + 4, prim.user_clip);
      Kex1Point v[4] = {a, point(Cmd::kPointB), c, point(Cmd::kPointD)};
      corners(code, control, prim, v);
      for (Kex1Point& p : v) p = {p.x + origin.x, p.y + origin.y};
      uint16_t gouraud[4];
      const bool shaded = (prim.pmod & 7) == 4;
      if (shaded) {
        const uint32_t table = r.u16(position + Cmd::kGouraud) * 8;
        for (uint32_t i = 0; i < 4; ++i) gouraud[i] = uint16_t(r.u16(table + 2 * i) & 0x7FFF);
      }
      lists.primitives.push_back(prim);
      sink(lists, prim, code, v, shaded ? gouraud : nullptr);
    } else if (!skipped && code == Code::kUserClip) {
      user_clip[0] = a.x;
      user_clip[1] = a.y;
      user_clip[2] = c.x;
      user_clip[3] = c.y;
    } else if (!skipped && code == Code::kSystemClip) {
      sys_clip[0] = 0;
      sys_clip[1] = 0;
      sys_clip[2] = c.x;
      sys_clip[3] = c.y;
    } else if (!skipped && code == Code::kLocalOrigin) {
      origin = a;
    }
    // The skip bit leaves the jump as it is; one return position is held, so a call inside a call replaces it.
    const uint32_t link = r.u16(position + Cmd::kLink) * 8;
    uint32_t next = position + 32;
    switch ((control >> 12) & 3) {
      case 1: next = link; break;
      case 2:
        return_position = position + 32;
        call_open = true;
        next = link;
        break;
      case 3:
        if (call_open) next = return_position;
        call_open = false;
        break;
      default: break;
    }
    position = next & kPositionMask;
  }
}

Kex1Lists parse_kex1_commands(std::span<const uint8_t> vram, int32_t limit) {
  Kex1Lists lists;
  walk_kex1_commands(vram, limit, lists,
                     [](Kex1Lists& l, const Prim& prim, uint32_t command, const Kex1Point (&v)[4],
                        const uint16_t* gouraud) {
                       kex1_native_lines(l, prim, command, v, gouraud, kKex1XLimit, kKex1YLimit, kKex1ChunkBudget);
                     });
  return lists;
}

}  // namespace kelvarn::gfx
