/*
 * Builds a KEX2 memory image by hand: big-endian registers, video RAM, colour RAM and sprite words
 * that a test fills and then passes on through picture(). Register values go by name through one
 * table of bit fields, while the other helpers turn rows, dots or table addresses into byte
 * positions and end in the same few store functions. The setters write straight into the buffers,
 * so where two touch the same bits the later call wins. The rotation helpers also share a
 * remembered table address, which makes rotation_identity a prerequisite of rotation_word.
 */
#include "support/kex2_state.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "machine/guest_math.h"

namespace kelvarn::test {
namespace {

// A bit range of one 16-bit register: `offset` is the register's byte offset and `lo` its lowest
// bit, counted from the least significant end.
struct Field {
  std::string name;
  uint32_t offset;
  int lo;
  int width;
};

std::vector<Field> make_fields() {
  // Ranges may overlap: hi_res_windows is bit 1 of tv_mode, so setting tv_mode afterwards
  // overwrites it.
  std::vector<Field> f = {
      {"tv_mode", 0x00, 0, 8},          {"hi_res_windows", 0x00, 1, 1},   {"display_on", 0x00, 15, 1},
      {"cram_mode", 0x0E, 12, 2},       {"rbg0.on", 0x20, 4, 1},          {"rbg0.opaque", 0x20, 12, 1},
      {"rbg0.big", 0x2A, 8, 1},         {"rbg0.bitmap", 0x2A, 9, 1},      {"rbg0.bitmap_tall", 0x2A, 10, 1},
      {"rbg0.colours", 0x2A, 12, 3},    {"rbg0.base_a", 0x3E, 0, 3},      {"rbg0.base_b", 0x3E, 4, 3},
      {"rbg0.bitmap_palette", 0x2E, 0, 3}, {"rbg0.bitmap_sc", 0x2E, 4, 1}, {"rbg0.bitmap_sp", 0x2E, 5, 1},
      {"rbg0.pattern", 0x38, 0, 16},    {"rbg0.plane_size_a", 0x3A, 8, 2}, {"rbg0.over_a", 0x3A, 10, 2},
      {"rbg0.plane_size_b", 0x3A, 12, 2}, {"rbg0.over_b", 0x3A, 14, 2},   {"rbg0.table_select", 0xB0, 0, 2},
      {"rbg0.priority", 0xFC, 0, 3},    {"rbg0.window", 0xD4, 0, 8},      {"rbg0.param_window", 0xD6, 0, 8},
      {"rbg0.cram_offset", 0xE6, 0, 3}, {"rbg0.sp_mode", 0xEA, 8, 2},     {"rbg0.sc_mode", 0xEE, 8, 2},
      {"rbg0.calc", 0xEC, 4, 1},        {"rbg0.ratio", 0x10C, 0, 5},      {"rbg0.offset", 0x110, 4, 1},
      {"rbg0.offset_b", 0x112, 4, 1},   {"back.address_high", 0xAC, 0, 2}, {"back.address", 0xAE, 0, 16},
      {"back.per_line", 0xAC, 15, 1},   {"back.ratio", 0x10E, 8, 5},      {"back.offset", 0x110, 5, 1},
      {"back.offset_b", 0x112, 5, 1},   {"sprite.type", 0xE0, 0, 4},      {"sprite.rgb", 0xE0, 5, 1},
      {"sprite.calc_number", 0xE0, 8, 3}, {"sprite.calc_condition", 0xE0, 12, 2}, {"sprite.window", 0xD4, 8, 8},
      {"sprite.cram_offset", 0xE6, 4, 3}, {"sprite.calc", 0xEC, 6, 1},    {"sprite.offset", 0x110, 6, 1},
      {"sprite.offset_b", 0x112, 6, 1}, {"calc.add", 0xEC, 8, 1},         {"calc.second_ratio", 0xEC, 9, 1},
  };
  for (int p = 0; p < 8; ++p) {
    // Two numbers share a register, the odd one in the high byte: priority5 lands at 0xF4, bits 8
    // to 10. The 2u keeps the offset unsigned, as brace initialisation rejects narrowing a
    // non-constant int.
    f.push_back({"sprite.priority" + std::to_string(p), 0xF0 + 2u * (p >> 1), (p & 1) ? 8 : 0, 3});
    f.push_back({"sprite.ratio" + std::to_string(p), 0x100 + 2u * (p >> 1), (p & 1) ? 8 : 0, 5});
  }
  const char* sets[2] = {"offset_a.", "offset_b."};
  const char* channels[3] = {"r", "g", "b"};
  for (int s = 0; s < 2; ++s) {
    // Nine bits per channel, one register each: set a takes 0x114 to 0x118 and set b 0x11A to
    // 0x11E.
    for (int c = 0; c < 3; ++c) f.push_back({std::string(sets[s]) + channels[c], 0x114 + 6u * s + 2u * c, 0, 9});
  }
  for (int n = 0; n < 4; ++n) {
    const std::string p = "nbg" + std::to_string(n) + ".";
    // Fields kept two planes to a register: NBG0 and NBG1 use the first, NBG2 and NBG3 the second,
    // with the odd plane in the high byte. So nbg3.priority is 0xFA, bits 8 to 10.
    const uint32_t pair = 2u * (n >> 1);
    const int half = (n & 1) ? 8 : 0;
    f.push_back({p + "on", 0x20, n, 1});
    f.push_back({p + "opaque", 0x20, 8 + n, 1});
    f.push_back({p + "priority", 0xF8 + pair, half, 3});
    f.push_back({p + "window", 0xD0 + pair, half, 8});
    f.push_back({p + "pattern", 0x30 + 2u * n, 0, 16});
    f.push_back({p + "plane_size", 0x3A, 2 * n, 2});
    f.push_back({p + "map01", 0x40 + 4u * n, 0, 16});
    f.push_back({p + "map23", 0x42 + 4u * n, 0, 16});
    f.push_back({p + "base", 0x3C, 4 * n, 3});
    f.push_back({p + "cram_offset", 0xE4, 4 * n, 3});
    f.push_back({p + "sp_mode", 0xEA, 2 * n, 2});
    f.push_back({p + "sc_mode", 0xEE, 2 * n, 2});
    f.push_back({p + "calc", 0xEC, n, 1});
    f.push_back({p + "ratio", 0x108 + pair, half, 5});
    f.push_back({p + "offset", 0x110, n, 1});
    f.push_back({p + "offset_b", 0x112, n, 1});
  }
  // These differ in position or width from plane to plane, so the loop above cannot produce them.
  // Scroll and zoom are split into an integer register and a fraction in the high byte of the next
  // one: a zoom of 1.5 is zoom_x 1 with zoom_x_frac 0x80.
  f.insert(f.end(), {{"nbg0.big", 0x28, 0, 1},        {"nbg1.big", 0x28, 8, 1},        {"nbg2.big", 0x2A, 0, 1},
                     {"nbg3.big", 0x2A, 4, 1},        {"nbg0.colours", 0x28, 4, 3},    {"nbg1.colours", 0x28, 12, 2},
                     {"nbg2.colours", 0x2A, 1, 1},    {"nbg3.colours", 0x2A, 5, 1},    {"nbg0.bitmap", 0x28, 1, 1},
                     {"nbg1.bitmap", 0x28, 9, 1},     {"nbg0.bitmap_size", 0x28, 2, 2}, {"nbg1.bitmap_size", 0x28, 10, 2},
                     {"nbg0.bitmap_palette", 0x2C, 0, 3}, {"nbg0.bitmap_sc", 0x2C, 4, 1}, {"nbg0.bitmap_sp", 0x2C, 5, 1},
                     {"nbg1.bitmap_palette", 0x2C, 8, 3}, {"nbg1.bitmap_sc", 0x2C, 12, 1}, {"nbg1.bitmap_sp", 0x2C, 13, 1},
                     {"nbg0.scroll_x", 0x70, 0, 11},  {"nbg0.scroll_x_frac", 0x72, 8, 8}, {"nbg0.scroll_y", 0x74, 0, 11},
                     {"nbg0.scroll_y_frac", 0x76, 8, 8}, {"nbg0.zoom_x", 0x78, 0, 3}, {"nbg0.zoom_x_frac", 0x7A, 8, 8},
                     {"nbg0.zoom_y", 0x7C, 0, 3},     {"nbg0.zoom_y_frac", 0x7E, 8, 8}, {"nbg1.scroll_x", 0x80, 0, 11},
                     {"nbg1.scroll_x_frac", 0x82, 8, 8}, {"nbg1.scroll_y", 0x84, 0, 11}, {"nbg1.scroll_y_frac", 0x86, 8, 8},
                     {"nbg1.zoom_x", 0x88, 0, 3},     {"nbg1.zoom_x_frac", 0x8A, 8, 8}, {"nbg1.zoom_y", 0x8C, 0, 3},
                     {"nbg1.zoom_y_frac", 0x8E, 8, 8}, {"nbg2.scroll_x", 0x90, 0, 11}, {"nbg2.scroll_y", 0x92, 0, 11},
                     {"nbg3.scroll_x", 0x94, 0, 11},  {"nbg3.scroll_y", 0x96, 0, 11}, {"nbg0.line_control", 0x9A, 0, 8},
                     {"nbg1.line_control", 0x9A, 8, 8}});
  return f;
}

const std::vector<Field>& fields() {
  // Built on first use, so a Kex2State constructed during static initialisation still finds the
  // table filled.
  static const std::vector<Field> table = make_fields();
  return table;
}

// Size of an 8 x 8 cell in 32-byte units, by colour count: 64 dots at 4 bits make 32 bytes, at 8
// bits 64, at 16 bits 128 and at 32 bits 256.
constexpr uint32_t kUnits[5] = {1, 2, 4, 4, 8};

}  // namespace

Kex2State::Kex2State() : regs(0x200, 0), vram(0x80000, 0), cram(0x1000, 0), kex1(512 * 256, 0) {
  set("display_on", 1);
  set("nbg0.zoom_x", 1);
  set("nbg0.zoom_y", 1);
  set("nbg1.zoom_x", 1);
  set("nbg1.zoom_y", 1);
}

void Kex2State::set(std::string_view field, uint32_t value) {
  for (const Field& f : fields()) {
    if (f.name != field) continue;
    const uint32_t mask = ((1u << f.width) - 1) << f.lo;
    // Widths stop at 16, so the shifts stay defined. For rbg0.colours, three bits from bit 12, a
    // value of 4 stores 0x4000 under mask 0x7000, while 8 leaves a bit over and aborts.
    if (value >> f.width != 0) {
      std::fprintf(stderr, "Kex2State: %u is wider than %s\n", value, f.name.c_str());
      std::abort();
    }
    reg(f.offset, (reg(f.offset) & ~mask) | (value << f.lo & mask));
    return;
  }
  std::fprintf(stderr, "Kex2State: no register field is named %.*s\n", int(field.size()), field.data());
  std::abort();
}

// Unlike video RAM addresses, the offset is not wrapped: both bytes must lie inside the 0x200-byte
// block.
void Kex2State::reg(uint32_t offset, uint32_t value) { orv::store_be16(&regs[offset], value); }
uint32_t Kex2State::reg(uint32_t offset) const { return orv::load_be16(&regs[offset]); }

void Kex2State::vram8(uint32_t address, uint32_t value) { vram[address & 0x7FFFF] = uint8_t(value); }
// The mask wraps the address at 512 KB and also drops the low bit, so an odd address writes the
// word at the even one below it; vram32 aligns to four bytes likewise.
void Kex2State::vram16(uint32_t address, uint32_t value) { orv::store_be16(&vram[address & 0x7FFFE], value); }
void Kex2State::vram32(uint32_t address, uint32_t value) { orv::store_be32(&vram[address & 0x7FFFC], value); }

void Kex2State::cram15(uint32_t index, uint32_t rgb15) { orv::store_be16(&cram[(2 * index) & 0xFFE], rgb15); }

void Kex2State::cram24(uint32_t index, uint8_t r, uint8_t g, uint8_t b, bool msb) {
  // Red sits in the lowest byte, then green, then blue, with `msb` in bit 31. Entries take four
  // bytes here, so the index wraps at 1024 instead of the 2048 of cram15.
  orv::store_be32(&cram[(4 * index) & 0xFFC], uint32_t(msb) << 31 | uint32_t(b) << 16 | uint32_t(g) << 8 | r);
}

void Kex2State::one_word_name(uint32_t map, bool big_characters, uint32_t row, uint32_t column, uint32_t name) {
  const uint32_t n = big_characters ? 32 : 64;
  // `map` counts whole pages of n x n names, 0x2000 bytes for small characters and 0x800 for big
  // ones. Map 1, row 2, column 3 with small characters gives 0x2106.
  vram16(((map * n + row) * n + column) * 2, name);
}

void Kex2State::two_word_name(uint32_t map, bool big_characters, uint32_t row, uint32_t column, uint32_t w1,
                              uint32_t w2) {
  const uint32_t n = big_characters ? 32 : 64;
  const uint32_t address = ((map * n + row) * n + column) * 4;
  vram16(address, w1);
  vram16(address + 2, w2);
}

void Kex2State::character_dot(uint32_t count, uint32_t character, uint32_t cx, uint32_t cy, uint32_t value) {
  // Cells of a 16 x 16 character follow one another as top left, top right, bottom left, bottom
  // right, each stored as a bitmap eight dots wide. With count 1, character 0x100 and dot (9, 2),
  // the cell is 1, its base 0x2040 and the dot's byte 0x2051.
  const uint32_t cell = (cy >> 3) * 2 + (cx >> 3);
  const uint32_t base = (character + cell * kUnits[count < 4 ? count : 4]) * 32;
  bitmap_dot(count, base, (cy & 7) * 8 + (cx & 7), value);
}

void Kex2State::fill_character(uint32_t count, uint32_t character, uint32_t size, uint32_t value) {
  for (uint32_t cy = 0; cy < size; ++cy) {
    for (uint32_t cx = 0; cx < size; ++cx) character_dot(count, character, cx, cy, value);
  }
}

void Kex2State::bitmap_dot(uint32_t count, uint32_t base, uint32_t index, uint32_t value) {
  switch (count) {
    case 0: {
      uint8_t& byte = vram[(base + index / 2) & 0x7FFFF];
      // Two dots share a byte, the even one in the high half; the neighbour's four bits are kept.
      byte = (index & 1) ? uint8_t((byte & 0xF0) | (value & 15)) : uint8_t((byte & 0x0F) | (value & 15) << 4);
      break;
    }
    case 1: vram8(base + index, value); break;
    case 2:
    case 3: vram16(base + 2 * index, value); break;
    default: vram32(base + 4 * index, value); break;
  }
}

void Kex2State::window(int w, uint32_t x_start, uint32_t y_start, uint32_t x_end, uint32_t y_end) {
  // Writes the rectangle alone; which layers use it is up to their own window fields.
  const uint32_t base = 0xC0 + 8u * uint32_t(w);
  reg(base, x_start);
  reg(base + 2, y_start);
  reg(base + 4, x_end);
  reg(base + 6, y_end);
}

void Kex2State::line_scroll_table(int plane, uint32_t address, const std::vector<uint32_t>& entries) {
  const uint32_t r = plane == 0 ? 0xA0 : 0xA4;
  // The registers hold the address in 16-bit words, split into high and low parts: 0x60000 becomes
  // 3 and 0x0000. Line scrolling itself is switched by the plane's line_control field.
  reg(r, (address / 2) >> 16);
  reg(r + 2, (address / 2) & 0xFFFF);
  for (size_t i = 0; i < entries.size(); ++i) vram32(address + 4 * uint32_t(i), entries[i]);
}

void Kex2State::rotation_identity(uint32_t address) {
  // Bit 7 is cleared because it tells table B from table A; the result is kept for rotation_word.
  rotation_table_ = address & ~0x80u;
  regs[0xBD] = uint8_t((rotation_table_ / 2) >> 16 & 7);
  reg(0xBE, (rotation_table_ / 2) & 0xFFFF);
  for (bool b : {false, true}) {
    // 0x00010000 is 1.0 in 16.16 fixed point. The other words of both tables are left as video RAM
    // holds them, zero in a fresh state.
    for (uint32_t offset : {0x10u, 0x14u, 0x1Cu, 0x2Cu, 0x4Cu, 0x50u}) rotation_word(b, offset, 0x00010000);
  }
}

void Kex2State::rotation_word(bool table_b, uint32_t offset, uint32_t value) {
  // Before rotation_identity the remembered address is 0, so words would go to the start of video
  // RAM. Offsets must stay below 0x80 to remain within the chosen table.
  vram32((table_b ? rotation_table_ | 0x80 : rotation_table_) + offset, value);
}

// No bounds check: x must be 0 to 511 and y 0 to 255.
void Kex2State::sprite(int32_t x, int32_t y, uint16_t word) { kex1[size_t(y) * 512 + size_t(x)] = word; }

Kex2State Kex2State::random(uint32_t seed) {
  Kex2State s;
  std::mt19937 rng(seed);
  // The generator's sequence is fixed by the C++ standard, so a seed repeats its bytes. Reordering
  // or resizing the fills below changes what existing seeds produce.
  auto fill = [&rng](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 4) {
      const uint32_t v = rng();
      for (size_t k = 0; k < 4 && i + k < n; ++k) p[i + k] = uint8_t(v >> (8 * k));
    }
  };
  fill(s.regs.data(), 0x120);
  fill(s.vram.data(), s.vram.size());
  fill(s.cram.data(), s.cram.size());
  fill(reinterpret_cast<uint8_t*>(s.kex1.data()), s.kex1.size() * 2);
  // Comes after the fill, which may have cleared the bit. The random registers do not update the
  // remembered rotation address, which stays 0.
  s.set("display_on", 1);
  return s;
}

gfx::OrvanePicture Kex2State::picture() const {
  // Hands over pointers into this object's vectors, so the state must outlive their use and the
  // vectors must not be resized meanwhile. A null sprite pointer stands for no sprite layer.
  return {regs.data(), vram.data(), cram.data(), has_sprite_ ? kex1.data() : nullptr};
}

}  // namespace kelvarn::test
