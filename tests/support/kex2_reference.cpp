#include "support/kex2_reference.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gfx/rbg0_lines.h"

namespace kelvarn::test {
namespace {

struct Colour {
  int32_t r = 0, g = 0, b = 0;
  bool msb = false;
};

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

Where native_where(int32_t x, int32_t y) { return {x, y, x, y, false, 0, 0, 0, 0}; }

// A window's column: in the wide picture the layer's own column kept within the display.
int32_t window_column(const Where& w, int32_t x) { return w.wide ? std::clamp(x, 0, w.base_w - 1) : x; }

// True when a plane position lies within 1/256 dot of a dot edge.
bool near_dot_edge(float position) {
  return std::fabs(double(position) - std::round(double(position))) < 1.0 / 256;
}

class Composer {
 public:
  // kex1: the sprite layer, kex1_width x kex1_height words, or null.
  Composer(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram, const uint16_t* kex1,
           int32_t kex1_width = 512, int32_t kex1_height = 256, const ScaledKex2Options& options = {})
      : regs_(regs), vram_(vram), cram_(cram), kex1_(kex1), kex1_width_(kex1_width), kex1_height_(kex1_height),
        options_(options) {
    tables_.resize(2 * gfx::kRbg0TableBytes);
    gfx::rbg0_line_tables(regs, vram, tables_.data(), false);
    gfx::rbg0_line_tables(regs, vram, tables_.data() + gfx::kRbg0TableBytes, true);
  }

  Kex2Pixel pixel(const Where& w) const {
    Kex2Pixel out;
    if (!bit(0x00, 15)) return out;
    const Candidate back = back_screen(w.y);
    Candidate top = back;
    Candidate second = back;
    if (auto s = sprite(w)) top = *s;
    bool rbg0_near_edge = false;
    bool table_b = false;
    const std::optional<Candidate> planes[5] = {rbg0(w, rbg0_near_edge, table_b), normal(0, w), normal(1, w),
                                                normal(2, w), normal(3, w)};
    for (const auto& c : planes) {
      if (!c) continue;
      if (top.layer == kBackScreen || c->priority > top.priority) {
        second = top;
        top = *c;
      } else if (second.layer == kBackScreen || c->priority > second.priority) {
        second = *c;
      }
    }
    // The filtered RBG0 colour, where RBG0 is shown or blended under the top.
    bool filter_near_half = false;
    if (options_.plane_filter) {
      if (top.layer == kRbg0) top.colour = filtered_rbg0(w, table_b, top.colour, filter_near_half);
      else if (second.layer == kRbg0 && top.layer != kBackScreen && top.calc)
        second.colour = filtered_rbg0(w, table_b, second.colour, filter_near_half);
    }
    int32_t rgb[3] = {top.colour.r, top.colour.g, top.colour.b};
    const int32_t behind[3] = {second.colour.r, second.colour.g, second.colour.b};
    if (top.layer != kBackScreen && top.calc) {
      const int32_t ratio = bit(0xEC, 9) ? second.ratio : top.ratio;
      for (int i = 0; i < 3; ++i) {
        rgb[i] = bit(0xEC, 8) ? std::min(rgb[i] + behind[i], 255) : ((31 - ratio) * rgb[i] + (ratio + 1) * behind[i]) >> 5;
      }
    }
    if (top.offset) {
      const uint32_t set = top.offset_set ? 0x11A : 0x114;
      for (int i = 0; i < 3; ++i) {
        const uint32_t v = reg(set + 2 * i) & 0x1FF;
        const int32_t add = (v & 0x100) ? int32_t(v) - 512 : int32_t(v);
        rgb[i] = std::clamp(rgb[i] + add, 0, 255);
      }
    }
    out.r = uint8_t(rgb[0]);
    out.g = uint8_t(rgb[1]);
    out.b = uint8_t(rgb[2]);
    out.top = top.layer;
    out.second = second.layer;
    // A neighbouring dot matters unless RBG0 drew a dot that was neither shown nor behind the shown one.
    out.near_dot_edge = (rbg0_near_edge && !(planes[0] && top.layer != kRbg0 && second.layer != kRbg0)) ||
                        filter_near_half;
    return out;
  }

 private:
  uint32_t reg(uint32_t n) const { return uint32_t(regs_[n]) << 8 | regs_[n + 1]; }
  uint32_t bits(uint32_t n, int lo, int count) const { return (reg(n) >> lo) & ((1u << count) - 1); }
  bool bit(uint32_t n, int b) const { return bits(n, b, 1) != 0; }

  uint32_t v8(uint32_t a) const { return vram_[a & 0x7FFFF]; }
  uint32_t v16(uint32_t a) const { return v8(a) << 8 | v8(a + 1); }
  uint32_t v32(uint32_t a) const { return v16(a) << 16 | v16(a + 2); }
  uint32_t c8(uint32_t a) const { return cram_[a & 0xFFF]; }

  Colour cram_colour(uint32_t n) const {
    const uint32_t mode = bits(0x0E, 12, 2);
    if (mode >= 2) {
      const uint32_t a = 4 * n;
      return {int32_t(c8(a + 3)), int32_t(c8(a + 2)), int32_t(c8(a + 1)), (c8(a) & 0x80) != 0};
    }
    const uint32_t index = n & (mode * 1024 + 1023);
    return rgb15(c8(2 * index) << 8 | c8(2 * index + 1));
  }

  bool window_flag(int w, int32_t x, int32_t y) const {
    const uint32_t base = 0xC0 + 8 * w;
    uint32_t xs = bits(base, 0, 10), ys = bits(base + 2, 0, 10), xe = bits(base + 4, 0, 10), ye = bits(base + 6, 0, 10);
    if (!bit(0x00, 1)) {
      xs >>= 1;
      xe >>= 1;
    }
    return int32_t(xs) <= x && x <= int32_t(xe) && int32_t(ys) <= y && y <= int32_t(ye);
  }

  bool masked(uint32_t control, int32_t x, int32_t y) const {
    const bool on0 = control & 2, on1 = control & 8;
    const bool f0 = window_flag(0, x, y) != bool(control & 1);
    const bool f1 = window_flag(1, x, y) != bool(control & 4);
    if (on0 && on1) return (control & 0x80) ? (f0 && f1) : (f0 || f1);
    if (on0) return f0;
    if (on1) return f1;
    return false;
  }

  Candidate back_screen(int32_t y) const {
    uint32_t a = (bits(0xAC, 0, 2) * 65536 + reg(0xAE)) * 2;
    if (bit(0xAC, 15)) a += 2 * uint32_t(y);
    Candidate c;
    c.colour = rgb15(v16(a));
    c.ratio = int32_t(bits(0x10E, 8, 5));
    c.offset = bit(0x110, 5);
    c.offset_set = bit(0x112, 5);
    return c;
  }

  std::optional<Candidate> sprite(const Where& w) const {
    // The wide layer covers the side columns: of the native bounds only the rows remain.
    if (kex1_ == nullptr || (!w.wide && w.x > 511) || w.y > 255 ||
        masked(bits(0xD4, 8, 8), window_column(w, w.x), w.y))
      return {};
    if (w.sprite_x >= kex1_width_ || w.sprite_y >= kex1_height_) return {};
    const uint32_t t = kex1_[size_t(w.sprite_y) * size_t(kex1_width_) + size_t(w.sprite_x)];
    if (t == 0) return {};
    Colour colour;
    uint32_t pfield = 0, cfield = 0;
    if (bit(0xE0, 5) && (t & 0x8000)) {
      colour = rgb15(t);
      colour.msb = true;
    } else {
      struct Split { int p_lo, p_n, c_lo, c_n, dot_n; };
      static constexpr Split kTypes[8] = {{14, 2, 11, 3, 11}, {13, 3, 11, 2, 11}, {14, 1, 11, 3, 11},
                                          {13, 2, 11, 2, 11}, {13, 2, 10, 3, 10}, {12, 3, 11, 1, 11},
                                          {12, 3, 10, 2, 10}, {12, 3, 9, 3, 9}};
      const Split s = kTypes[std::min<uint32_t>(bits(0xE0, 0, 4), 7)];
      pfield = (t >> s.p_lo) & ((1u << s.p_n) - 1);
      cfield = (t >> s.c_lo) & ((1u << s.c_n) - 1);
      const uint32_t dot = t & ((1u << s.dot_n) - 1);
      if (dot == 0) return {};
      colour = cram_colour(dot + bits(0xE6, 4, 3) * 256);
    }
    if (options_.colour_layer != nullptr) {
      const uint32_t true_colour =
          options_.colour_layer[size_t(w.sprite_y) * size_t(kex1_width_) + size_t(w.sprite_x)];
      if (true_colour & 0x80000000u) {
        colour = {int32_t((true_colour >> 16) & 0xFF), int32_t((true_colour >> 8) & 0xFF), int32_t(true_colour & 0xFF),
                  (true_colour & 0x01000000u) != 0};
      }
    }
    Candidate c;
    c.layer = kSprite;
    c.priority = int32_t(bits(0xF0 + 2 * (pfield >> 1), (pfield & 1) ? 8 : 0, 3));
    if (c.priority == 0) return {};
    c.colour = colour;
    const uint32_t n = bits(0xE0, 8, 3);
    const uint32_t p = uint32_t(c.priority);
    switch (bits(0xE0, 12, 2)) {
      case 0: c.calc = p <= n; break;
      case 1: c.calc = p == n; break;
      case 2: c.calc = p >= n; break;
      default: c.calc = colour.msb; break;
    }
    c.calc = c.calc && bit(0xEC, 6);
    c.ratio = int32_t(bits(0x100 + 2 * (cfield >> 1), (cfield & 1) ? 8 : 0, 5));
    c.offset = bit(0x110, 6);
    c.offset_set = bit(0x112, 6);
    return c;
  }

  // A dot of the given colour count at a cell's data (A + index) or a bitmap's (base + index);
  // palette_or: the bitmap palette ORed in, else the cell palette added.
  std::optional<Colour> fetch(uint32_t count, uint32_t base, uint32_t index, bool bitmap, uint32_t palette,
                              bool opaque, uint32_t cram_offset) const {
    uint32_t number = 0;
    switch (count) {
      case 0: {
        const uint32_t byte = v8(base + index / 2);
        const uint32_t nibble = (index & 1) ? (byte & 15) : (byte >> 4);
        if (nibble == 0 && !opaque) return {};
        number = bitmap ? (nibble | palette) : nibble + palette * 16;
        break;
      }
      case 1: {
        const uint32_t byte = v8(base + index);
        if (byte == 0 && !opaque) return {};
        number = bitmap ? (byte | palette) : byte + ((palette * 16) & 0x700);
        break;
      }
      case 2:
        number = v16(base + 2 * index) & 0x7FF;
        if (number == 0 && !opaque) return {};
        break;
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

  struct CellPlane {
    uint32_t count, plane_size, first_map, map_offset, name_control;
    bool big_characters, opaque;
    uint32_t cram_offset;
    int maps_across;  // 2 for the normal planes, 4 for RBG0
  };

  std::optional<Dot> cell_dot(const CellPlane& p, uint32_t X, uint32_t Y) const {
    const uint32_t pw = (p.plane_size & 1) ? 1024 : 512;
    const uint32_t ph = (p.plane_size & 2) ? 1024 : 512;
    const uint32_t across = uint32_t(p.maps_across);
    if (across == 2) {
      X &= 2047;
      Y &= 2047;
    }
    const uint32_t xp = X & (across * pw - 1), yp = Y & (across * ph - 1);
    const uint32_t plane = (yp / ph) * across + xp / pw;
    uint32_t map = bits(p.first_map + 2 * (plane >> 1), (plane & 1) ? 8 : 0, 6) + p.map_offset * 64;
    if (pw == 1024) map &= ~1u;
    if (ph == 1024) map &= ~2u;
    uint32_t page = ((yp & (ph - 1)) >> 9) * (pw / 512);
    if (pw == 1024) page += (X & 512) >> 9;
    const uint32_t size = p.big_characters ? 16 : 8;
    const uint32_t per_row = p.big_characters ? 32 : 64;
    const uint32_t r = reg(p.name_control);
    const bool one_word = r & 0x8000;
    const uint32_t address = (((map + page) * per_row + (Y & 511) / size) * per_row + (X & 511) / size) * (one_word ? 2 : 4);
    bool vflip = false, hflip = false;
    Dot dot;
    uint32_t palette = 0, character = 0;
    if (!one_word) {
      const uint32_t w1 = v16(address), w2 = v16(address + 2);
      vflip = w1 & 0x8000;
      hflip = w1 & 0x4000;
      dot.special_priority = w1 & 0x2000;
      dot.special_colour = w1 & 0x1000;
      palette = w1 & 0x7F;
      character = w2 & 0x7FFF;
    } else {
      const uint32_t n = v16(address);
      palette = p.count == 0 ? (n >> 12) + ((r >> 5) & 7) * 16 : ((n >> 12) & 7) * 16;
      dot.special_colour = r & 0x100;
      dot.special_priority = r & 0x200;
      if (!(r & 0x4000)) {
        vflip = n & 0x800;
        hflip = n & 0x400;
        character = size == 8 ? (n & 0x3FF) + (r & 31) * 1024 : ((r >> 2) & 7) * 4096 + (n & 0x3FF) * 4 + (r & 3);
      } else {
        character = size == 8 ? (n & 0xFFF) + ((r >> 2) & 7) * 4096 : ((r >> 4) & 1) * 16384 + (n & 0xFFF) * 4 + (r & 3);
      }
    }
    uint32_t cx = X & (size - 1), cy = Y & (size - 1);
    if (hflip) cx = size - 1 - cx;
    if (vflip) cy = size - 1 - cy;
    const uint32_t cell = (cy >> 3) * 2 + (cx >> 3);
    static constexpr uint32_t kUnits[5] = {1, 2, 4, 4, 8};
    const uint32_t data = (character + cell * kUnits[std::min<uint32_t>(p.count, 4)]) * 32;
    const auto colour = fetch(p.count, data, (cy & 7) * 8 + (cx & 7), false, palette, p.opaque, p.cram_offset);
    if (!colour) return {};
    dot.colour = *colour;
    return dot;
  }

  // Priority and colour calculation of a plane's dot.
  std::optional<Candidate> plane_candidate(int32_t layer, uint32_t priority, const Dot& dot, uint32_t priority_mode,
                                           uint32_t colour_mode, bool calc_enable, uint32_t ratio, bool offset,
                                           bool offset_set) const {
    if (priority_mode == 1) priority = (priority & 6) | (dot.special_priority ? 1 : 0);
    if (priority == 0) return {};
    Candidate c;
    c.layer = layer;
    c.priority = int32_t(priority);
    c.colour = dot.colour;
    c.calc = calc_enable && (colour_mode == 1 ? dot.special_colour : colour_mode == 3 ? dot.colour.msb : true);
    c.ratio = int32_t(ratio);
    c.offset = offset;
    c.offset_set = offset_set;
    return c;
  }

  std::optional<Candidate> normal(int n, const Where& w) const {
    int32_t x = w.x;
    const int32_t y = w.y;
    if (w.wide && ((options_.hud_layers >> n) & 1)) {
      if (!w.has_hud) return {};
      x = w.hud_x;
    }
    const uint32_t priority = bits(0xF8 + 2 * (n >> 1), (n & 1) ? 8 : 0, 3);
    if (!bit(0x20, n) || priority == 0 ||
        masked(bits(0xD0 + 2 * (n >> 1), (n & 1) ? 8 : 0, 8), window_column(w, x), y))
      return {};
    const bool opaque = bit(0x20, 8 + n);
    static constexpr int kSizeBit[4] = {0, 8, 0, 4};
    const bool big = bit(n < 2 ? 0x28 : 0x2A, kSizeBit[n]);
    const uint32_t count = n == 0 ? bits(0x28, 4, 3) : n == 1 ? bits(0x28, 12, 2) : bits(0x2A, n == 2 ? 1 : 5, 1);
    uint32_t X = 0, Y = 0;
    if (n >= 2) {
      const uint32_t sx = n == 2 ? 0x90 : 0x94;
      X = uint32_t(x) + bits(sx, 0, 11);
      Y = uint32_t(y) + bits(sx + 2, 0, 11);
    } else {
      const uint32_t s = n == 0 ? 0x70 : 0x80;
      uint32_t scroll_x = bits(s, 0, 11) * 256 + bits(s + 2, 8, 8);
      uint32_t scroll_y = bits(s + 4, 0, 11) * 256 + bits(s + 6, 8, 8);
      uint32_t zoom_x = bits(s + 8, 0, 3) * 256 + bits(s + 10, 8, 8);
      const uint32_t zoom_y = bits(s + 12, 0, 3) * 256 + bits(s + 14, 8, 8);
      const uint32_t control = bits(0x9A, n ? 8 : 0, 8);
      const bool sx = control & 2, sy = control & 4, zx = control & 8;
      const uint32_t items = uint32_t(sx) + uint32_t(sy) + uint32_t(zx);
      if (items != 0) {
        const uint32_t t = n == 0 ? 0xA0 : 0xA4;
        const uint32_t table = (bits(t, 0, 3) * 65536 + (reg(t + 2) & 0xFFFE)) * 2;
        uint32_t a = table + 4 * items * (uint32_t(y) >> ((control >> 4) & 3));
        if (sx) { scroll_x += (v32(a) >> 8) & 0xFFFFFF; a += 4; }
        if (sy) { scroll_y += (v32(a) >> 8) & 0xFFFFFF; a += 4; }
        if (zx) zoom_x = (v32(a) >> 8) & 0x7FF;
      }
      X = (zoom_x * uint32_t(x) + scroll_x) >> 8;
      Y = (scroll_y + zoom_y * uint32_t(y)) >> 8;
    }
    const uint32_t cram_offset = bits(0xE4, 4 * n, 3);
    std::optional<Dot> dot;
    if (n < 2 && bit(0x28, n ? 9 : 1)) {
      const uint32_t size = bits(0x28, n ? 10 : 2, 2);
      const uint32_t width = (size & 2) ? 1024 : 512;
      const uint32_t height_mask = (size & 1) ? 511 : 255;
      const uint32_t palette = bits(0x2C, n ? 8 : 0, 3) << 8;
      const auto colour = fetch(count, bits(0x3C, 4 * n, 3) << 17, (Y & height_mask) * width + (X & (width - 1)),
                                true, palette, opaque, cram_offset);
      if (colour) dot = Dot{*colour, bit(0x2C, n ? 12 : 4), bit(0x2C, n ? 13 : 5)};
    } else {
      dot = cell_dot({count, bits(0x3A, 2 * n, 2), 0x40 + 4u * n, bits(0x3C, 4 * n, 3), 0x30 + 2u * n, big, opaque,
                      cram_offset, 2},
                     X, Y);
    }
    if (!dot) return {};
    static constexpr uint32_t kRatio[4][2] = {{0x108, 0}, {0x108, 8}, {0x10A, 0}, {0x10A, 8}};
    return plane_candidate(kNbg0 + n, priority, *dot, bits(0xEA, 2 * n, 2), bits(0xEE, 2 * n, 2), bit(0xEC, n),
                           bits(kRatio[n][0], int(kRatio[n][1]), 5), bit(0x110, n), bit(0x112, n));
  }

  // The native picture's integer position, or the scaled picture's blend of two line records in float32,
  // each operation rounded in the shader's order.
  std::pair<int32_t, int32_t> rbg0_position(const Where& w, const uint8_t* table, bool& near_edge) const {
    if (!w.scaled) {
      const gfx::Rbg0Line r = gfx::rbg0_line(table, uint32_t(std::min(w.y, 255)));
      return {int32_t(uint32_t(r.x_start) + uint32_t(r.x_step) * uint32_t(w.x)) >> 16,
              int32_t(uint32_t(r.y_start) + uint32_t(r.y_step) * uint32_t(w.x)) >> 16};
    }
    const auto [xf, yf] = rbg0_float_position(w, table);
    // Where no step of the float chain rounded (it equals the same chain in double), the GPU has the same
    // position whatever its rounding; only rounded positions near a dot edge are in doubt.
    const uint32_t j = std::min(uint32_t(std::floor(std::max(w.fy, 0.0f))), 255u);
    const gfx::Rbg0Line a = gfx::rbg0_line(table, j), b = gfx::rbg0_line(table, std::min(j + 1, 255u));
    const double fyd = std::max(w.fyd, 0.0);
    const double td = fyd - double(j);
    auto blend_d = [td](int32_t u, int32_t v) { return double(u) + (double(v) - double(u)) * td; };
    const double xd = (blend_d(a.x_start, b.x_start) + blend_d(a.x_step, b.x_step) * w.fxd) / 65536.0;
    const double yd = (blend_d(a.y_start, b.y_start) + blend_d(a.y_step, b.y_step) * w.fxd) / 65536.0;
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

  std::optional<Candidate> rbg0(const Where& w, bool& near_edge, bool& table_b) const {
    const int32_t x = window_column(w, w.x), y = w.y;
    const uint32_t select = bits(0xB0, 0, 2);
    table_b = select == 1 || (select == 3 && masked(bits(0xD6, 0, 8), x, y));
    if (!bit(0x20, 4) || bits(0xFC, 0, 3) == 0 || masked(bits(0xD4, 0, 8), x, y)) return {};
    const auto [X, Y] = rbg0_position(w, table(table_b), near_edge);
    return rbg0_at(table_b, X, Y);
  }

  const uint8_t* table(bool table_b) const { return tables_.data() + (table_b ? gfx::kRbg0TableBytes : 0); }

  // RBG0's candidate at plane position (X, Y) of parameter table A or B.
  std::optional<Candidate> rbg0_at(bool table_b, int32_t X, int32_t Y) const {
    const uint32_t priority = bits(0xFC, 0, 3);
    const uint32_t plane_size = bits(0x3A, table_b ? 12 : 8, 2);
    const uint32_t over = bits(0x3A, table_b ? 14 : 10, 2);
    const int32_t pw = (plane_size & 1) ? 1024 : 512, ph = (plane_size & 2) ? 1024 : 512;
    if (over == 2 && (X < 0 || Y < 0 || X >= 4 * pw || Y >= 4 * ph)) return {};
    if (over == 3 && (X < 0 || Y < 0 || X > 511 || Y > 511)) return {};
    const bool opaque = bit(0x20, 12);
    const uint32_t count = bits(0x2A, 12, 3);
    const uint32_t base = bits(0x3E, table_b ? 4 : 0, 3);
    const uint32_t cram_offset = bits(0xE6, 0, 3);
    std::optional<Dot> dot;
    if (bit(0x2A, 9)) {
      const uint32_t height = bit(0x2A, 10) ? 512 : 256;
      const auto colour = fetch(count, base << 17, (uint32_t(Y) & (height - 1)) * 512 + (uint32_t(X) & 511), true,
                                bits(0x2E, 0, 3) << 8, opaque, cram_offset);
      if (colour) dot = Dot{*colour, bit(0x2E, 4), bit(0x2E, 5)};
    } else {
      dot = cell_dot({count, plane_size, table_b ? 0x60u : 0x50u, base, 0x38, bit(0x2A, 8), opaque, cram_offset, 4},
                     uint32_t(X), uint32_t(Y));
    }
    if (!dot) return {};
    return plane_candidate(kRbg0, priority, *dot, bits(0xEA, 8, 2), bits(0xEE, 8, 2), bit(0xEC, 4),
                           bits(0x10C, 0, 5), bit(0x110, 4), bit(0x112, 4));
  }

  // RBG0's colour filtered from the four dots around its sampling point, by bilinear weights renormalised
  // over those that yield; near_half is set where a channel's mean lies within 1/64 of a rounding edge.
  Colour filtered_rbg0(const Where& w, bool table_b, Colour unfiltered, bool& near_half) const {
    const auto [xf, yf] = rbg0_float_position(w, table(table_b));
    const float ax = xf - 0.5f, ay = yf - 0.5f;
    const float cx = std::floor(ax), cy = std::floor(ay);
    const float fx = ax - cx, fy = ay - cy;
    float sum[3] = {0, 0, 0};
    float weight = 0;
    for (int32_t i = 0; i < 4; ++i) {
      const int32_t dx = i & 1, dy = i >> 1;
      const auto d = rbg0_at(table_b, int32_t(cx) + dx, int32_t(cy) + dy);
      if (!d) continue;
      const float wx = dx ? fx : 1.0f - fx, wy = dy ? fy : 1.0f - fy;
      const float wt = wx * wy;
      const int32_t c[3] = {d->colour.r, d->colour.g, d->colour.b};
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
  ScaledKex2Options options_;
  std::vector<uint8_t> tables_;
};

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
  if (grid == nullptr || column < 0 || column > 767 || row < 0 || row > 255) return 255;
  return grid[(row / 4) * 192 + column / 4];
}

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
  const int32_t stretched = int32_t(int64_t(base_w) * nx / wide_w);
  w.has_hud = true;
  w.hud_x = o.hud_mode == 2 ? stretched : xb;
  if (o.hud_mode != 0) return w;
  // The grid's first matching class: the left edge, the display, the right edge, stretched.
  const int32_t candidates[4] = {nx, xb, nx - 2 * o.margin, stretched};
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

Kex2Pixel reference_kex2_pixel(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                               const uint16_t* kex1, int32_t x, int32_t y) {
  return Composer(regs, vram, cram, kex1).pixel(native_where(x, y));
}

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

std::string scaled_picture_difference(const gfx::RgbPicture& gpu, const ScaledKex2Picture& reference,
                                      double most_flagged) {
  const gfx::RgbPicture& cpu = reference.picture;
  if (gpu.rgb.size() != cpu.rgb.size()) return "the picture is not " + std::to_string(cpu.width) + " x " +
                                                std::to_string(cpu.height);
  size_t flagged = 0;
  for (size_t n = 0; n < reference.near_dot_edge.size(); ++n) {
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
