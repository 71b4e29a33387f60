#pragma once
// A KEX1 video RAM image built by hand for the walker's and the layer's tests: commands by kind at
// 32-byte positions, their jumps (links, calls and returns), clip and origin commands, character data
// in each colour mode, look-up tables and gouraud tables. Starts all zero: the command at 0 is then a
// normal sprite of size 0, so every table sets its own end command.
#include <cstdint>
#include <span>
#include <vector>

#include "gfx/renderer.h"

namespace kelvarn::test {

// One command's fields as the KEX1 reads them; coordinates are kept to 13 bits when written.
struct Kex1Cmd {
  uint16_t control = 0;
  uint16_t link = 0;
  uint16_t pmod = 0;
  uint16_t colr = 0;
  uint16_t srca = 0;  // 8-byte units
  uint16_t size = 0;  // width / 8 in the high byte, height in the low
  int32_t xa = 0, ya = 0, xb = 0, yb = 0, xc = 0, yc = 0, xd = 0, yd = 0;
  uint16_t gouraud = 0;  // 8-byte units

  // Jump mode 0 next, 1 assign, 2 call, 3 return, with its link in 8-byte units.
  Kex1Cmd& jump(uint32_t mode, uint32_t link_units);
  Kex1Cmd& skip();
  Kex1Cmd& mode(uint32_t draw_mode);
  Kex1Cmd& flip(uint32_t direction);  // bit 0 horizontal, bit 1 vertical
};

Kex1Cmd kex1_end();
// A normal sprite at (x, y) of width (a multiple of 8) and height, character at byte `character`.
Kex1Cmd kex1_sprite(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t character, uint32_t colr);
// A scaled sprite: with zoom point 0 from (x, y) to the corner (xc, yc); else displayed size (xc, yc).
Kex1Cmd kex1_scaled(uint32_t zoom, int32_t x, int32_t y, int32_t xc, int32_t yc, uint32_t width, uint32_t height,
                    uint32_t character, uint32_t colr);
// Distorted sprite, polygon, polyline and line through the four points A to D.
Kex1Cmd kex1_quad(uint32_t code, const int32_t (&points)[8], uint32_t colr);
Kex1Cmd kex1_user_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
Kex1Cmd kex1_system_clip(int32_t x1, int32_t y1);
Kex1Cmd kex1_origin(int32_t x, int32_t y);

class Kex1Table {
 public:
  Kex1Table();

  // The command at byte position `at` (a multiple of 32).
  void put(uint32_t at, const Kex1Cmd& command);
  // Texel `t` of the character at byte `character`, in colour mode 0 to 7 (nibbles, bytes or words).
  void texel(uint32_t colour_mode, uint32_t character, uint32_t t, uint32_t value);
  // Entry `index` of the 16-colour look-up table at `units` x 8.
  void lut(uint32_t units, uint32_t index, uint16_t word);
  // The four gouraud colours of a table at `units` x 8, for corners A to D.
  void gouraud(uint32_t units, uint16_t a, uint16_t b, uint16_t c, uint16_t d);
  void word(uint32_t at, uint16_t value);

  // A random table of 1 to 40 commands of every kind, with links, calls, clips, origins, character data,
  // look-up and gouraud tables, kept to a size that draws quickly.
  static Kex1Table random(uint32_t seed);

  gfx::Kex1Frame frame(uint16_t erase) const { return {vram, erase}; }
  std::span<const uint8_t> image() const { return vram; }

  std::vector<uint8_t> vram;
};

}  // namespace kelvarn::test
