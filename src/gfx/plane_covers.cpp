#include "gfx/plane_covers.h"

#include <algorithm>

#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kVramMask = 0x7FFFF;
constexpr int32_t kPageDots = 512;

// What the plane's registers say about its layout.
struct PlaneLayout {
  bool bitmap = false;
  bool big_cells = false;     // 2 x 2 characters a cell
  uint32_t colour_count = 0;  // 0 16 colours, 1 256, 2 2048, 3 32768, 4 16.7 million
  uint32_t control = 0;       // pattern-name control
  uint32_t plane_size = 0;    // bit 0 two pages wide, 2 or 3 two pages high
  uint32_t map_offset = 0;
  uint32_t map_first = 0, map_second = 0;  // plane numbers of the map's planes, two a word
  uint32_t scroll_x = 0, scroll_y = 0;
};

uint32_t reg16(const uint8_t* regs, uint32_t offset) { return orv::load_be16(regs + offset); }

PlaneLayout read_layout(const uint8_t* regs, int32_t n) {
  PlaneLayout p;
  // Character control: NBG1 in byte 0x28, NBG0 in 0x29, NBG2 in the low and NBG3 in the high
  // nibble of 0x2B; only NBG0 and NBG1 can be bitmaps.
  switch (n) {
    case 0:
      p.bitmap = (regs[0x29] & 2) != 0;
      p.big_cells = (regs[0x29] & 1) != 0;
      p.colour_count = regs[0x29] >> 4 & 7;
      break;
    case 1:
      p.bitmap = (regs[0x28] & 2) != 0;
      p.big_cells = (regs[0x28] & 1) != 0;
      p.colour_count = regs[0x28] >> 4 & 3;
      break;
    case 2:
      p.big_cells = (regs[0x2B] & 1) != 0;
      p.colour_count = regs[0x2B] >> 1 & 1;
      break;
    default:
      p.big_cells = (regs[0x2B] & 0x10) != 0;
      p.colour_count = regs[0x2B] >> 5 & 1;
      break;
  }
  const uint32_t u = uint32_t(n);
  p.control = reg16(regs, 0x30 + 2 * u);
  p.plane_size = reg16(regs, 0x3A) >> (2 * u) & 3;
  p.map_offset = reg16(regs, 0x3C) >> (4 * u) & 7;
  p.map_first = reg16(regs, 0x40 + 4 * u);
  p.map_second = reg16(regs, 0x42 + 4 * u);
  // Scroll: NBG0 and NBG1 at 0x70 and 0x80 (x, then y four bytes on), NBG2 and NBG3 packed at 0x90.
  const uint32_t scroll_x_at = n < 2 ? 0x70 + 16 * u : 0x90 + 4 * (u - 2);
  const uint32_t scroll_y_at = n < 2 ? scroll_x_at + 4 : scroll_x_at + 2;
  p.scroll_x = reg16(regs, scroll_x_at) & 0x7FF;
  p.scroll_y = reg16(regs, scroll_y_at) & 0x7FF;
  return p;
}

// The character number a pattern name at `address` selects.
uint32_t character_number(const PlaneLayout& p, const uint8_t* vram, uint32_t address) {
  const bool one_word = (p.control & 0x8000) != 0;
  if (!one_word) return orv::load_be16(vram + ((address + 2) & (kVramMask & ~1u)));
  const uint32_t name = orv::load_be16(vram + address);
  const bool supplement_mode = (p.control & 0x4000) != 0;
  if (!supplement_mode) {
    if (!p.big_cells) return (name & 0x3FF) + ((p.control & 0x1F) << 10);
    return ((p.control & 0x1C) << 8 | (name & 0x3FF)) << 2 | (p.control & 3);
  }
  if (!p.big_cells) return (name & 0xFFF) + ((p.control & 0x1C) << 10);
  return (name & 0xFFF) << 2 | (p.control & 3);
}

bool character_drawn(const PlaneLayout& p, const uint8_t* vram, uint32_t character) {
  const uint32_t per_colour_count[5] = {1, 2, 4, 8, 8};
  const uint32_t bytes = (p.big_cells ? 128u : 32u) * per_colour_count[std::min<uint32_t>(p.colour_count, 4)];
  for (uint32_t k = 0; k < bytes; ++k) {
    if (vram[(character * 32 + k) & kVramMask] != 0) return true;
  }
  return false;
}

}  // namespace

void append_plane_covers(const uint8_t* kex2_regs, const uint8_t* kex2_vram, int32_t plane, int32_t width,
                         int32_t height, std::vector<PlaneCover>& covers) {
  const PlaneLayout p = read_layout(kex2_regs, plane);
  if (p.bitmap) {
    covers.push_back({0, 0, width - 1, height - 1});
    return;
  }
  const int32_t cell = p.big_cells ? 16 : 8;
  const uint32_t names_a_row = p.big_cells ? 32 : 64;
  const uint32_t name_bytes = (p.control & 0x8000) != 0 ? 2 : 4;
  const uint32_t page_bytes = names_a_row * names_a_row * name_bytes;
  const bool two_wide = (p.plane_size & 1) != 0;
  const bool two_high = p.plane_size >= 2;
  const uint32_t pages_wide = two_wide ? 2 : 1;
  const int32_t plane_w = kPageDots * int32_t(pages_wide);
  const int32_t plane_h = kPageDots * (two_high ? 2 : 1);
  const int32_t map_w = 2 * plane_w;
  const int32_t map_h = 2 * plane_h;
  const int32_t sx = int32_t(p.scroll_x);
  const int32_t sy = int32_t(p.scroll_y);
  for (int32_t y = -(sy % cell); y < height; y += cell) {
    const int32_t my = (sy + y) % map_h;
    for (int32_t x = -(sx % cell); x < width; x += cell) {
      const int32_t mx = (sx + x) % map_w;
      // The map's four planes, row by row; each word holds two plane numbers, the first low.
      const uint32_t which = uint32_t(mx / plane_w + 2 * (my / plane_h));
      const uint32_t word = which < 2 ? p.map_first : p.map_second;
      uint32_t number = (which & 1 ? word >> 8 : word) & 0x3F;
      if (two_wide) number &= ~1u;
      if (two_high) number &= ~2u;
      const uint32_t px = uint32_t(mx % plane_w);
      const uint32_t py = uint32_t(my % plane_h);
      const uint32_t page = px / kPageDots + (number | p.map_offset << 6) + py / kPageDots * pages_wide;
      const uint32_t in_page = (px % kPageDots) / uint32_t(cell) + (py % kPageDots) / uint32_t(cell) * names_a_row;
      const uint32_t address = (page * page_bytes + in_page * name_bytes) & (kVramMask & ~1u);
      if (!character_drawn(p, kex2_vram, character_number(p, kex2_vram, address))) continue;
      covers.push_back({std::max(x, 0), std::max(y, 0), std::min(x + cell, width) - 1, std::min(y + cell, height) - 1});
    }
  }
}

void plane_covers(const uint8_t* kex2_regs, const uint8_t* kex2_vram, int32_t mask, int32_t width, int32_t height,
                  std::vector<PlaneCover>& covers) {
  covers.clear();
  for (int32_t n = 0; n < 4; ++n) {
    if ((mask >> n & 1) != 0) append_plane_covers(kex2_regs, kex2_vram, n, width, height, covers);
  }
}

}  // namespace kelvarn::gfx
