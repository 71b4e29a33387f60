#include "gfx/kex1_command.h"

namespace kelvarn::gfx {

namespace {

using Cmd = game::Kex1Command;
using Code = Kex1Code;

constexpr uint32_t kVramMask = 0x7FFFF;

uint32_t vram_u16(std::span<const uint8_t> vram, uint32_t at) {
  const auto byte = [vram](uint32_t a) -> uint32_t {
    a &= kVramMask;
    return a < vram.size() ? vram[a] : 0;
  };
  return byte(at) << 8 | byte(at + 1);
}

// Zoom-point shift of a scaled sprite's corner along one axis: 2 takes half the size off, 3 all of it.
int32_t zoom_shift(uint32_t zoom, int32_t size) {
  if (zoom == 2) return size / 2;
  if (zoom == 3) return size;
  return 0;
}

}  // namespace

void decode_kex1_drawing(const Kex1CommandBytes& c, Prim& prim, Kex1Point (&v)[4]) {
  const uint32_t control = c.control(), code = control & 0xF;
  prim.kind = code <= Code::kDistortedSprite ? 0 : code == Code::kPolygon ? 1 : 2;
  prim.pmod = c.u16(Cmd::kDrawMode);
  prim.colr = c.u16(Cmd::kColour);
  prim.srca = c.u16(Cmd::kCharacter) * 8;
  prim.tex_w = (c.u8(Cmd::kCharSize) & 0x3F) * 8;
  prim.tex_h = c.u8(Cmd::kCharSize + 1);
  prim.flip = (control >> 4) & 3;
  const Kex1Point a = c.point(Cmd::kPointA), b = c.point(Cmd::kPointB), cc = c.point(Cmd::kPointC);
  v[0] = a;
  v[1] = b;
  v[2] = cc;
  v[3] = c.point(Cmd::kPointD);
  if (code == Code::kNormalSprite) {
    const int32_t right = a.x + int32_t(prim.tex_w) - 1, bottom = a.y + int32_t(prim.tex_h) - 1;
    v[1] = {right, a.y};
    v[2] = {right, bottom};
    v[3] = {a.x, bottom};
  } else if (code == Code::kScaledSprite) {
    // Zoom point 0: corners A and C; else B is the displayed size and A is moved by the zoom point.
    int32_t x0 = a.x, y0 = a.y, x1 = cc.x, y1 = cc.y;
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

void read_kex1_gouraud(std::span<const uint8_t> vram, const Kex1CommandBytes& c, uint16_t (&gouraud)[4]) {
  const uint32_t table = c.u16(Cmd::kGouraud) * 8;
  for (uint32_t i = 0; i < 4; ++i) gouraud[i] = uint16_t(vram_u16(vram, table + 2 * i) & 0x7FFF);
}

}  // namespace kelvarn::gfx
