// The console-exact KEX2 picture: every pixel composed from the field's raw video RAM, colour RAM and
// register block (all big-endian as the guest stores them), the two RBG0 line tables the CPU works out
// and the KEX1 sprite layer. Integer rules throughout; the one float step is the division by 255.
// With KEX2_SCALED defined (kex2x.hlsl) the same rules compose a picture of another output size: each
// output pixel takes the native pixel it falls in, its sprite word from the scaled KEX1 layer at the output
// position, and RBG0 sampled between native positions in floating point.
// KEX2_WIDE (kex2w.hlsl) widens the scaled picture by `margin` columns on each side of the console's display:
// the planes run on into the side columns, and the HUD planes of `hud_layers` take their columns from the
// widescreen HUD grid (or the HUD mode) so that the HUD stays at the picture's edges. KEX2_COLOUR
// (kex2xc.hlsl, kex2wc.hlsl) takes the sprites' true colour from the KEX1 colour layer where it has one and,
// with `plane_filter`, filters RBG0's dots bilinearly.
#define RHI_HEAP_RANGE 8
#include "rhi.hlsli"
#include "kex2_set_up.hlsli"

// A pipeline specialised for a field's set-up holds its set-up registers and the sprite layer's presence as
// constants, so that the compiler drops the code of every layer, mode and window the set-up leaves off (lavapipe
// runs every branch under a mask, so code that is turned off costs as much as code that runs).
[[vk::constant_id(0)]] const uint kSpecialised = 0;
[[vk::constant_id(1)]] const uint kHasSprite = 0;
[[vk::constant_id(2)]] const uint kSpriteIndex = 0;
#define KEX2_SET_UP_CONSTANT(id, n) [[vk::constant_id(id)]] const uint kSetUp##n = 0;
KEX2_SET_UP_REGISTERS(KEX2_SET_UP_CONSTANT)

#ifdef KEX2_SCALED
struct Frame {
  uint has_sprite;
  uint sprite_index;
  uint2 out_size;
  uint2 disp_size;
  uint2 sprite_size;
#ifdef KEX2_WIDE
  uint margin;      // extra columns on each side
  uint base_w;      // the console's display width
  uint hud_layers;  // bit n: NBGn is placed as HUD
  uint hud_mode;    // 0 by the HUD grid, 2 stretched, else moved with the display
#endif
#ifdef KEX2_COLOUR
  uint color_index;
  uint plane_filter;
#endif
};
#else
struct Frame {
  uint has_sprite;
  uint sprite_index;
  uint frame_pad0;
  uint frame_pad1;
};
#endif
RHI_CONSTANTS(Frame, frame);

// Where one output pixel reads: native x and y (wide: x is the display column, left of 0 or right of the
// display in the side columns), the sprite layer position, scaled, RBG0's native sampling position and, wide,
// the HUD planes' column where there is one.
struct Pixel {
  int x;
  int y;
  int2 sprite_at;
  float2 f;
  int hud_x;
  bool has_hud;
};

RHI_T(0) ByteAddressBuffer vram;
RHI_T(1) ByteAddressBuffer cram;
RHI_T(2) ByteAddressBuffer regs;
RHI_T(4) ByteAddressBuffer rot_lines;
#ifdef KEX2_WIDE
RHI_T(5) ByteAddressBuffer hud_grid;  // 192 x 64 cells of 4 x 4 native dots, one class each
#endif

// The register block's 0x120 bytes as 18 flat words of four, word k the big-endian word at offset 4k: the
// vertex stage reads the block once for the triangle, so that a pixel's register reads are no buffer loads.
#define KEX2_REGISTER_QUADS 18
struct Screen {
  float4 position : SV_Position;
  nointerpolation uint4 registers[KEX2_REGISTER_QUADS] : REGISTERS;
};

Screen vs_main(uint vertex : SV_VertexID) {
  const float2 corners[3] = {float2(-1, 1), float2(3, 1), float2(-1, -3)};
  Screen o;
  o.position = float4(corners[vertex], 0, 1);
  [unroll] for (uint k = 0; k < KEX2_REGISTER_QUADS; ++k) {
    o.registers[k] = uint4(RHI_LOAD_BE32(regs, 16u * k), RHI_LOAD_BE32(regs, 16u * k + 4u),
                           RHI_LOAD_BE32(regs, 16u * k + 8u), RHI_LOAD_BE32(regs, 16u * k + 12u));
  }
  return o;
}

static uint4 registers[KEX2_REGISTER_QUADS];

// Register n (even, below 0x120); n must be a constant for the read to stay a register of the shader, or to be
// the specialised set-up's constant.
uint reg(uint n) {
#define KEX2_SET_UP_READ(id, m) \
  if (kSpecialised != 0 && n == m) return kSetUp##m;
  KEX2_SET_UP_REGISTERS(KEX2_SET_UP_READ)
  return (registers[n >> 4][(n >> 2) & 3u] >> (16u - 8u * (n & 2u))) & 0xFFFFu;
}
// Whether the picture has a sprite layer.
bool has_sprite() { return (kSpecialised != 0 ? kHasSprite : frame.has_sprite) != 0; }
// The sprite layer's heap entry.
uint sprite_index() { return kSpecialised != 0 ? kSpriteIndex : frame.sprite_index; }
// Register first + 2 x index, index below count: the constant-index reads chosen by index.
uint reg_at(uint first, uint count, uint index) {
  uint r = 0;
  [unroll] for (uint i = 0; i < count; ++i) {
    if (index == i) r = reg(first + 2u * i);
  }
  return r;
}
uint field(uint n, uint lo, uint count) { return (reg(n) >> lo) & ((1u << count) - 1u); }
bool flag(uint n, uint b) { return field(n, b, 1) != 0; }
uint vram16(uint a) { return RHI_LOAD_BE16(vram, a & 0x7FFFEu); }
uint vram32(uint a) { return RHI_LOAD_BE32(vram, a & 0x7FFFCu); }

// A colour with its top bit.
struct Rgb {
  uint3 c;
  bool msb;
};

Rgb from15(uint v) {
  Rgb o;
  o.c = uint3(v & 31u, (v >> 5) & 31u, (v >> 10) & 31u) * 8u;
  o.msb = (v & 0x8000u) != 0;
  return o;
}

Rgb from24(uint w) {  // the big-endian word: MSB byte, then B, G, R
  Rgb o;
  o.c = uint3(w & 0xFFu, (w >> 8) & 0xFFu, (w >> 16) & 0xFFu);
  o.msb = (w & 0x80000000u) != 0;
  return o;
}

// Entry n of colour RAM, read as the one aligned word that holds it in either entry size.
Rgb colour_ram(uint n) {
  const uint mode = field(0x0E, 12, 2);
  const uint a = mode >= 2 ? (4u * n) & 0xFFCu : (2u * (n & (mode * 1024u + 1023u))) & 0xFFEu;
  const uint w = RHI_LOAD_BE32(cram, a & 0xFFCu);
  return mode >= 2 ? from24(w) : from15((w >> (16u - 8u * (a & 2u))) & 0xFFFFu);
}

bool in_window(uint w, int x, int y) {
  const uint base = 0xC0u + 8u * w;
  uint xs = field(base, 0, 10), ys = field(base + 2u, 0, 10), xe = field(base + 4u, 0, 10), ye = field(base + 6u, 0, 10);
  if (!flag(0x00, 1)) {
    xs >>= 1;
    xe >>= 1;
  }
  return int(xs) <= x && x <= int(xe) && int(ys) <= y && y <= int(ye);
}

// True where the layer's window control byte hides it.
bool hidden(uint control, int x, int y) {
  const bool on0 = (control & 2u) != 0, on1 = (control & 8u) != 0;
  const bool f0 = in_window(0, x, y) != ((control & 1u) != 0);
  const bool f1 = in_window(1, x, y) != ((control & 4u) != 0);
  if (on0 && on1) return (control & 0x80u) != 0 ? (f0 && f1) : (f0 || f1);
  if (on0) return f0;
  if (on1) return f1;
  return false;
}

// The column a layer's window test uses: in the wide picture its own column kept within the display.
int window_x(int x) {
#ifdef KEX2_WIDE
  return clamp(x, 0, int(frame.base_w) - 1);
#else
  return x;
#endif
}

struct Layer {
  bool valid;
  int id;  // -1 back screen, 0 sprite, 1 RBG0, 2 to 5 NBG0 to NBG3
  uint priority;
  Rgb colour;
  bool calc;
  uint ratio;
  bool offset;
  uint offset_set;
};

Layer nothing() {
  Layer l;
  l.valid = false;
  l.id = -1;
  l.priority = 0;
  l.colour.c = uint3(0, 0, 0);
  l.colour.msb = false;
  l.calc = false;
  l.ratio = 0;
  l.offset = false;
  l.offset_set = 0;
  return l;
}

Layer back_screen(int y) {
  uint a = (field(0xAC, 0, 2) * 65536u + reg(0xAE)) * 2u;
  if (flag(0xAC, 15)) a += 2u * uint(y);
  Layer l = nothing();
  l.valid = true;
  l.colour = from15(vram16(a));
  l.ratio = field(0x10E, 8, 5);
  l.offset = flag(0x110, 5);
  l.offset_set = field(0x112, 5, 1);
  return l;
}

Layer sprite_layer(Pixel p) {
  Layer l = nothing();
#ifdef KEX2_WIDE
  // The wide layer covers the side columns too: of the native bounds only the rows remain.
  if (!has_sprite() || p.y > 255 || hidden(field(0xD4, 8, 8), window_x(p.x), p.y)) return l;
#else
  if (!has_sprite() || p.x > 511 || p.y > 255 || hidden(field(0xD4, 8, 8), p.x, p.y)) return l;
#endif
#ifdef KEX2_SCALED
  if (any(uint2(p.sprite_at) >= frame.sprite_size)) return l;
#endif
  const uint t = rhiHeapLoadUint(sprite_index(), p.sprite_at, 0).r;
  if (t == 0) return l;
  uint pfield = 0, cfield = 0;
  Rgb c;
  if (flag(0xE0, 5) && (t & 0x8000u) != 0) {
    c = from15(t);
    c.msb = true;
  } else {
    uint p_lo = 12, p_n = 3, c_lo = 9, c_n = 3, dot_n = 9;
    switch (min(field(0xE0, 0, 4), 7u)) {
      case 0: p_lo = 14; p_n = 2; c_lo = 11; c_n = 3; dot_n = 11; break;
      case 1: p_lo = 13; p_n = 3; c_lo = 11; c_n = 2; dot_n = 11; break;
      case 2: p_lo = 14; p_n = 1; c_lo = 11; c_n = 3; dot_n = 11; break;
      case 3: p_lo = 13; p_n = 2; c_lo = 11; c_n = 2; dot_n = 11; break;
      case 4: p_lo = 13; p_n = 2; c_lo = 10; c_n = 3; dot_n = 10; break;
      case 5: p_lo = 12; p_n = 3; c_lo = 11; c_n = 1; dot_n = 11; break;
      case 6: p_lo = 12; p_n = 3; c_lo = 10; c_n = 2; dot_n = 10; break;
      default: break;
    }
    pfield = (t >> p_lo) & ((1u << p_n) - 1u);
    cfield = (t >> c_lo) & ((1u << c_n) - 1u);
    const uint dot = t & ((1u << dot_n) - 1u);
    if (dot == 0) return l;
    c = colour_ram(dot + field(0xE6, 4, 3) * 256u);
  }
#ifdef KEX2_COLOUR
  // A filtered true colour drawn with the word replaces the word's colour; its fields stay the word's.
  const uint true_colour = rhiHeapLoadUint(frame.color_index, p.sprite_at, 0).r;
  if ((true_colour & 0x80000000u) != 0) {
    c.c = uint3((true_colour >> 16) & 0xFFu, (true_colour >> 8) & 0xFFu, true_colour & 0xFFu);
    c.msb = (true_colour & 0x01000000u) != 0;
  }
#endif
  l.priority = (reg_at(0xF0, 4, pfield >> 1) >> ((pfield & 1u) * 8u)) & 7u;
  if (l.priority == 0) return l;
  l.valid = true;
  l.id = 0;
  l.colour = c;
  const uint n = field(0xE0, 8, 3);
  const uint condition = field(0xE0, 12, 2);
  bool calc = c.msb;
  if (condition == 0) calc = l.priority <= n;
  if (condition == 1) calc = l.priority == n;
  if (condition == 2) calc = l.priority >= n;
  l.calc = calc && flag(0xEC, 6);
  l.ratio = (reg_at(0x100, 4, cfield >> 1) >> ((cfield & 1u) * 8u)) & 31u;
  l.offset = flag(0x110, 6);
  l.offset_set = field(0x112, 6, 1);
  return l;
}

// A plane's dot: its colour, whether it is there, and the special bits that came with it.
struct Dot {
  bool valid;
  Rgb colour;
  bool special_colour;
  bool special_priority;
};

// Where a plane's dot lies: `count` colours at data + index; cells add the palette, bitmaps OR it in. The
// special bits come with the dot.
struct DotAt {
  uint data;
  uint index;
  bool bitmap;
  uint palette;
  bool special_colour;
  bool special_priority;
};

// The dot at `at`, of 4, 8, 11 (in 16), 15 or 24 bits, read as the one aligned word that holds it.
Dot fetch_dot(uint count, DotAt at, bool opaque, uint cram_offset) {
  const uint bits_log2 = count == 0 ? 2u : count == 1 ? 3u : count <= 3 ? 4u : 5u;
  const uint bit = at.index << bits_log2;
  const uint a = at.data + (bit >> 3);
  const uint bits = 1u << bits_log2;
  const uint w = vram32(a);
  const uint v = bits == 32u ? w : (w >> (32u - bits - (8u * (a & 3u) + (bit & 7u)))) & ((1u << bits) - 1u);
  const uint palette = at.palette;
  const uint number = count == 0 ? (at.bitmap ? (v | palette) : v + palette * 16u)
                    : count == 1 ? (at.bitmap ? (v | palette) : v + ((palette * 16u) & 0x700u))
                                 : v & 0x7FFu;
  Dot d;
  d.special_colour = at.special_colour;
  d.special_priority = at.special_priority;
  if (count >= 3) {
    d.colour = count == 3 ? from15(v) : from24(v);
    d.valid = d.colour.msb || opaque;
  } else {
    d.colour = colour_ram(number + cram_offset * 256u);
    d.valid = (count == 2 ? number : v) != 0 || opaque;
  }
  return d;
}

// A bitmap's dot at data + index, the palette ORed in.
DotAt bitmap_dot(uint data, uint index, uint palette, bool special_colour, bool special_priority) {
  DotAt at;
  at.data = data;
  at.index = index;
  at.bitmap = true;
  at.palette = palette;
  at.special_colour = special_colour;
  at.special_priority = special_priority;
  return at;
}

// The plane's map numbers are the registers from first_map: `maps` of them, of which the layout's start at
// index first_index.
DotAt cell_dot(uint count, uint plane_size, uint first_map, uint maps, uint first_index, uint map_offset,
               uint name_control, bool big, uint across, uint X, uint Y) {
  // Shifts, not divisions: the vector units have no integer division.
  const uint pw_shift = (plane_size & 1u) != 0 ? 10u : 9u, ph_shift = (plane_size & 2u) != 0 ? 10u : 9u;
  const uint pw = 1u << pw_shift, ph = 1u << ph_shift;
  if (across == 2) {
    X &= 2047u;
    Y &= 2047u;
  }
  const uint xp = X & (across * pw - 1u), yp = Y & (across * ph - 1u);
  const uint plane = (yp >> ph_shift) * across + (xp >> pw_shift);
  uint map = ((reg_at(first_map, maps, first_index + (plane >> 1)) >> ((plane & 1u) * 8u)) & 63u) + map_offset * 64u;
  if (pw == 1024u) map &= ~1u;
  if (ph == 1024u) map &= ~2u;
  uint page = ((yp & (ph - 1u)) >> 9) << (pw_shift - 9u);
  if (pw == 1024u) page += (X & 512u) >> 9;
  const uint size_shift = big ? 4u : 3u;
  const uint size = 1u << size_shift;
  const uint per_row = big ? 32u : 64u;
  const uint r = reg(name_control);
  const bool one_word = (r & 0x8000u) != 0;
  const uint address =
      (((map + page) * per_row + ((Y & 511u) >> size_shift)) * per_row + ((X & 511u) >> size_shift)) * (one_word ? 2u : 4u);
  bool vflip = false, hflip = false, sp = false, sc = false;
  uint palette = 0, character = 0;
  // One aligned word holds the name of either size.
  const uint name_word = vram32(address);
  if (!one_word) {
    const uint w1 = name_word >> 16, w2 = name_word & 0xFFFFu;
    vflip = (w1 & 0x8000u) != 0;
    hflip = (w1 & 0x4000u) != 0;
    sp = (w1 & 0x2000u) != 0;
    sc = (w1 & 0x1000u) != 0;
    palette = w1 & 0x7Fu;
    character = w2 & 0x7FFFu;
  } else {
    const uint n = (name_word >> (16u - 8u * (address & 2u))) & 0xFFFFu;
    palette = count == 0 ? (n >> 12) + ((r >> 5) & 7u) * 16u : ((n >> 12) & 7u) * 16u;
    sc = (r & 0x100u) != 0;
    sp = (r & 0x200u) != 0;
    if ((r & 0x4000u) == 0) {
      vflip = (n & 0x800u) != 0;
      hflip = (n & 0x400u) != 0;
      character = size == 8u ? (n & 0x3FFu) + (r & 31u) * 1024u : ((r >> 2) & 7u) * 4096u + (n & 0x3FFu) * 4u + (r & 3u);
    } else {
      character = size == 8u ? (n & 0xFFFu) + ((r >> 2) & 7u) * 4096u
                             : ((r >> 4) & 1u) * 16384u + (n & 0xFFFu) * 4u + (r & 3u);
    }
  }
  uint cx = X & (size - 1u), cy = Y & (size - 1u);
  if (hflip) cx = size - 1u - cx;
  if (vflip) cy = size - 1u - cy;
  const uint cell = (cy >> 3) * 2u + (cx >> 3);
  const uint units = count == 0 ? 1u : count == 1 ? 2u : count <= 3 ? 4u : 8u;
  DotAt at;
  at.data = (character + cell * units) * 32u;
  at.index = (cy & 7u) * 8u + (cx & 7u);
  at.bitmap = false;
  at.palette = palette;
  at.special_colour = sc;
  at.special_priority = sp;
  return at;
}

Layer plane_layer(int id, uint priority, Dot d, uint priority_mode, uint colour_mode, bool calc_on, uint ratio,
                  bool offset, uint offset_set) {
  Layer l = nothing();
  if (!d.valid) return l;
  if (priority_mode == 1) priority = (priority & 6u) | (d.special_priority ? 1u : 0u);
  if (priority == 0) return l;
  l.valid = true;
  l.id = id;
  l.priority = priority;
  l.colour = d.colour;
  l.calc = calc_on && (colour_mode == 1 ? d.special_colour : colour_mode == 3 ? d.colour.msb : true);
  l.ratio = ratio;
  l.offset = offset;
  l.offset_set = offset_set;
  return l;
}

Layer normal_plane(uint n, Pixel p) {
  int x = p.x;
  const int y = p.y;
#ifdef KEX2_WIDE
  if (((frame.hud_layers >> n) & 1u) != 0) {
    if (!p.has_hud) return nothing();
    x = p.hud_x;
  }
#endif
  const uint pair = 2u * (n >> 1), half = (n & 1u) * 8u;
  const uint priority = field(0xF8u + pair, half, 3);
  if (!flag(0x20, n) || priority == 0 || hidden(field(0xD0u + pair, half, 8), window_x(x), y)) return nothing();
  const bool opaque = flag(0x20, 8u + n);
  const bool big = n == 0 ? flag(0x28, 0) : n == 1 ? flag(0x28, 8) : n == 2 ? flag(0x2A, 0) : flag(0x2A, 4);
  const uint count = n == 0 ? field(0x28, 4, 3) : n == 1 ? field(0x28, 12, 2) : field(0x2A, n == 2 ? 1u : 5u, 1);
  uint X, Y;
  if (n >= 2) {
    const uint s = n == 2 ? 0x90u : 0x94u;
    X = uint(x) + field(s, 0, 11);
    Y = uint(y) + field(s + 2u, 0, 11);
  } else {
    const uint s = n == 0 ? 0x70u : 0x80u;
    uint scroll_x = field(s, 0, 11) * 256u + field(s + 2u, 8, 8);
    uint scroll_y = field(s + 4u, 0, 11) * 256u + field(s + 6u, 8, 8);
    uint zoom_x = field(s + 8u, 0, 3) * 256u + field(s + 10u, 8, 8);
    const uint zoom_y = field(s + 12u, 0, 3) * 256u + field(s + 14u, 8, 8);
    const uint control = field(0x9A, half, 8);
    const bool lx = (control & 2u) != 0, ly = (control & 4u) != 0, lz = (control & 8u) != 0;
    const uint items = (lx ? 1u : 0u) + (ly ? 1u : 0u) + (lz ? 1u : 0u);
    if (items != 0) {
      const uint t = n == 0 ? 0xA0u : 0xA4u;
      uint a = (field(t, 0, 3) * 65536u + (reg(t + 2u) & 0xFFFEu)) * 2u + 4u * items * (uint(y) >> ((control >> 4) & 3u));
      if (lx) { scroll_x += (vram32(a) >> 8) & 0xFFFFFFu; a += 4u; }
      if (ly) { scroll_y += (vram32(a) >> 8) & 0xFFFFFFu; a += 4u; }
      if (lz) zoom_x = (vram32(a) >> 8) & 0x7FFu;
    }
    X = (zoom_x * uint(x) + scroll_x) >> 8;
    Y = (scroll_y + zoom_y * uint(y)) >> 8;
  }
  DotAt at;
  if (n < 2 && flag(0x28, n == 0 ? 1u : 9u)) {
    const uint size = field(0x28, n == 0 ? 2u : 10u, 2);
    const uint width = (size & 2u) != 0 ? 1024u : 512u;
    const uint height_mask = (size & 1u) != 0 ? 511u : 255u;
    at = bitmap_dot(field(0x3C, 4u * n, 3) << 17, (Y & height_mask) * width + (X & (width - 1u)),
                    field(0x2C, half, 3) << 8, flag(0x2C, half + 4u), flag(0x2C, half + 5u));
  } else {
    at = cell_dot(count, field(0x3A, 2u * n, 2), 0x40u + 4u * n, 2u, 0u, field(0x3C, 4u * n, 3), 0x30u + 2u * n, big,
                  2u, X, Y);
  }
  const Dot d = fetch_dot(count, at, opaque, field(0xE4, 4u * n, 3));
  return plane_layer(2 + int(n), priority, d, field(0xEA, 2u * n, 2), field(0xEE, 2u * n, 2), flag(0xEC, n),
                     field(n < 2 ? 0x108u : 0x10Au, half, 5), flag(0x110, n), field(0x112, n, 1));
}

#ifdef KEX2_SCALED
// RBG0's plane position for the pixel in floating point, from two line records blended.
float2 rbg0_position_f(Pixel p, bool table_b) {
  const uint table = table_b ? 256u : 0u;
  // Two line records blended, then the position in float: every step is marked precise so that no
  // multiply-add is fused and the result is the one worked out on the CPU.
  const float fy = max(p.f.y, 0.0);
  const uint j = min(uint(floor(fy)), 255u);
  precise const float t = fy - float(j);
  const float4 a = float4(asint(rot_lines.Load4((table + j) * 16u)));
  const float4 b = float4(asint(rot_lines.Load4((table + min(j + 1u, 255u)) * 16u)));
  precise const float4 r = a + (b - a) * t;
  precise const float xf = (r.x + r.z * p.f.x) / 65536.0;
  precise const float yf = (r.y + r.w * p.f.x) / 65536.0;
  return float2(xf, yf);
}
#endif

// RBG0's plane position for the pixel from its line records (X start, Y start, X step, Y step).
int2 rbg0_position(Pixel p, bool table_b) {
#ifdef KEX2_SCALED
  return int2(floor(rbg0_position_f(p, table_b)));
#else
  const uint table = table_b ? 256u : 0u;
  const uint4 r = rot_lines.Load4((table + uint(min(p.y, 255))) * 16u);
  return int2(int(r.x + r.z * uint(p.x)) >> 16, int(r.y + r.w * uint(p.x)) >> 16);
#endif
}

// RBG0's candidate at plane position (X, Y) of parameter table A or B.
Layer rbg0_at(bool table_b, int X, int Y) {
  const uint priority = field(0xFC, 0, 3);
  const uint plane_size = field(0x3A, table_b ? 12u : 8u, 2);
  const uint over = field(0x3A, table_b ? 14u : 10u, 2);
  const int pw = (plane_size & 1u) != 0 ? 1024 : 512, ph = (plane_size & 2u) != 0 ? 1024 : 512;
  if (over == 2 && (X < 0 || Y < 0 || X >= 4 * pw || Y >= 4 * ph)) return nothing();
  if (over == 3 && (X < 0 || Y < 0 || X > 511 || Y > 511)) return nothing();
  const bool opaque = flag(0x20, 12);
  const uint count = field(0x2A, 12, 3);
  const uint base = field(0x3E, table_b ? 4u : 0u, 3);
  DotAt at;
  if (flag(0x2A, 9)) {
    const uint height = flag(0x2A, 10) ? 512u : 256u;
    at = bitmap_dot(base << 17, (uint(Y) & (height - 1u)) * 512u + (uint(X) & 511u), field(0x2E, 0, 3) << 8,
                    flag(0x2E, 4), flag(0x2E, 5));
  } else {
    at = cell_dot(count, plane_size, 0x50u, 16u, table_b ? 8u : 0u, base, 0x38u, flag(0x2A, 8), 4u, uint(X), uint(Y));
  }
  const Dot d = fetch_dot(count, at, opaque, field(0xE6, 0, 3));
  return plane_layer(1, priority, d, field(0xEA, 8, 2), field(0xEE, 8, 2), flag(0xEC, 4), field(0x10C, 0, 5),
                     flag(0x110, 4), field(0x112, 4, 1));
}

// RBG0's candidate for the pixel; table_b tells which parameter table it used.
Layer rotating_plane(Pixel p, out bool table_b) {
  const int x = window_x(p.x), y = p.y;
  const uint select = field(0xB0, 0, 2);
  table_b = select == 1 || (select == 3 && hidden(field(0xD6, 0, 8), x, y));
  if (!flag(0x20, 4) || field(0xFC, 0, 3) == 0 || hidden(field(0xD4, 0, 8), x, y)) return nothing();
  const int2 position = rbg0_position(p, table_b);
  return rbg0_at(table_b, position.x, position.y);
}

#ifdef KEX2_COLOUR
// RBG0's colour filtered: the four dots around the sampling point weighted bilinearly, those that yield
// nothing left out; the unfiltered colour when none yields.
uint3 filtered_rbg0(Pixel p, bool table_b, uint3 unfiltered) {
  precise const float2 at = rbg0_position_f(p, table_b) - 0.5;
  const float2 corner = floor(at);
  precise const float2 fr = at - corner;
  const int2 origin = int2(corner);
  precise float3 sum = float3(0, 0, 0);
  precise float weight = 0;
  for (uint i = 0; i < 4; ++i) {
    const int2 offset = int2(i & 1u, i >> 1);
    const Layer d = rbg0_at(table_b, origin.x + offset.x, origin.y + offset.y);
    if (!d.valid) continue;
    precise const float w = (offset.x != 0 ? fr.x : 1.0 - fr.x) * (offset.y != 0 ? fr.y : 1.0 - fr.y);
    sum += float3(d.colour.c) * w;
    weight += w;
  }
  if (!(weight > 0)) return unfiltered;
  precise const float3 mean = sum / weight + 0.5;
  return uint3(clamp(floor(mean), 0.0, 255.0));
}
#endif

// A plane's candidate taken into the top two layers; the earlier layer wins at equal priority.
void rank(Layer c, inout Layer top, inout Layer second) {
  if (!c.valid) return;
  if (top.id == -1 || c.priority > top.priority) {
    second = top;
    top = c;
  } else if (second.id == -1 || c.priority > second.priority) {
    second = c;
  }
}

float4 compose(Pixel p) {
  if (!flag(0x00, 15)) return float4(0, 0, 0, 1);
  const Layer back = back_screen(p.y);
  Layer top = back, second = back;
  const Layer s = sprite_layer(p);
  if (s.valid) top = s;
  bool table_b = false;
  rank(rotating_plane(p, table_b), top, second);
  rank(normal_plane(0, p), top, second);
  rank(normal_plane(1, p), top, second);
  rank(normal_plane(2, p), top, second);
  rank(normal_plane(3, p), top, second);
#ifdef KEX2_COLOUR
  if (frame.plane_filter != 0) {
    if (top.id == 1) top.colour.c = filtered_rbg0(p, table_b, top.colour.c);
    else if (second.id == 1 && top.id != -1 && top.calc) second.colour.c = filtered_rbg0(p, table_b, second.colour.c);
  }
#endif
  int3 rgb = int3(top.colour.c);
  if (top.id != -1 && top.calc) {
    const int3 behind = int3(second.colour.c);
    if (flag(0xEC, 8)) {
      rgb = min(rgb + behind, int3(255, 255, 255));
    } else {
      const int ratio = int(flag(0xEC, 9) ? second.ratio : top.ratio);
      rgb = ((31 - ratio) * rgb + (ratio + 1) * behind) >> 5;
    }
  }
  if (top.offset) {
    const uint3 v = top.offset_set != 0 ? uint3(field(0x11A, 0, 9), field(0x11C, 0, 9), field(0x11E, 0, 9))
                                        : uint3(field(0x114, 0, 9), field(0x116, 0, 9), field(0x118, 0, 9));
    const int3 add = int3(v) - int3((v & 0x100u) != 0) * 512;
    rgb = clamp(rgb + add, int3(0, 0, 0), int3(255, 255, 255));
  }
  return float4(float3(rgb) / 255.0, 1);
}

#ifdef KEX2_WIDE
// The HUD grid's class at a native column and row; 255 off the grid.
uint hud_class(int column, int row) {
  if (column < 0 || column > 767 || row > 255) return 255u;
  return hud_grid.Load(((uint(row) >> 2) * 192u + (uint(column) >> 2)) * 4u);
}

// The column the HUD planes read at wide column nx (display column xb): by the HUD mode, or the grid's
// first matching class: kept at the left edge, moved with the display, kept at the right edge, stretched.
void place_hud(inout Pixel p, int nx, int xb) {
  const int base_w = int(frame.base_w), margin = int(frame.margin);
  const int stretched = int(frame.base_w * uint(nx) / frame.disp_size.x);
  p.has_hud = true;
  p.hud_x = xb;
  if (frame.hud_mode == 2u) p.hud_x = stretched;
  if (frame.hud_mode != 0u) return;
  const int right = nx - 2 * margin;
  if (nx < base_w && hud_class(nx, p.y) == 0u) p.hud_x = nx;
  else if (xb >= 0 && xb < base_w && hud_class(xb, p.y) == 1u) p.hud_x = xb;
  else if (right >= 0 && right < base_w && hud_class(right, p.y) == 2u) p.hud_x = right;
  else if (hud_class(stretched, p.y) == 3u) p.hud_x = stretched;
  else p.has_hud = false;
}
#endif

float4 ps_main(Screen screen) : SV_Target0 {
  registers = screen.registers;
  const int2 at = int2(screen.position.xy);
  Pixel p;
  p.hud_x = 0;
  p.has_hud = false;
#ifdef KEX2_SCALED
  const uint2 native = frame.disp_size * uint2(at) / frame.out_size;
  p.x = int(native.x);
  p.y = int(native.y);
  precise const float2 f = float2(frame.disp_size) * (float2(at) + 0.5) / float2(frame.out_size) - 0.5;
  p.f = f;
#ifdef KEX2_WIDE
  // The planes run on into the side columns: RBG0 is sampled at its display position too.
  p.x = int(native.x) - int(frame.margin);
  precise const float fxb = f.x - float(frame.margin);
  p.f.x = fxb;
  place_hud(p, int(native.x), p.x);
#endif
#else
  p.x = at.x;
  p.y = at.y;
  p.f = float2(0, 0);
#endif
  p.sprite_at = at;
  return compose(p);
}
