/*
 * Makes the inputs of the picture benchmarks from fixed seeds: two display states and two command
 * tables. A state starts from random contents, has its registers cleared and then sets the ones
 * its scene needs. A table gets its picture data first, then 32-byte commands written upward from
 * address 0 and closed by an end command. The commands must stay below kCharacters, where the
 * picture data begins.
 */
#include "bench_fields.h"

#include <algorithm>
#include <random>

namespace kelvarn::bench {

test::Kex2State race_like_field() {
  test::Kex2State s = test::Kex2State::random(7);
  // Clears the registers alone: the other random contents stay, and a register not set below is 0.
  std::fill(s.regs.begin(), s.regs.end(), 0);
  s.set("display_on", 1);
  s.set("cram_mode", 1);
  s.rotation_identity(0x40000);
  s.rotation_word(true, 0x1C, 0x00020000);
  s.set("rbg0.on", 1);
  s.set("rbg0.priority", 2);
  s.set("rbg0.pattern", 0x8000);
  s.set("rbg0.table_select", 3);
  s.set("rbg0.param_window", 2);
  s.window(0, 0, 112, 639, 223);
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", 6);
  s.set("nbg0.colours", 1);
  s.set("nbg0.pattern", 0x8000);
  s.set("nbg0.zoom_x", 1);
  s.set("nbg0.zoom_y", 1);
  s.set("nbg1.on", 1);
  s.set("nbg1.priority", 1);
  s.set("nbg1.pattern", 0x8000);
  s.set("nbg1.map01", 0x0404);
  s.set("nbg1.zoom_x", 1);
  s.set("nbg1.zoom_y", 1);
  // Sprites at 4 and 5 lie between the road at 2 and the HUD at 6.
  s.set("sprite.priority0", 4);
  s.set("sprite.priority1", 5);
  s.set("sprite.calc", 1);
  s.set("sprite.calc_number", 4);
  s.set("sprite.ratio0", 16);
  s.set("nbg0.calc", 1);
  s.set("nbg0.ratio", 8);
  s.set("nbg0.offset", 1);
  s.set("offset_a.r", 0x010);
  s.set("back.address_high", 1);
  s.set("back.address", 0xF800);
  return s;
}


test::Kex2State menu_like_field() {
  test::Kex2State s = test::Kex2State::random(9);
  std::fill(s.regs.begin(), s.regs.end(), 0);
  s.set("display_on", 1);
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", 3);
  s.set("nbg0.pattern", 0x8000);
  s.set("nbg0.zoom_x", 1);
  s.set("nbg0.zoom_y", 1);
  s.set("nbg2.on", 1);
  s.set("nbg2.priority", 2);
  s.set("nbg2.pattern", 0x8000);
  s.set("nbg2.map01", 0x0808);
  s.set("nbg1.on", 1);
  s.set("nbg1.priority", 1);
  s.set("nbg1.bitmap", 1);
  s.set("nbg1.colours", 1);
  s.set("nbg1.zoom_x", 1);
  s.set("nbg1.zoom_y", 1);
  s.set("sprite.priority0", 5);
  return s;
}

namespace {

constexpr uint32_t kCharacters = 0x10000;  // character data of the tables
constexpr uint32_t kLut = 0x3000;          // a 16-colour look-up table, 8-byte units

void fill_data(test::Kex1Table& t, uint32_t seed) {
  std::mt19937 rng(seed);
  for (uint32_t a = kCharacters; a < 0x40000; ++a) t.vram[a] = uint8_t(rng());
  // The look-up table starts at byte 0x3000 * 8 = 0x18000, inside the range just filled, so it has
  // to be written after the noise.
  for (uint32_t i = 0; i < 16; ++i) t.lut(kLut, i, uint16_t(0x8000 | rng()));
}

}  // namespace

test::Kex1Table menu_table() {
  test::Kex1Table t;
  fill_data(t, 21);
  uint32_t at = 0;
  t.put(at, test::kex1_system_clip(319, 223));
  t.put(at += 32, test::kex1_origin(0, 0));
  for (int32_t i = 0; i < 40; ++i) {
    const auto c = test::kex1_sprite(24 + 9 * (i % 20), 150 + 12 * (i / 20), 8, 8, kCharacters + 32 * uint32_t(i), 0x0100);
    t.put(at += 32, test::Kex1Cmd(c).mode(0x80));
  }
  for (int32_t i = 0; i < 20; ++i) {
    const auto c = test::kex1_sprite(16 + 15 * i, 40 + 5 * (i % 4), 16, 16, 0x20000 + 512 * uint32_t(i), 0);
    t.put(at += 32, test::Kex1Cmd(c).mode(5 << 3 | 0x40));
  }
  // at still holds the last command's address, so the end goes 32 bytes on.
  t.put(at + 32, test::kex1_end());
  return t;
}

test::Kex1Table race_table() {
  test::Kex1Table t;
  fill_data(t, 22);
  std::mt19937 rng(23);
  auto range = [&rng](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  uint32_t at = 0;
  t.put(at, test::kex1_system_clip(319, 223));
  // 1,200 quadrilaterals of about 11 x 11 pixels: twice over the 40 x 30 cells of 8 x 7.5 pixels.
  for (int32_t i = 0; i < 1200; ++i) {
    // The product is taken before the halving, so rows step by 7.5 rounded down: row 1 starts at
    // 7, row 3 at 22, row 29 at 217, before the jitter.
    const int32_t x = (i % 40) * 8 + range(-3, 3), y = ((i / 40) % 30) * 15 / 2 + range(-3, 3);
    const int32_t p[8] = {x, y, x + 11 + range(-2, 2), y + range(-2, 2), x + 11 + range(-2, 2),
                          y + 11 + range(-2, 2), x + range(-2, 2), y + 11 + range(-2, 2)};
    test::Kex1Cmd c;
    if (i % 2 == 0) {
      c = test::kex1_quad(2, p, kLut);  // a textured distorted sprite, 4-bit look-up colours
      // A 16 x 16 picture at 4 bits takes 128 bytes, hence the step; i is even here, so 32
      // different pictures are used.
      c.srca = uint16_t((kCharacters + 128 * uint32_t(i % 64)) / 8);
      c.size = 2 << 8 | 16;
      c.mode(1 << 3 | 0x40 | 0x80);
    } else {
      // This draw shares rng with the corner jitter, so adding or removing one moves every later
      // quadrilateral.
      c = test::kex1_quad(4, p, 0x8000 | uint32_t(rng()));  // a gouraud polygon
      c.mode(4);
      c.gouraud = uint16_t(0x3800 + i % 64);
    }
    t.put(at += 32, c);
  }
  for (int32_t i = 0; i < 40; ++i) {
    const auto c = test::kex1_sprite(8 + 30 * (i % 10), 4 + 10 * (i / 10), 16, 8, 0x30000 + 256 * uint32_t(i), 0);
    t.put(at += 32, test::Kex1Cmd(c).mode(5 << 3));
  }
  t.put(at + 32, test::kex1_end());
  return t;
}

}  // namespace kelvarn::bench
