/*
 * Works out a composed pixel on the CPU, so that pictures made elsewhere can be checked against
 * it. A Composer decodes the registers and both RBG0 line tables once; pixel() then takes a Where,
 * renews the per-line state when the line changes, asks the sprite layer and the five planes for a
 * candidate, and blends and offsets the two foremost. The where functions map an output pixel to
 * native, scaled or wide reading positions. The caches are mutable members behind const methods,
 * so one Composer serves one thread, and the memory it reads must stay unchanged meanwhile.
 */
#include "support/kex2_reference.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gfx/rbg0_lines.h"

namespace kelvarn::test {
namespace {

// The channels are 0 to 255 but held in signed 32 bits, so that blending and colour offsets can
// run past either end before they are clamped.
struct Colour {
  int32_t r = 0, g = 0, b = 0;
  // The top bit of the stored colour. It can decide colour calculation, and in the direct-colour
  // dot formats a clear bit means a transparent dot.
  bool msb = false;
};

// What one layer offers for a pixel. The defaults describe the back screen: priority 0, below any
// drawn layer, and no colour calculation of its own.
struct Candidate {
  int32_t layer = kBackScreen;
  int32_t priority = 0;
  Colour colour;
  bool calc = false;
  int32_t ratio = 0;
  bool offset = false;
  int32_t offset_set = 0;
};

// A plane's dot before priority: its colour and the special bits that came with it.
struct Dot {
  Colour colour;
  bool special_colour = false;
  bool special_priority = false;
};

// Red sits in the low five bits. Each channel is multiplied by 8 with nothing filled in below, so
// full intensity 31 becomes 248 and not 255.
Colour rgb15(uint32_t v) {
  return {int32_t(v & 31) * 8, int32_t((v >> 5) & 31) * 8, int32_t((v >> 10) & 31) * 8, (v & 0x8000) != 0};
}

// Where one output pixel reads: its native pixel, its sprite-layer position and, in a scaled picture,
// RBG0's native sampling position.
// In the wide picture x is the display column (negative or past the display in the side columns), fx the
// display's sampling position, and the HUD planes read at hud_x where there is a HUD column.
struct Where {
  int32_t x = 0, y = 0;
  int32_t sprite_x = 0, sprite_y = 0;
  bool scaled = false;
  float fx = 0, fy = 0;
  double fxd = 0, fyd = 0;  // the same in double
  bool wide = false;
  int32_t base_w = 0;
  bool has_hud = false;
  int32_t hud_x = 0;
};

// Leaves scaled and wide false, so RBG0 takes its integer path, and reads the sprite layer at the
// display position itself.
Where native_where(int32_t x, int32_t y) { return {x, y, x, y, false, 0, 0, 0, 0}; }

// A window's column: in the wide picture the layer's own column kept within the display.
int32_t window_column(const Where& w, int32_t x) { return w.wide ? std::clamp(x, 0, w.base_w - 1) : x; }

// True when a plane position lies within 1/256 dot of a dot edge.
bool near_dot_edge(float position) {
  // The test is on the distance to the nearest whole number: 12.998 is 0.002 from 13 and counts,
  // 12.99 is 0.01 away and does not (1/256 is about 0.0039).
  return std::fabs(double(position) - std::round(double(position))) < 1.0 / 256;
}

// A window's rectangle in the picture's columns and lines.
struct WindowArea {
  // Both ends belong to the window, so a start beyond its end covers nothing.
  int32_t xs = 0, ys = 0, xe = 0, ye = 0;
};

// One name of a cell plane's map, decoded: the palette, the character and the bits that come with it.
struct Name {
  uint32_t palette = 0, character = 0;
  bool vflip = false, hflip = false, special_priority = false, special_colour = false;
};

// A cell plane's registers decoded once a field. The last name read is kept: the dots of one cell
// share it.
struct CellPlane {
  // The dot format as fetch() reads it: 0 for 4-bit dots, 1 for 8-bit, 2 for 11-bit numbers in
  // words, 3 for 15-bit colours, above that 32-bit colours.
  uint32_t count = 0;
  uint32_t pw = 512, ph = 512;
  uint32_t pw_shift = 9, ph_shift = 9;  // log2 of pw and ph
  uint32_t across = 2;                   // maps across: 2 for the normal planes, 4 for RBG0
  uint32_t maps[16] = {};                // each plane's map number, less the page bits a big plane takes
  // Dots along a character's side, its log2, and the characters across a page of 512 dots: 64 of 8
  // dots or 32 of 16. The three must agree, as cell_dot() shifts by one and multiplies by another.
  uint32_t size = 8, size_shift = 3, per_row = 64;
  uint32_t control = 0;  // the name control register
  bool opaque = false;
  uint32_t cram_offset = 0;
  // The cached name is keyed by its address alone. That is enough only because control, count and
  // size stay fixed once the plane is decoded.
  mutable bool named = false;
  mutable uint32_t name_address = 0;
  mutable Name name;
};

// A plane's priority and colour calculation registers.
struct Blend {
  // Priority mode 1 replaces the lowest priority bit with the dot's special bit. Colour mode 1
  // limits calculation to dots with the special colour bit, mode 3 to colours with the top bit
  // set.
  uint32_t priority_mode = 0, colour_mode = 0;
  bool calc = false;
  uint32_t ratio = 0;
  bool offset = false, offset_set = false;
};

// A bitmap plane's registers.
struct Bitmap {
  // The height is kept less one, to serve as a wrapping mask. The palette is already shifted to
  // bits 8 to 10, because fetch() ORs it onto the dot.
  uint32_t base = 0, width = 512, height_mask = 255, palette = 0;
  bool special_colour = false, special_priority = false;
};

// NBG0 to NBG3's registers, decoded once a field.
struct NormalPlane {
  bool shown = false;  // on, with a priority above 0
  uint32_t priority = 0, window = 0;
  bool bitmap = false;
  Bitmap bitmap_plane;
  CellPlane cells;
  Blend blend;
  // NBG2 and NBG3: whole-dot scroll.
  uint32_t scroll_x = 0, scroll_y = 0;
  // NBG0 and NBG1: fixed-point scroll and zoom, with the line-scroll table's control and address.
  uint32_t fixed_scroll_x = 0, fixed_scroll_y = 0, zoom_x = 0, zoom_y = 0, line_control = 0, line_table = 0;
};

// RBG0's registers, decoded once a field; the plane layouts by parameter table A and B.
struct Rbg0Plane {
  bool shown = false;  // on, with a priority above 0
  uint32_t priority = 0, window = 0, table_select = 0, table_window = 0;
  // Mode 2 cuts the plane off outside its 4 x 4 planes and mode 3 outside the first 512 x 512
  // dots; with other values it repeats.
  uint32_t plane_size[2] = {}, over[2] = {};
  bool bitmap = false;
  uint32_t count = 0;
  bool opaque = false;
  uint32_t cram_offset = 0;
  Bitmap bitmap_planes[2];  // by parameter table
  CellPlane cells[2];
  Blend blend;
};

// Where a sprite word's fields lie, by sprite type.
struct SpriteSplit {
  // Lowest bit and width of the priority field, the same for the ratio field, and the width of the
  // dot, which starts at bit 0. The fields may overlap the dot's bits.
  int p_lo, p_n, c_lo, c_n, dot_n;
};

// The sprite layer's registers, decoded once a field; priority and ratio by the word's fields.
struct SpriteSetup {
  uint32_t window = 0;
  bool rgb = false;
  SpriteSplit split{};
  uint32_t cram_base = 0;
  uint32_t priority[8] = {}, ratio[8] = {};
  uint32_t condition = 0, number = 0;
  bool calc = false, offset = false, offset_set = false;
};

// What depends on the line only: the back screen, which windows the line crosses, NBG0's and NBG1's
// scroll after the line-scroll table, and RBG0's line records of both parameter tables.
struct LineState {
  int32_t y = 0;
  Candidate back;
  bool window_rows[2] = {};
  uint32_t scroll_x[2] = {}, zoom_x[2] = {}, plane_y[2] = {};
  gfx::Rbg0Line rbg0[2];
};

// Keeps the caller's pointers and copies none of the memory behind them, so registers, video RAM,
// colour RAM and the sprite words must outlive it. Since decoding happens in the constructor,
// changed registers need a new Composer.
class Composer {
 public:
  // kex1: the sprite layer, kex1_width x kex1_height words, or null.
  Composer(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram, const uint16_t* kex1,
           int32_t kex1_width = 512, int32_t kex1_height = 256, const ScaledKex2Options& options = {})
      : regs_(regs), vram_(vram), cram_(cram), kex1_(kex1), kex1_width_(kex1_width), kex1_height_(kex1_height),
        options_(options) {
    // One buffer holds table A's line records and then table B's; table() picks the half by the
    // same offset.
    tables_.resize(2 * gfx::kRbg0TableBytes);
    gfx::rbg0_line_tables(regs, vram, tables_.data(), false);
    gfx::rbg0_line_tables(regs, vram, tables_.data() + gfx::kRbg0TableBytes, true);
    decode();
  }

  // Layers are chosen first by their plain dots; filtering, colour calculation and the colour
  // offset then act on the chosen two, in that order.
  Kex2Pixel pixel(const Where& w) const {
    Kex2Pixel out;
    if (!display_on_) return out;
    if (!line_valid_ || line_.y != w.y) set_line(w.y);
    Candidate* layers = layers_;
    // Both start at the back screen, so second is a valid colour to blend with even when one layer
    // or none is drawn.
    const Candidate* top = &line_.back;
    const Candidate* second = &line_.back;
    if (sprite(w, layers[0])) top = &layers[0];
    bool rbg0_near_edge = false;
    bool table_b = false;
    // Entry i belongs to layers[i + 1]; slot 0 is the sprite. The call for RBG0 also reports its
    // parameter table, which the filter below needs.
    const bool drawn[5] = {rbg0(w, rbg0_near_edge, table_b, layers[1]), normal<0>(w, layers[2]),
                           normal<1>(w, layers[3]), normal<2>(w, layers[4]), normal<3>(w, layers[5])};
    for (int i = 0; i < 5; ++i) {
      if (!drawn[i]) continue;
      const Candidate* c = &layers[i + 1];
      // The strict comparison lets the earlier layer keep its place on a tie. With sprite 4, RBG0
      // 4 and NBG0 6, the sprite stays on top of RBG0, then NBG0 takes the top and pushes the
      // sprite, not RBG0, down to second.
      if (top->layer == kBackScreen || c->priority > top->priority) {
        second = top;
        top = c;
      } else if (second->layer == kBackScreen || c->priority > second->priority) {
        second = c;
      }
    }
    Colour top_colour = top->colour, second_colour = second->colour;
    // The filtered RBG0 colour, where RBG0 is shown or blended under the top.
    bool filter_near_half = false;
    // Filtering changes the colour only. Which layers are shown was settled by the unfiltered dot,
    // and a second RBG0 is filtered only when the top blends with it.
    if (options_.plane_filter) {
      if (top->layer == kRbg0) top_colour = filtered_rbg0(w, table_b, top_colour, filter_near_half);
      else if (second->layer == kRbg0 && top->layer != kBackScreen && top->calc)
        second_colour = filtered_rbg0(w, table_b, second_colour, filter_near_half);
    }
    int32_t rgb[3] = {top_colour.r, top_colour.g, top_colour.b};
    const int32_t behind[3] = {second_colour.r, second_colour.g, second_colour.b};
    if (top->layer != kBackScreen && top->calc) {
      // With second_ratio_ set the ratio comes from the layer behind, which may be the back screen
      // with a ratio of its own.
      const int32_t ratio = second_ratio_ ? second->ratio : top->ratio;
      for (int i = 0; i < 3; ++i) {
        // The weights 31 - ratio and ratio + 1 sum to 32, hence the shift by 5. At ratio 0, a top
        // of 0 over 248 gives 248 >> 5 = 7; at ratio 31 the top's weight is 0 and the second shows
        // alone.
        rgb[i] = add_colours_ ? std::min(rgb[i] + behind[i], 255) : ((31 - ratio) * rgb[i] + (ratio + 1) * behind[i]) >> 5;
      }
    }
    // The top layer's flags alone decide the offset, and it comes after the blend, so it moves the
    // blended result. Offsets run from -256 to 255, so both clamps are needed.
    if (top->offset) {
      for (int i = 0; i < 3; ++i) rgb[i] = std::clamp(rgb[i] + offsets_[top->offset_set ? 1 : 0][i], 0, 255);
    }
    out.r = uint8_t(rgb[0]);
    out.g = uint8_t(rgb[1]);
    out.b = uint8_t(rgb[2]);
    out.top = top->layer;
    out.second = second->layer;
    // A neighbouring dot matters unless RBG0 drew a dot that was neither shown nor behind the shown one.
    out.near_dot_edge = (rbg0_near_edge && !(drawn[0] && top->layer != kRbg0 && second->layer != kRbg0)) ||
                        filter_near_half;
    return out;
  }

 private:
  // Registers are 16-bit, high byte first, and n is a byte offset. A field read through bits()
  // must lie within one such word.
  uint32_t reg(uint32_t n) const { return uint32_t(regs_[n]) << 8 | regs_[n + 1]; }
  uint32_t bits(uint32_t n, int lo, int count) const { return (reg(n) >> lo) & ((1u << count) - 1); }
  bool bit(uint32_t n, int b) const { return bits(n, b, 1) != 0; }

  // Addresses wrap at 512 KiB. The wider reads go through this byte by byte, so a word at 0x7FFFF
  // takes its low byte from address 0.
  uint32_t v8(uint32_t a) const { return vram_[a & 0x7FFFF]; }
  uint32_t v16(uint32_t a) const { return v8(a) << 8 | v8(a + 1); }
  uint32_t v32(uint32_t a) const { return v16(a) << 16 | v16(a + 2); }
  uint32_t c8(uint32_t a) const { return cram_[a & 0xFFF]; }

  // The registers, once a field.
  void decode() {
    display_on_ = bit(0x00, 15);
    cram_mode_ = bits(0x0E, 12, 2);
    for (int w = 0; w < 2; ++w) {
      const uint32_t base = 0xC0 + 8 * uint32_t(w);
      uint32_t xs = bits(base, 0, 10), xe = bits(base + 4, 0, 10);
      // Unless the high-resolution bit is set, window columns count half dots of the display, so a
      // range of 10 to 20 covers columns 5 to 10. Lines are not halved.
      if (!bit(0x00, 1)) {
        xs >>= 1;
        xe >>= 1;
      }
      windows_[w] = {int32_t(xs), int32_t(bits(base + 2, 0, 10)), int32_t(xe), int32_t(bits(base + 6, 0, 10))};
    }
    add_colours_ = bit(0xEC, 8);
    second_ratio_ = bit(0xEC, 9);
    for (int s = 0; s < 2; ++s) {
      for (int i = 0; i < 3; ++i) {
        // A nine-bit two's complement number: 0x1F0 is 496, less 512 gives -16.
        const uint32_t v = reg(0x114 + 6 * uint32_t(s) + 2 * uint32_t(i)) & 0x1FF;
        offsets_[s][i] = (v & 0x100) ? int32_t(v) - 512 : int32_t(v);
      }
    }
    decode_sprite();
    decode_rbg0();
    for (int n = 0; n < 4; ++n) decode_normal(n);
  }

  void decode_sprite() {
    static constexpr SpriteSplit kTypes[8] = {{14, 2, 11, 3, 11}, {13, 3, 11, 2, 11}, {14, 1, 11, 3, 11},
                                              {13, 2, 11, 2, 11}, {13, 2, 10, 3, 10}, {12, 3, 11, 1, 11},
                                              {12, 3, 10, 2, 10}, {12, 3, 9, 3, 9}};
    SpriteSetup& s = sprite_;
    s.window = bits(0xD4, 8, 8);
    s.rgb = bit(0xE0, 5);
    // Type numbers above 7 use the last entry. Under type 0 the word 0xC005 splits into priority
    // field 3, ratio field 0 and dot 5.
    s.split = kTypes[std::min<uint32_t>(bits(0xE0, 0, 4), 7)];
    s.cram_base = bits(0xE6, 4, 3) * 256;
    for (uint32_t f = 0; f < 8; ++f) {
      // Two fields share a register, the even one in the low byte: field 3 is read from 0xF2 at
      // bit 8. The ratios below are packed alike.
      s.priority[f] = bits(0xF0 + 2 * (f >> 1), (f & 1) ? 8 : 0, 3);
      s.ratio[f] = bits(0x100 + 2 * (f >> 1), (f & 1) ? 8 : 0, 5);
    }
    s.condition = bits(0xE0, 12, 2);
    s.number = bits(0xE0, 8, 3);
    s.calc = bit(0xEC, 6);
    s.offset = bit(0x110, 6);
    s.offset_set = bit(0x112, 6);
  }

  // A cell plane's layout: plane_size from its register, maps from first_map on, map_offset x 64 added.
  CellPlane cell_plane(uint32_t count, uint32_t plane_size, uint32_t first_map, uint32_t map_offset,
                       uint32_t name_control, bool big_characters, bool opaque, uint32_t cram_offset,
                       uint32_t across) const {
    CellPlane p;
    p.count = count;
    p.pw = (plane_size & 1) ? 1024 : 512;
    p.ph = (plane_size & 2) ? 1024 : 512;
    p.pw_shift = (plane_size & 1) ? 10 : 9;
    p.ph_shift = (plane_size & 2) ? 10 : 9;
    p.across = across;
    for (uint32_t plane = 0; plane < across * across; ++plane) {
      // Two map numbers share a register, the even plane in the low byte, so plane 5 reads
      // first_map + 4 at bit 8.
      uint32_t map = bits(first_map + 2 * (plane >> 1), (plane & 1) ? 8 : 0, 6) + map_offset * 64;
      // A plane 1024 dots wide spans two pages and one 1024 high adds a second row. Clearing these
      // bits makes room for the page number cell_dot() adds: map 7 of a 1024 x 1024 plane starts
      // at 4 and covers 4 to 7.
      if (p.pw == 1024) map &= ~1u;
      if (p.ph == 1024) map &= ~2u;
      p.maps[plane] = map;
    }
    p.size = big_characters ? 16 : 8;
    p.size_shift = big_characters ? 4 : 3;
    p.per_row = big_characters ? 32 : 64;
    p.control = reg(name_control);
    p.opaque = opaque;
    p.cram_offset = cram_offset;
    return p;
  }

  // Both parameter tables are decoded, as the choice between them can change from column to
  // column. They share the dot format, name control and blending, and differ in maps, plane size
  // and over mode.
  void decode_rbg0() {
    Rbg0Plane& p = rbg0_;
    p.priority = bits(0xFC, 0, 3);
    p.shown = bit(0x20, 4) && p.priority != 0;
    p.window = bits(0xD4, 0, 8);
    p.table_select = bits(0xB0, 0, 2);
    p.table_window = bits(0xD6, 0, 8);
    p.bitmap = bit(0x2A, 9);
    p.count = bits(0x2A, 12, 3);
    p.opaque = bit(0x20, 12);
    p.cram_offset = bits(0xE6, 0, 3);
    for (int b = 0; b < 2; ++b) {
      p.plane_size[b] = bits(0x3A, b ? 12 : 8, 2);
      p.over[b] = bits(0x3A, b ? 14 : 10, 2);
      const uint32_t base = bits(0x3E, b ? 4 : 0, 3);
      // The same three bits serve two uses: for a bitmap they give the base in steps of 128 KiB,
      // for cells the map offset in steps of 64 maps.
      p.bitmap_planes[b] = {base << 17, 512, bit(0x2A, 10) ? 511u : 255u, bits(0x2E, 0, 3) << 8, bit(0x2E, 4), bit(0x2E, 5)};
      p.cells[b] = cell_plane(p.count, p.plane_size[b], b ? 0x60u : 0x50u, base, 0x38, bit(0x2A, 8), p.opaque,
                              p.cram_offset, 4);
    }
    p.blend = {bits(0xEA, 8, 2), bits(0xEE, 8, 2), bit(0xEC, 4), bits(0x10C, 0, 5), bit(0x110, 4), bit(0x112, 4)};
  }

  void decode_normal(int n) {
    NormalPlane& p = normal_[n];
    const uint32_t un = uint32_t(n);
    p.priority = bits(0xF8 + 2 * (un >> 1), (n & 1) ? 8 : 0, 3);
    p.shown = bit(0x20, n) && p.priority != 0;
    p.window = bits(0xD0 + 2 * (un >> 1), (n & 1) ? 8 : 0, 8);
    const bool opaque = bit(0x20, 8 + n);
    static constexpr int kSizeBit[4] = {0, 8, 0, 4};
    const bool big = bit(n < 2 ? 0x28 : 0x2A, kSizeBit[n]);
    // The field narrows with the plane: three bits for NBG0, two for NBG1, one for NBG2 and NBG3.
    // NBG1 therefore never reaches 32-bit dots, and the last two have 16 or 256 colours.
    const uint32_t count = n == 0 ? bits(0x28, 4, 3) : n == 1 ? bits(0x28, 12, 2) : bits(0x2A, n == 2 ? 1 : 5, 1);
    const uint32_t cram_offset = bits(0xE4, 4 * n, 3);
    p.bitmap = n < 2 && bit(0x28, n ? 9 : 1);
    const uint32_t size = bits(0x28, n ? 10 : 2, 2);
    p.bitmap_plane = {bits(0x3C, 4 * n, 3) << 17, (size & 2) ? 1024u : 512u, (size & 1) ? 511u : 255u,
              bits(0x2C, n ? 8 : 0, 3) << 8, bit(0x2C, n ? 12 : 4), bit(0x2C, n ? 13 : 5)};
    p.cells = cell_plane(count, bits(0x3A, 2 * n, 2), 0x40 + 4 * un, bits(0x3C, 4 * n, 3), 0x30 + 2 * un, big, opaque,
                         cram_offset, 2);
    static constexpr uint32_t kRatio[4][2] = {{0x108, 0}, {0x108, 8}, {0x10A, 0}, {0x10A, 8}};
    p.blend = {bits(0xEA, 2 * n, 2), bits(0xEE, 2 * n, 2), bit(0xEC, n), bits(kRatio[n][0], int(kRatio[n][1]), 5),
               bit(0x110, n), bit(0x112, n)};
    if (n >= 2) {
      const uint32_t sx = n == 2 ? 0x90 : 0x94;
      p.scroll_x = bits(sx, 0, 11);
      p.scroll_y = bits(sx + 2, 0, 11);
    } else {
      const uint32_t s = n == 0 ? 0x70 : 0x80;
      // Scroll and zoom are in 1/256 dot: whole dots times 256 plus an eight-bit fraction. A zoom
      // of 256 advances one dot per column.
      p.fixed_scroll_x = bits(s, 0, 11) * 256 + bits(s + 2, 8, 8);
      p.fixed_scroll_y = bits(s + 4, 0, 11) * 256 + bits(s + 6, 8, 8);
      p.zoom_x = bits(s + 8, 0, 3) * 256 + bits(s + 10, 8, 8);
      p.zoom_y = bits(s + 12, 0, 3) * 256 + bits(s + 14, 8, 8);
      p.line_control = bits(0x9A, n ? 8 : 0, 8);
      const uint32_t t = n == 0 ? 0xA0 : 0xA4;
      // The registers count 16-bit words, so the sum is doubled to bytes. Dropping the lowest bit
      // keeps the table on a 4-byte boundary: high part 1 with low part 0x8000 gives 0x30000.
      p.line_table = (bits(t, 0, 3) * 65536 + (reg(t + 2) & 0xFFFE)) * 2;
    }
  }

  // Refreshes what pixel() reads from line_. The native and scaled loops run along rows, so this
  // happens once per native line rather than once per pixel.
  void set_line(int32_t y) const {
    LineState& l = line_;
    l.y = y;
    line_valid_ = true;
    // Again a word address doubled: high part 1 with 0xF800 gives 0x3F000. With the per-line bit
    // set, each line has its own two-byte colour.
    uint32_t a = (bits(0xAC, 0, 2) * 65536 + reg(0xAE)) * 2;
    if (bit(0xAC, 15)) a += 2 * uint32_t(y);
    l.back = {};
    l.back.colour = rgb15(v16(a));
    l.back.ratio = int32_t(bits(0x10E, 8, 5));
    l.back.offset = bit(0x110, 5);
    l.back.offset_set = bit(0x112, 5);
    for (int w = 0; w < 2; ++w) l.window_rows[w] = windows_[w].ys <= y && y <= windows_[w].ye;
    for (int n = 0; n < 2; ++n) {
      const NormalPlane& p = normal_[n];
      uint32_t scroll_x = p.fixed_scroll_x, scroll_y = p.fixed_scroll_y, zoom_x = p.zoom_x;
      const uint32_t control = p.line_control;
      const bool sx = control & 2, sy = control & 4, zx = control & 8;
      const uint32_t items = uint32_t(sx) + uint32_t(sy) + uint32_t(zx);
      if (items != 0) {
        uint32_t a = p.line_table + 4 * items * (uint32_t(y) >> ((control >> 4) & 3));
        // Items lie in the order X scroll, Y scroll, zoom, so a must advance past each one
        // present. The shift turns 16.16 into 1/256 dots: 8 << 16 becomes 2048, or 8 dots. Scrolls
        // add to the register, while the zoom replaces it.
        if (sx) { scroll_x += (v32(a) >> 8) & 0xFFFFFF; a += 4; }
        if (sy) { scroll_y += (v32(a) >> 8) & 0xFFFFFF; a += 4; }
        if (zx) zoom_x = (v32(a) >> 8) & 0x7FF;
      }
      l.scroll_x[n] = scroll_x;
      l.zoom_x[n] = zoom_x;
      l.plane_y[n] = (scroll_y + p.zoom_y * uint32_t(y)) >> 8;
    }
    // Lines past 255 reuse record 255.
    for (int b = 0; b < 2; ++b) l.rbg0[b] = gfx::rbg0_line(table(b != 0), uint32_t(std::min(y, 255)));
  }

  Colour cram_colour(uint32_t n) const {
    if (cram_mode_ >= 2) {
      // Four-byte entries: the flag byte first, then blue, green and red. c8() wraps the address
      // at 4 KiB, which leaves 1024 entries.
      const uint32_t a = 4 * n;
      return {int32_t(c8(a + 3)), int32_t(c8(a + 2)), int32_t(c8(a + 1)), (c8(a) & 0x80) != 0};
    }
    // Mode 0 wraps at 1024 entries and mode 1 at 2048, so number 1024 reads entry 0 in the first
    // and itself in the second.
    const uint32_t index = n & (cram_mode_ * 1024 + 1023);
    return rgb15(c8(2 * index) << 8 | c8(2 * index + 1));
  }

  // Whether window w covers column x of the current line.
  bool in_window(int w, int32_t x) const {
    return line_.window_rows[w] && windows_[w].xs <= x && x <= windows_[w].xe;
  }

  // Each window has an enable bit and a bit that inverts it: control 2 hides the inside of window
  // 0, control 3 the outside. On a line the window does not cross, the inverted form hides the
  // whole line. Bit 7 asks for both windows to agree instead of either. rbg0() also uses the
  // result to choose a parameter table.
  bool masked(uint32_t control, int32_t x) const {
    const bool on0 = control & 2, on1 = control & 8;
    if (!on0 && !on1) return false;
    const bool f0 = on0 && in_window(0, x) != bool(control & 1);
    const bool f1 = on1 && in_window(1, x) != bool(control & 4);
    if (on0 && on1) return (control & 0x80) ? (f0 && f1) : (f0 || f1);
    return on0 ? f0 : f1;
  }

  bool sprite(const Where& w, Candidate& c) const {
    const SpriteSetup& s = sprite_;
    // The wide layer covers the side columns: of the native bounds only the rows remain.
    if (kex1_ == nullptr || (!w.wide && w.x > 511) || w.y > 255 || masked(s.window, window_column(w, w.x)))
      return false;
    // The word is read at sprite_x and sprite_y, which in a scaled picture are output pixels, so
    // the layer has to be as large as the output to cover it.
    if (w.sprite_x >= kex1_width_ || w.sprite_y >= kex1_height_) return false;
    const uint32_t t = kex1_[size_t(w.sprite_y) * size_t(kex1_width_) + size_t(w.sprite_x)];
    if (t == 0) return false;
    Colour colour;
    uint32_t pfield = 0, cfield = 0;
    // Direct-colour words carry no fields, so they keep priority and ratio field 0.
    if (s.rgb && (t & 0x8000)) {
      colour = rgb15(t);
      colour.msb = true;
    } else {
      pfield = (t >> s.split.p_lo) & ((1u << s.split.p_n) - 1);
      cfield = (t >> s.split.c_lo) & ((1u << s.split.c_n) - 1);
      const uint32_t dot = t & ((1u << s.split.dot_n) - 1);
      // Only the dot's own bits count here. Under type 7 the word 0x5200 has priority field 5 but
      // nine zero bits below, and draws nothing.
      if (dot == 0) return false;
      colour = cram_colour(dot + s.cram_base);
    }
    if (options_.colour_layer != nullptr) {
      const uint32_t true_colour =
          options_.colour_layer[size_t(w.sprite_y) * size_t(kex1_width_) + size_t(w.sprite_x)];
      // The top bit marks a replacement colour. It is looked up only for a dot already found
      // visible and changes neither priority nor ratio, but its bit 24 takes part in condition 3
      // below.
      if (true_colour & 0x80000000u) {
        colour = {int32_t((true_colour >> 16) & 0xFF), int32_t((true_colour >> 8) & 0xFF), int32_t(true_colour & 0xFF),
                  (true_colour & 0x01000000u) != 0};
      }
    }
    c.layer = kSprite;
    c.priority = int32_t(s.priority[pfield]);
    if (c.priority == 0) return false;
    c.colour = colour;
    const uint32_t p = uint32_t(c.priority);
    // Priority is compared with the calculation number: at most, equal, or at least. The last
    // condition looks at the colour's top bit instead.
    switch (s.condition) {
      case 0: c.calc = p <= s.number; break;
      case 1: c.calc = p == s.number; break;
      case 2: c.calc = p >= s.number; break;
      default: c.calc = colour.msb; break;
    }
    c.calc = c.calc && s.calc;
    c.ratio = int32_t(s.ratio[cfield]);
    c.offset = s.offset;
    c.offset_set = s.offset_set;
    return true;
  }

  // A dot of the given colour count at a cell's data (A + index) or a bitmap's (base + index);
  // palette_or: the bitmap palette ORed in, else the cell palette added.
  std::optional<Colour> fetch(uint32_t count, uint32_t base, uint32_t index, bool bitmap, uint32_t palette,
                              bool opaque, uint32_t cram_offset) const {
    // An empty result means a transparent dot. With opaque set, dot 0 is looked up like any other,
    // so palette 1 with dot 0 shows entry 16 plus the plane's offset.
    uint32_t number = 0;
    switch (count) {
      case 0: {
        const uint32_t byte = v8(base + index / 2);
        // Two dots share a byte and the even index is the high half. Palette 1 with dot 3 gives
        // number 19.
        const uint32_t nibble = (index & 1) ? (byte & 15) : (byte >> 4);
        if (nibble == 0 && !opaque) return {};
        number = bitmap ? (nibble | palette) : nibble + palette * 16;
        break;
      }
      case 1: {
        const uint32_t byte = v8(base + index);
        if (byte == 0 && !opaque) return {};
        // With 256 colours only the upper three of the seven palette bits count, choosing a block
        // of 256: palette 0x25 gives 0x250 & 0x700 = 0x200.
        number = bitmap ? (byte | palette) : byte + ((palette * 16) & 0x700);
        break;
      }
      case 2:
        number = v16(base + 2 * index) & 0x7FF;
        if (number == 0 && !opaque) return {};
        break;
      // Direct colours skip colour RAM, so neither the palette nor cram_offset applies, and the
      // top bit takes the place of a nonzero dot.
      case 3: {
        const Colour c = rgb15(v16(base + 2 * index));
        if (!c.msb && !opaque) return {};
        return c;
      }
      default: {
        const uint32_t w = v32(base + 4 * index);
        const Colour c{int32_t(w & 0xFF), int32_t((w >> 8) & 0xFF), int32_t((w >> 16) & 0xFF), (w & 0x80000000u) != 0};
        if (!c.msb && !opaque) return {};
        return c;
      }
    }
    return cram_colour(number + cram_offset * 256);
  }

  // The name at a map address, read once for the dots of a cell.
  const Name& name_at(const CellPlane& p, uint32_t address) const {
    if (p.named && p.name_address == address) return p.name;
    p.named = true;
    p.name_address = address;
    Name& n = p.name;
    n = {};
    const uint32_t r = p.control;
    // Two-word names hold all fields themselves. One-word names borrow the special bits and the
    // missing palette or character bits from the control register.
    if (!(r & 0x8000)) {
      const uint32_t w1 = v16(address), w2 = v16(address + 2);
      n.vflip = w1 & 0x8000;
      n.hflip = w1 & 0x4000;
      n.special_priority = w1 & 0x2000;
      n.special_colour = w1 & 0x1000;
      n.palette = w1 & 0x7F;
      n.character = w2 & 0x7FFF;
    } else {
      const uint32_t w = v16(address);
      // With 16 colours the name gives four palette bits and the register three more. Otherwise
      // three bits are placed 16 apart, so that fetch() turns palette 3 into 48 x 16 = 768.
      n.palette = p.count == 0 ? (w >> 12) + ((r >> 5) & 7) * 16 : ((w >> 12) & 7) * 16;
      n.special_colour = r & 0x100;
      n.special_priority = r & 0x200;
      // Bit 14 trades the two flip bits for a longer character number. A 16-dot character fills
      // four cells, so its number is multiplied by 4 and the register supplies the two bits below.
      if (!(r & 0x4000)) {
        n.vflip = w & 0x800;
        n.hflip = w & 0x400;
        n.character = p.size == 8 ? (w & 0x3FF) + (r & 31) * 1024 : ((r >> 2) & 7) * 4096 + (w & 0x3FF) * 4 + (r & 3);
      } else {
        n.character = p.size == 8 ? (w & 0xFFF) + ((r >> 2) & 7) * 4096 : ((r >> 4) & 1) * 16384 + (w & 0xFFF) * 4 + (r & 3);
      }
    }
    return n;
  }

  std::optional<Dot> cell_dot(const CellPlane& p, uint32_t X, uint32_t Y) const {
    if (p.across == 2) {
      X &= 2047;
      Y &= 2047;
    }
    // The extents are powers of two, so the mask wraps the position. A negative RBG0 position
    // arrives as a large unsigned number and lands at the far side: -1 becomes 2047 for four
    // planes of 512 dots.
    const uint32_t xp = X & (p.across * p.pw - 1), yp = Y & (p.across * p.ph - 1);
    const uint32_t plane = (yp >> p.ph_shift) * p.across + (xp >> p.pw_shift);
    // Page within the plane, counted along rows: in a 1024 x 1024 plane, dot (600, 700) is in row
    // 1, column 1, hence page 3.
    uint32_t page = ((yp & (p.ph - 1)) >> 9) << (p.pw_shift - 9);
    if (p.pw == 1024) page += (X & 512) >> 9;
    // Maps, rows and columns are counted in names, then scaled to two or four bytes. For map 1,
    // 8-dot characters and one-word names, dot (9, 17) gives ((64 + 2) x 64 + 1) x 2 = 8450.
    const uint32_t address = (((p.maps[plane] + page) * p.per_row + ((Y & 511) >> p.size_shift)) * p.per_row +
                              ((X & 511) >> p.size_shift)) * ((p.control & 0x8000) ? 2 : 4);
    const Name& n = name_at(p, address);
    uint32_t cx = X & (p.size - 1), cy = Y & (p.size - 1);
    // The flip covers the whole character before the cell is chosen, so a flipped 16-dot character
    // also swaps its four cells.
    if (n.hflip) cx = p.size - 1 - cx;
    if (n.vflip) cy = p.size - 1 - cy;
    const uint32_t cell = (cy >> 3) * 2 + (cx >> 3);
    static constexpr uint32_t kUnits[5] = {1, 2, 4, 4, 8};
    // Character numbers count 32 bytes whatever the format, while a cell takes 32, 64, 128 or 256
    // bytes, so later cells step by kUnits. Dot (15, 15) of a 16-colour character is in cell 3, 96
    // bytes on.
    const uint32_t data = (n.character + cell * kUnits[std::min<uint32_t>(p.count, 4)]) * 32;
    const auto colour = fetch(p.count, data, (cy & 7) * 8 + (cx & 7), false, n.palette, p.opaque, p.cram_offset);
    if (!colour) return {};
    return Dot{*colour, n.special_colour, n.special_priority};
  }

  // Priority and colour calculation of a plane's dot.
  bool plane_candidate(int32_t layer, uint32_t priority, const Dot& dot, const Blend& b, Candidate& c) const {
    // Priority 1 with the special bit clear becomes 0 and hides the dot; priority 2 with it set
    // becomes 3. The test for 0 must therefore follow this line.
    if (b.priority_mode == 1) priority = (priority & 6) | (dot.special_priority ? 1 : 0);
    if (priority == 0) return false;
    // On success each field of c is written, as in sprite(): the slots are reused from pixel to
    // pixel, and one left out would keep an earlier pixel's value.
    c.layer = layer;
    c.priority = int32_t(priority);
    c.colour = dot.colour;
    c.calc = b.calc && (b.colour_mode == 1 ? dot.special_colour : b.colour_mode == 3 ? dot.colour.msb : true);
    c.ratio = int32_t(b.ratio);
    c.offset = b.offset;
    c.offset_set = b.offset_set;
    return true;
  }

  // A bitmap plane's dot at (X, Y) of the plane, its width a power of two.
  std::optional<Dot> bitmap_dot(const Bitmap& b, uint32_t count, bool opaque, uint32_t cram_offset, uint32_t X,
                                uint32_t Y) const {
    const auto colour = fetch(count, b.base, (Y & b.height_mask) * b.width + (X & (b.width - 1)), true, b.palette,
                              opaque, cram_offset);
    if (!colour) return {};
    return Dot{*colour, b.special_colour, b.special_priority};
  }

  // NBGn's candidate; n is a template argument so that each plane's kind is settled when compiled.
  template <int n>
  bool normal(const Where& w, Candidate& c) const {
    const NormalPlane& p = normal_[n];
    int32_t x = w.x;
    const int32_t y = w.y;
    // In the wide picture a HUD plane reads from the column wide_where() found, and yields nothing
    // where there was none. Its windows are tested at that column too.
    if (w.wide && ((options_.hud_layers >> n) & 1)) {
      if (!w.has_hud) return false;
      x = w.hud_x;
    }
    if (!p.shown || masked(p.window, window_column(w, x))) return false;
    uint32_t X = 0, Y = 0;
    if (n >= 2) {
      X = uint32_t(x) + p.scroll_x;
      Y = uint32_t(y) + p.scroll_y;
    } else {
      // Columns left of the display make x negative. The unsigned arithmetic wraps, and after the
      // shift the result is still right modulo 2^24, far more than a plane's width, so the later
      // masks find the proper dot.
      X = (line_.zoom_x[n] * uint32_t(x) + line_.scroll_x[n]) >> 8;
      Y = line_.plane_y[n];
    }
    const std::optional<Dot> dot = p.bitmap ? bitmap_dot(p.bitmap_plane, p.cells.count, p.cells.opaque, p.cells.cram_offset, X, Y)
                                            : cell_dot(p.cells, X, Y);
    if (!dot) return false;
    return plane_candidate(kNbg0 + n, p.priority, *dot, p.blend, c);
  }

  // The native picture's integer position, or the scaled picture's blend of two line records in float32,
  // each operation rounded in the shader's order.
  std::pair<int32_t, int32_t> rbg0_position(const Where& w, bool table_b, bool& near_edge) const {
    if (!w.scaled) {
      const gfx::Rbg0Line& r = line_.rbg0[table_b ? 1 : 0];
      // The sum is formed unsigned, where wrapping is defined, and made signed before the shift,
      // so that positions left of or above the plane round down to negative dots.
      return {int32_t(uint32_t(r.x_start) + uint32_t(r.x_step) * uint32_t(w.x)) >> 16,
              int32_t(uint32_t(r.y_start) + uint32_t(r.y_step) * uint32_t(w.x)) >> 16};
    }
    const uint8_t* table = this->table(table_b);
    const auto [xf, yf] = rbg0_float_position(w, table);
    // Records j and j + 1 are both held to 255, so past the last one a record is blended with
    // itself and the fraction has no effect.
    const uint32_t j = std::min(uint32_t(std::floor(std::max(w.fy, 0.0f))), 255u);
    const gfx::Rbg0Line a = gfx::rbg0_line(table, j), b = gfx::rbg0_line(table, std::min(j + 1, 255u));
    const double fyd = std::max(w.fyd, 0.0);
    const double td = fyd - double(j);
    auto blend_d = [td](int32_t u, int32_t v) { return double(u) + (double(v) - double(u)) * td; };
    const double xd = (blend_d(a.x_start, b.x_start) + blend_d(a.x_step, b.x_step) * w.fxd) / 65536.0;
    const double yd = (blend_d(a.y_start, b.y_start) + blend_d(a.y_step, b.y_step) * w.fxd) / 65536.0;
    // A position near an edge is flagged only if float and double disagree about it. One that
    // float32 holds exactly, such as a plain whole-number step, is left to be compared strictly.
    near_edge = (near_dot_edge(xf) && double(xf) != xd) || (near_dot_edge(yf) && double(yf) != yd);
    return {int32_t(std::floor(xf)), int32_t(std::floor(yf))};
  }

  // The scaled picture's RBG0 position: two line records blended in float32, each operation rounded in the
  // shader's order.
  std::pair<float, float> rbg0_float_position(const Where& w, const uint8_t* table) const {
    const float fy = std::max(w.fy, 0.0f);
    const uint32_t j = std::min(uint32_t(std::floor(fy)), 255u);
    const float t = fy - float(j);
    const gfx::Rbg0Line a = gfx::rbg0_line(table, j), b = gfx::rbg0_line(table, std::min(j + 1, 255u));
    // Difference, product and sum are separate steps, because regrouping them can change the last
    // bit, and near a dot edge that bit decides which dot the floor picks.
    auto blend = [t](int32_t u, int32_t v) {
      const float fu = float(u);
      const float d = float(v) - fu;
      const float dt = d * t;
      return fu + dt;
    };
    const float step_x = blend(a.x_step, b.x_step) * w.fx;
    const float step_y = blend(a.y_step, b.y_step) * w.fx;
    const float xf = (blend(a.x_start, b.x_start) + step_x) / 65536.0f;
    const float yf = (blend(a.y_start, b.y_start) + step_y) / 65536.0f;
    return {xf, yf};
  }

  bool rbg0(const Where& w, bool& near_edge, bool& table_b, Candidate& c) const {
    const Rbg0Plane& p = rbg0_;
    const int32_t x = window_column(w, w.x);
    // Set before the early return, since pixel() passes it on to the filter. Selection 1 means
    // table B, 3 lets the table window choose B where it masks, and the others mean A.
    table_b = p.table_select == 1 || (p.table_select == 3 && masked(p.table_window, x));
    if (!p.shown || masked(p.window, x)) return false;
    const auto [X, Y] = rbg0_position(w, table_b, near_edge);
    return rbg0_at(table_b, X, Y, c);
  }

  const uint8_t* table(bool table_b) const { return tables_.data() + (table_b ? gfx::kRbg0TableBytes : 0); }

  // RBG0's candidate at plane position (X, Y) of parameter table A or B.
  bool rbg0_at(bool table_b, int32_t X, int32_t Y, Candidate& c) const {
    const Rbg0Plane& p = rbg0_;
    const int b = table_b ? 1 : 0;
    const int32_t pw = (p.plane_size[b] & 1) ? 1024 : 512, ph = (p.plane_size[b] & 2) ? 1024 : 512;
    // Limits are tested on the signed position, before the cast below wraps it. Mode 3 stops at
    // 511 even when the plane is 1024 wide.
    if (p.over[b] == 2 && (X < 0 || Y < 0 || X >= 4 * pw || Y >= 4 * ph)) return false;
    if (p.over[b] == 3 && (X < 0 || Y < 0 || X > 511 || Y > 511)) return false;
    const std::optional<Dot> dot = p.bitmap ? bitmap_dot(p.bitmap_planes[b], p.count, p.opaque, p.cram_offset, uint32_t(X), uint32_t(Y))
                                            : cell_dot(p.cells[b], uint32_t(X), uint32_t(Y));
    if (!dot) return false;
    return plane_candidate(kRbg0, p.priority, *dot, p.blend, c);
  }

  // RBG0's colour filtered from the four dots around its sampling point, by bilinear weights renormalised
  // over those that yield; near_half is set where a channel's mean lies within 1/64 of a rounding edge.
  Colour filtered_rbg0(const Where& w, bool table_b, Colour unfiltered, bool& near_half) const {
    const auto [xf, yf] = rbg0_float_position(w, table(table_b));
    // Dot centres lie at half positions, so half a dot is taken off before the floor. Position
    // 10.25 becomes 9.75, which weights dot 9 by 0.25 and dot 10 by 0.75.
    const float ax = xf - 0.5f, ay = yf - 0.5f;
    const float cx = std::floor(ax), cy = std::floor(ay);
    const float fx = ax - cx, fy = ay - cy;
    float sum[3] = {0, 0, 0};
    float weight = 0;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t dx = i & 1, dy = i >> 1;
      Candidate d;
      // Transparent or cut-off neighbours add neither colour nor weight, and dividing by the
      // remaining weight keeps the plane's borders from darkening. With no weight at all the
      // unfiltered colour stands.
      if (!rbg0_at(table_b, int32_t(cx) + dx, int32_t(cy) + dy, d)) continue;
      const float wx = dx ? fx : 1.0f - fx, wy = dy ? fy : 1.0f - fy;
      const float wt = wx * wy;
      const int32_t c[3] = {d.colour.r, d.colour.g, d.colour.b};
      for (int k = 0; k < 3; ++k) {
        const float part = float(c[k]) * wt;
        sum[k] = sum[k] + part;
      }
      weight = weight + wt;
    }
    if (!(weight > 0)) return unfiltered;
    int32_t out[3];
    for (int k = 0; k < 3; ++k) {
      const float mean = sum[k] / weight + 0.5f;
      // The mean already includes the rounding half, so a fraction near 0 or 1 means a tiny
      // arithmetic difference could change the result by one. A mean of 100.495 becomes 100.995
      // here and is flagged.
      const double exact = double(mean) - std::floor(double(mean));
      if (exact < 1.0 / 64 || exact > 1.0 - 1.0 / 64) near_half = true;
      out[k] = int32_t(std::clamp(std::floor(mean), 0.0f, 255.0f));
    }
    return {out[0], out[1], out[2], unfiltered.msb};
  }

  const uint8_t* regs_;
  const uint8_t* vram_;
  const uint8_t* cram_;
  const uint16_t* kex1_;
  int32_t kex1_width_, kex1_height_;
  // The struct is copied, but the colour layer it points to is not, and must last as long as the
  // Composer.
  ScaledKex2Options options_;
  std::vector<uint8_t> tables_;
  bool display_on_ = false;
  uint32_t cram_mode_ = 0;
  WindowArea windows_[2];
  bool add_colours_ = false, second_ratio_ = false;
  int32_t offsets_[2][3] = {};  // colour offset sets A and B, signed per channel
  SpriteSetup sprite_;
  Rbg0Plane rbg0_;
  NormalPlane normal_[4];
  mutable bool line_valid_ = false;
  // The current pixel's layers in the order equal priorities keep: sprite, RBG0, NBG0 to NBG3 (kept here, as
  // clearing them for every pixel costs more than composing most pixels).
  mutable Candidate layers_[6];
  mutable LineState line_;
};

// Ordinary planes take the native pixel by rounding down, while RBG0 samples at the output pixel's
// centre. From 320 to 1280 columns, ox 5 gives x = 1 and fx = 320 x 5.5 / 1280 - 0.5 = 0.875. The
// product is 64-bit so that large pictures do not overflow.
Where scaled_where(int32_t display_width, int32_t display_height, int32_t out_width, int32_t out_height, int32_t ox,
                   int32_t oy) {
  Where w;
  w.x = int32_t(int64_t(display_width) * ox / out_width);
  w.y = int32_t(int64_t(display_height) * oy / out_height);
  w.sprite_x = ox;
  w.sprite_y = oy;
  w.scaled = true;
  w.fx = float(display_width) * (float(ox) + 0.5f) / float(out_width) - 0.5f;
  w.fy = float(display_height) * (float(oy) + 0.5f) / float(out_height) - 0.5f;
  w.fxd = double(display_width) * (double(ox) + 0.5) / double(out_width) - 0.5;
  w.fyd = double(display_height) * (double(oy) + 0.5) / double(out_height) - 0.5;
  return w;
}

// The HUD grid's class of a native column and row: 255 off the grid or without one.
int32_t hud_class(const int32_t* grid, int32_t column, int32_t row) {
  // Each entry covers 4 x 4 native dots, 192 entries to a row, so column 10, row 9 reads entry 2 x
  // 192 + 2 = 386. The value 255 matches none of the classes 0 to 3.
  if (grid == nullptr || column < 0 || column > 767 || row < 0 || row > 255) return 255;
  return grid[(row / 4) * 192 + column / 4];
}

// Scales over the display plus a margin on both sides, then shifts the origin back to the
// display's left edge. With 320 columns and a margin of 50, wide column 30 becomes x = -20. The
// sprite position is not shifted.
Where wide_where(int32_t base_w, int32_t height, const ScaledKex2Options& o, int32_t out_width, int32_t out_height,
                 int32_t ox, int32_t oy) {
  const int32_t wide_w = base_w + 2 * o.margin;
  Where w = scaled_where(wide_w, height, out_width, out_height, ox, oy);
  const int32_t nx = w.x, xb = nx - o.margin;
  w.x = xb;
  w.fx = w.fx - float(o.margin);
  w.fxd = w.fxd - double(o.margin);
  w.wide = true;
  w.base_w = base_w;
  // Squeezes the whole wide picture onto the display's columns: of 420 wide columns, 210 reads
  // column 160 of 320.
  const int32_t stretched = int32_t(int64_t(base_w) * nx / wide_w);
  w.has_hud = true;
  // Mode 2 always stretches and other nonzero modes keep the display's own column. Mode 0 goes on
  // to the grid.
  w.hud_x = o.hud_mode == 2 ? stretched : xb;
  if (o.hud_mode != 0) return w;
  // The grid's first matching class: the left edge, the display, the right edge, stretched.
  const int32_t candidates[4] = {nx, xb, nx - 2 * o.margin, stretched};
  // Each class names the source column that would land on this pixel, and it counts only if the
  // grid gives that column the same class. With a margin of 50, wide column 410 as right edge
  // reads column 310. Lower classes win, and without a grid nothing matches.
  for (int32_t cls = 0; cls < 4; ++cls) {
    const int32_t column = candidates[cls];
    if (column >= 0 && column < base_w && hud_class(o.hud_grid, column, w.y) == cls) {
      w.hud_x = column;
      return w;
    }
  }
  w.has_hud = false;
  return w;
}

}  // namespace

// Decodes the registers and builds both line tables for this one pixel. For many pixels the
// picture function does that work once.
Kex2Pixel reference_kex2_pixel(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                               const uint16_t* kex1, int32_t x, int32_t y) {
  return Composer(regs, vram, cram, kex1).pixel(native_where(x, y));
}

// The sprite layer has to be in the default 512 x 256 layout, because no other size is passed on.
gfx::RgbPicture reference_kex2_picture(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                       const uint16_t* kex1) {
  const Composer composer(regs, vram, cram, kex1);
  const auto [width, height] = gfx::display_size(regs);
  gfx::RgbPicture picture{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Kex2Pixel p = composer.pixel(native_where(x, y));
      uint8_t* out = &picture.rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      out[0] = p.r;
      out[1] = p.g;
      out[2] = p.b;
    }
  }
  return picture;
}


Kex2Pixel reference_scaled_kex2_pixel(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                      const ScaledLayer& layer, int32_t out_width, int32_t out_height, int32_t ox,
                                      int32_t oy) {
  const auto [width, height] = gfx::display_size(regs);
  return Composer(regs, vram, cram, layer.words, layer.width, layer.height)
      .pixel(scaled_where(width, height, out_width, out_height, ox, oy));
}

ScaledKex2Picture reference_scaled_kex2(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                        const ScaledLayer& layer, int32_t out_width, int32_t out_height) {
  return reference_wide_kex2(regs, vram, cram, layer, {}, out_width, out_height);
}

// One Composer serves the whole picture. Successive output rows that fall on the same native line
// share its line state, and each pixel gets one byte telling whether it may be compared exactly.
ScaledKex2Picture reference_wide_kex2(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                      const ScaledLayer& layer, const ScaledKex2Options& options, int32_t out_width,
                                      int32_t out_height) {
  const Composer composer(regs, vram, cram, layer.words, layer.width, layer.height, options);
  const auto [width, height] = gfx::display_size(regs);
  ScaledKex2Picture out;
  out.picture = {out_width, out_height, std::vector<uint8_t>(size_t(out_width) * size_t(out_height) * 3)};
  out.near_dot_edge.assign(size_t(out_width) * size_t(out_height), 0);
  for (int32_t oy = 0; oy < out_height; ++oy) {
    for (int32_t ox = 0; ox < out_width; ++ox) {
      const Where w = options.wide ? wide_where(width, height, options, out_width, out_height, ox, oy)
                                   : scaled_where(width, height, out_width, out_height, ox, oy);
      const Kex2Pixel p = composer.pixel(w);
      const size_t i = size_t(oy) * size_t(out_width) + size_t(ox);
      out.picture.rgb[3 * i] = p.r;
      out.picture.rgb[3 * i + 1] = p.g;
      out.picture.rgb[3 * i + 2] = p.b;
      out.near_dot_edge[i] = p.near_dot_edge ? 1 : 0;
    }
  }
  return out;
}

// Returns an empty string when the pictures agree, otherwise the first difference in row order.
// most_flagged is a share of all pixels: 0.01 tolerates 10 flagged ones in 1000.
std::string scaled_picture_difference(const gfx::RgbPicture& gpu, const ScaledKex2Picture& reference,
                                      double most_flagged) {
  const gfx::RgbPicture& cpu = reference.picture;
  if (gpu.rgb.size() != cpu.rgb.size()) return "the picture is not " + std::to_string(cpu.width) + " x " +
                                                std::to_string(cpu.height);
  size_t flagged = 0;
  for (size_t n = 0; n < reference.near_dot_edge.size(); ++n) {
    // Flagged pixels are counted but not compared. Without the limit below, a picture flagged
    // throughout would pass with nothing checked.
    if (reference.near_dot_edge[n] != 0) {
      ++flagged;
      continue;
    }
    const uint8_t* g = &gpu.rgb[3 * n];
    const uint8_t* c = &cpu.rgb[3 * n];
    if (g[0] == c[0] && g[1] == c[1] && g[2] == c[2]) continue;
    return "pixel (" + std::to_string(n % size_t(cpu.width)) + ", " + std::to_string(n / size_t(cpu.width)) +
           ") gpu " + std::to_string(g[0]) + " " + std::to_string(g[1]) + " " + std::to_string(g[2]) +
           ", reference " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
  }
  if (double(flagged) > most_flagged * double(reference.near_dot_edge.size()))
    return std::to_string(flagged) + " pixels near dot edges";
  return {};
}

}  // namespace kelvarn::test
