#pragma once
// A KEX2 field built by hand for the compositor's tests: the register block set by field name, cell
// and bitmap planes, one- and two-word pattern names, colour RAM in each mode, windows, line-scroll and
// rotation tables and the sprite layer's words. Starts with the display on at 320 x 224, every plane
// off, zoom 1.0, everything else zero.
#include <cstdint>
#include <string_view>
#include <vector>

#include "gfx/renderer.h"

namespace kelvarn::test {

class Kex2State {
 public:
  Kex2State();

  // A register field by name ("display_on", "nbg0.priority", "rbg0.over_a", "sprite.type", ...; see the
  // table in kex2_state.cpp); an unknown name or a value wider than the field aborts the test.
  void set(std::string_view field, uint32_t value);
  void reg(uint32_t offset, uint32_t value);  // a whole 16-bit register
  uint32_t reg(uint32_t offset) const;

  void vram8(uint32_t address, uint32_t value);
  void vram16(uint32_t address, uint32_t value);
  void vram32(uint32_t address, uint32_t value);

  // Colour RAM entry `index` as 15-bit RGB (modes 0 and 1) or as 8-bit R, G, B (mode 2 and 3).
  void cram15(uint32_t index, uint32_t rgb15);
  void cram24(uint32_t index, uint8_t r, uint8_t g, uint8_t b, bool msb);

  // Pattern names of a 512-dot plane at `map`, page 0; row and column in characters.
  void one_word_name(uint32_t map, bool big_characters, uint32_t row, uint32_t column, uint32_t name);
  void two_word_name(uint32_t map, bool big_characters, uint32_t row, uint32_t column, uint32_t w1, uint32_t w2);
  // One dot of a character of `count` colours (0: 16 ... 4: 16.7 million), dot (cx, cy) inside it.
  void character_dot(uint32_t count, uint32_t character, uint32_t cx, uint32_t cy, uint32_t value);
  // Every dot of a 16 x 16 character (or the first 8 x 8 cell of it when `size` is 8).
  void fill_character(uint32_t count, uint32_t character, uint32_t size, uint32_t value);
  // Dot `index` of a bitmap at `base`.
  void bitmap_dot(uint32_t count, uint32_t base, uint32_t index, uint32_t value);

  // Window 0 or 1 (register units: X in high-resolution dots).
  void window(int w, uint32_t x_start, uint32_t y_start, uint32_t x_end, uint32_t y_end);
  // Line-scroll table of NBG0 or NBG1 at a byte address; entries are whole 32-bit words.
  void line_scroll_table(int plane, uint32_t address, const std::vector<uint32_t>& entries);
  // Rotation parameter table A at a byte address (B is at address | 0x80), all words zero but the
  // identity: one plane dot per display dot and line.
  void rotation_identity(uint32_t address);
  void rotation_word(bool table_b, uint32_t offset, uint32_t value);

  void sprite(int32_t x, int32_t y, uint16_t word);
  void no_sprite_layer() { has_sprite_ = false; }

  // A random field with the display on: register block, video RAM, colour RAM and sprite words.
  static Kex2State random(uint32_t seed);

  gfx::OrvanePicture picture() const;

  std::vector<uint8_t> regs;
  std::vector<uint8_t> vram;
  std::vector<uint8_t> cram;
  std::vector<uint16_t> kex1;

 private:
  bool has_sprite_ = true;
  uint32_t rotation_table_ = 0;
};

}  // namespace kelvarn::test
