/*
 * Makes KEX1 commands and writes them, with their texels and colour tables, into a 512 KB
 * big-endian memory image. The kex1_ functions fill in a Kex1Cmd, its chained setters adjust it in
 * place, and `put` turns it into 16 words; nothing reaches the image before that. `random` uses
 * the same pieces to make a whole table from a seed, with commands at the bottom and random data
 * above them.
 */
#include "support/kex1_table.h"

#include <random>

#include "machine/guest_math.h"

namespace kelvarn::test {

namespace {

// Negative values keep their low 13 bits in two's complement: -40 is stored as 0x1FD8.
uint16_t coord(int32_t v) { return uint16_t(uint32_t(v) & 0x1FFF); }

}  // namespace

Kex1Cmd& Kex1Cmd::jump(uint32_t jump_mode, uint32_t link_units) {
  // Replaces only the two jump bits, so the command code, flip and skip bit survive. jump(1, 4)
  // sets 0x1000 and a link to byte 32.
  control = uint16_t((control & ~0x3000u) | (jump_mode & 3) << 12);
  link = uint16_t(link_units);
  return *this;
}

Kex1Cmd& Kex1Cmd::skip() {
  control |= 0x4000;
  return *this;
}

Kex1Cmd& Kex1Cmd::mode(uint32_t draw_mode) {
  // Replaces the whole draw mode, so colour mode, clip, mesh and shading bits must be passed
  // together in one call.
  pmod = uint16_t(draw_mode);
  return *this;
}

Kex1Cmd& Kex1Cmd::flip(uint32_t direction) {
  control = uint16_t((control & ~0x30u) | (direction & 3) << 4);
  return *this;
}

Kex1Cmd kex1_end() {
  Kex1Cmd c;
  c.control = 0x8000;
  return c;
}

Kex1Cmd kex1_sprite(int32_t x, int32_t y, uint32_t width, uint32_t height, uint32_t character, uint32_t colr) {
  Kex1Cmd c;
  // The low three bits of the address are lost, so a character must start at a multiple of 8.
  c.srca = uint16_t(character / 8);
  // A width of 8 and height of 48 give 0x0130; a width that is not a multiple of 8 is rounded
  // down.
  c.size = uint16_t((width / 8) << 8 | (height & 0xFF));
  c.colr = uint16_t(colr);
  c.xa = x;
  c.ya = y;
  return c;
}

Kex1Cmd kex1_scaled(uint32_t zoom, int32_t x, int32_t y, int32_t xc, int32_t yc, uint32_t width, uint32_t height,
                    uint32_t character, uint32_t colr) {
  Kex1Cmd c = kex1_sprite(x, y, width, height, character, colr);
  // Code 1 with the zoom point in bits 8 to 11: zoom 5 gives 0x0501.
  c.control = uint16_t(1 | (zoom & 0xF) << 8);
  if (zoom == 0) {
    c.xc = xc;
    c.yc = yc;
  } else {
    c.xb = xc;
    c.yb = yc;
  }
  return c;
}

Kex1Cmd kex1_quad(uint32_t code, const int32_t (&p)[8], uint32_t colr) {
  Kex1Cmd c;
  // Sets no texture: a distorted sprite (code 2) also needs srca and size from the caller, as
  // `random` does.
  c.control = uint16_t(code);
  c.colr = uint16_t(colr);
  c.xa = p[0], c.ya = p[1], c.xb = p[2], c.yb = p[3], c.xc = p[4], c.yc = p[5], c.xd = p[6], c.yd = p[7];
  return c;
}

Kex1Cmd kex1_user_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Kex1Cmd c;
  c.control = 8;
  // The clip's corners go into A and C; B and D stay 0.
  c.xa = x0, c.ya = y0, c.xc = x1, c.yc = y1;
  return c;
}

Kex1Cmd kex1_system_clip(int32_t x1, int32_t y1) {
  Kex1Cmd c;
  c.control = 9;
  c.xc = x1, c.yc = y1;
  return c;
}

Kex1Cmd kex1_origin(int32_t x, int32_t y) {
  Kex1Cmd c;
  c.control = 10;
  c.xa = x, c.ya = y;
  return c;
}

Kex1Table::Kex1Table() : vram(0x80000, 0) {}

// The mask wraps at the end of the image and forces an even address, so both bytes of the word
// fit.
void Kex1Table::word(uint32_t at, uint16_t value) { orv::store_be16(&vram[at & 0x7FFFE], value); }

void Kex1Table::put(uint32_t at, const Kex1Cmd& c) {
  // The order is the memory layout: the coordinates take bytes 12 to 27 and the gouraud address
  // byte 28, and the last word is unused.
  const uint16_t words[16] = {c.control, c.link,       c.pmod,     c.colr,     c.srca,     c.size,
                              coord(c.xa), coord(c.ya), coord(c.xb), coord(c.yb), coord(c.xc), coord(c.yc),
                              coord(c.xd), coord(c.yd), c.gouraud, 0};
  for (uint32_t i = 0; i < 16; ++i) word(at + 2 * i, words[i]);
}

void Kex1Table::texel(uint32_t colour_mode, uint32_t character, uint32_t t, uint32_t value) {
  if (colour_mode <= 1) {
    uint8_t& b = vram[(character + t / 2) & 0x7FFFF];
    // Only one half of the byte changes, so neighbouring texels can be written in any order.
    b = t % 2 == 0 ? uint8_t((b & 0x0F) | (value & 15) << 4) : uint8_t((b & 0xF0) | (value & 15));
  } else if (colour_mode <= 4) {
    vram[(character + t) & 0x7FFFF] = uint8_t(value);
  } else {
    word(character + 2 * t, uint16_t(value));
  }
}

void Kex1Table::lut(uint32_t units, uint32_t index, uint16_t value) { word(units * 8 + index * 2, value); }

void Kex1Table::gouraud(uint32_t units, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
  const uint16_t colours[4] = {a, b, c, d};
  for (uint32_t i = 0; i < 4; ++i) word(units * 8 + 2 * i, colours[i]);
}

Kex1Table Kex1Table::random(uint32_t seed) {
  // A seed repeats its table only while the sequence of draws stays the same: adding or moving a
  // range() call changes what follows. The standard leaves the distribution's algorithm open, so
  // another library may give other tables.
  std::mt19937 rng(seed);
  auto range = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  Kex1Table t;
  // Commands in the first 8 KB; character data, look-up and gouraud tables are the random bytes above.
  constexpr uint32_t kDataStart = 0x2000;
  // At most 41 commands of 32 bytes, 1312 in all, fit well below 0x2000, so this data never lies
  // under a command.
  for (uint32_t a = kDataStart; a < t.vram.size(); ++a) t.vram[a] = uint8_t(rng());
  const int32_t count = range(1, 40);
  const auto data_units = [&] { return uint32_t(range(kDataStart / 8, 0xFFFF)); };
  for (int32_t slot = 0; slot < count; ++slot) {
    Kex1Cmd c;
    const int32_t cx = range(-40, 540), cy = range(-40, 280);
    const int32_t pick = range(0, 19);
    if (pick < 5) {
      // Widths and heights of 0 are included on purpose of coverage, and positions reach a little
      // past the frame on every side.
      c = kex1_sprite(cx, cy, uint32_t(range(0, 8)) * 8, uint32_t(range(0, 48)), data_units() * 8, uint32_t(rng()));
    } else if (pick < 7) {
      c = kex1_scaled(uint32_t(range(0, 15)), cx, cy, range(-20, 96), range(-20, 96), uint32_t(range(1, 8)) * 8,
                      uint32_t(range(1, 48)), data_units() * 8, uint32_t(rng()));
    } else if (pick < 14) {
      // Distorted sprites, polygons, polylines and lines of up to 64 pixels a side; now and then far off.
      const uint32_t codes[4] = {2, 4, 5, 6};
      const uint32_t code = codes[range(0, 3)];
      // One time in 16 all four points move by 3000 to the left or right; the sides keep their
      // length and the values still fit 13 bits.
      const int32_t far = range(0, 15) == 0 ? range(0, 1) * 6000 - 3000 : 0;
      int32_t p[8];
      for (int32_t i = 0; i < 8; i += 2) {
        p[i] = cx + range(-32, 32) + far;
        p[i + 1] = cy + range(-32, 32);
      }
      c = kex1_quad(code, p, uint32_t(rng()));
      c.srca = uint16_t(data_units());
      c.size = uint16_t(range(1, 8) << 8 | range(1, 48));
    } else if (pick == 14) {
      c = kex1_user_clip(range(-20, 300), range(-20, 150), range(100, 560), range(80, 300));
    } else if (pick == 15) {
      c = kex1_system_clip(range(60, 600), range(40, 300));
    } else if (pick == 16) {
      c = kex1_origin(range(-32, 64), range(-32, 64));
    } else {
      // Picks 17 to 19 give the codes 3, 7 and 7.
      c.control = uint16_t(pick == 17 ? 3 : 7);
    }
    c.control |= uint16_t(range(0, 3) << 4);
    c.pmod = uint16_t(rng());
    if (range(0, 2) == 0) c.pmod = uint16_t((c.pmod & ~7u) | 4);  // gouraud often
    if (range(0, 2) != 0) c.pmod &= ~0x100u;                        // mesh less often
    c.gouraud = uint16_t(data_units());
    // Bit 3 is set in the odd colour modes, among them mode 1, which reads the colour field as a
    // table address.
    if (c.pmod & 0x08 && range(0, 1) == 0) c.colr = uint16_t(data_units());  // a look-up table in the data
    if (range(0, 9) == 0) c.skip();
    // Jumps go forward only, so that a table always reaches its end command.
    const int32_t jump = range(0, 9);
    // The target may be slot `count`, the end command. A slot is 32 bytes, four link units, hence
    // the 4.
    if (jump == 0 && slot + 1 < count) c.jump(1, uint32_t(range(slot + 1, count)) * 4);
    if (jump == 1 && slot + 1 < count) c.jump(2, uint32_t(range(slot + 1, count)) * 4);
    if (jump == 2) c.jump(3, 0);
    t.put(uint32_t(slot) * 32, c);
  }
  t.put(uint32_t(count) * 32, kex1_end());
  return t;
}

}  // namespace kelvarn::test
