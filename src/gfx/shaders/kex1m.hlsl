// The modern polygons drawn into the scaled KEX1 frame buffer: each polygon's four camera-space corners
// become a fan of ten triangles (dilated by half a native dot where asked), each pixel finds its place on the
// polygon, takes the KEX1 texel and colour rules of the command it stands for, and passes a per-pixel depth
// test with polygon classes (plain, particle, car body, wheel). Without ordered views every fragment is
// appended to its pixel's list and the resolve pass replays each list in a fixed order.
//
// Variants by macro: KEX1M_LISTS appends fragments instead of testing depth; KEX1M_BILINEAR also writes a
// filtered true colour into the KEX1 colour layer (second target).
#define RHI_HEAP_RANGE 8
#include "rhi.hlsli"

struct Poly {
  float4 corner[4];  // x, y, z and half_y, part, solid, fade
  int kind;
  uint pmod;
  uint colr;
  uint srca;
  uint tex_w;
  uint tex_h;
  uint flip;
  uint gouraud_on;
  uint4 gouraud;
  float focal;
  float cx;
  float cy;
  float near_plane;
  int4 clip;
  float bias;
  uint seen;
  uint anchor;
  uint order;
  int4 native_clip;
};

struct Frame {
  uint2 native_size;
  uint fb_width;
  float tolerance;
  uint grow;
  uint frag_capacity;
  uint counters;
#ifdef KEX1M_BILINEAR
  uint max_taps;
  uint filter_flags;
#endif
};
RHI_CONSTANTS(Frame, frame);

RHI_T(0) ByteAddressBuffer vram;
RHI_T(1) StructuredBuffer<Poly> polys;
RHI_U(0) RWByteAddressBuffer zbuf;
RHI_U(1) RWByteAddressBuffer frags;
#ifdef KEX1M_BILINEAR
RHI_T(2) ByteAddressBuffer cram;
RHI_T(3) ByteAddressBuffer regs;
#endif

static const uint kEmptyDepth = 0x7F61B1E6u;  // 3.0e38
static const uint kNoFragment = 0xFFFFFFFFu;
static const uint kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

uint vram16(uint a) { return RHI_LOAD_BE16(vram, a & 0x7FFFEu); }

#include "kex1_texel.hlsli"

// The polygon's fields that the pixel stage reads travel with its vertices as flat values: a software
// device gives every pixel a triangle's flat values at once, where reading them from the polygon buffer
// would fetch each field pixel by pixel.
struct Varyings {
  float4 position : SV_Position;
  float3 view : VIEW;
  nointerpolation uint poly : POLY;
  nointerpolation float4 corner0 : CORNER0;
  nointerpolation float4 corner1 : CORNER1;
  nointerpolation float4 corner2 : CORNER2;
  nointerpolation float4 corner3 : CORNER3;
  nointerpolation uint4 drawing : DRAWING;  // kind, pmod, colr, srca
  nointerpolation uint4 texels : TEXELS;  // tex_w, tex_h, flip, gouraud_on
  nointerpolation uint4 gouraud : GOURAUD;
  nointerpolation int4 clip : CLIP;
  nointerpolation uint2 depth_state : DEPTH_STATE;  // seen, the bits of bias
};

// The fields the pixel stage reads, put on a vertex.
void carry_fields(Poly p, inout Varyings r) {
  r.corner0 = p.corner[0];
  r.corner1 = p.corner[1];
  r.corner2 = p.corner[2];
  r.corner3 = p.corner[3];
  r.drawing = uint4(asuint(p.kind), p.pmod, p.colr, p.srca);
  r.texels = uint4(p.tex_w, p.tex_h, p.flip, p.gouraud_on);
  r.gouraud = p.gouraud;
  r.clip = p.clip;
  r.depth_state = uint2(p.seen, asuint(p.bias));
}

// The polygon as the pixel stage sees it: the carried fields, the others (projection, placement) zero.
Poly carried_poly(Varyings v) {
  Poly p = (Poly)0;
  p.corner[0] = v.corner0;
  p.corner[1] = v.corner1;
  p.corner[2] = v.corner2;
  p.corner[3] = v.corner3;
  p.kind = asint(v.drawing.x);
  p.pmod = v.drawing.y;
  p.colr = v.drawing.z;
  p.srca = v.drawing.w;
  p.tex_w = v.texels.x;
  p.tex_h = v.texels.y;
  p.flip = v.texels.z;
  p.gouraud_on = v.texels.w;
  p.gouraud = v.gouraud;
  p.clip = v.clip;
  p.seen = v.depth_state.x;
  p.bias = asfloat(v.depth_state.y);
  return p;
}

float2 projected(Poly p, uint c) {
  const float4 v = p.corner[c & 3u];
  return float2(v.x * p.focal / v.z, -v.y * p.focal / v.z);
}

// The half-dot offset of corner c's sub-position q, pushing the polygon's outline outwards; 0 when the
// polygon has no area or the corner's edges have no length.
float2 dilation(Poly p, uint c, uint q) {
  float2 P[4];
  for (uint i = 0; i < 4u; ++i) P[i] = projected(p, i);
  float area = 0;
  for (uint i = 0; i < 4u; ++i) area += P[i].x * P[(i + 1u) & 3u].y - P[(i + 1u) & 3u].x * P[i].y;
  if (abs(area) < 1e-6) return float2(0, 0);
  const float a = area > 0 ? 1.0 : -1.0;
  const float2 here = P[c], before = P[(c + 3u) & 3u], after = P[(c + 1u) & 3u], across = P[(c + 2u) & 3u];
  float2 E = here - before, F = after - here;
  if (dot(E, E) <= 1e-12) {
    const float2 o = here - across;
    if (dot(o, o) > dot(E, E)) E = o;
  }
  if (dot(F, F) <= 1e-12) {
    const float2 o = across - here;
    if (dot(o, o) > dot(F, F)) F = o;
  }
  if (dot(E, E) <= 1e-12) {
    const float2 o = here - after;
    if (dot(o, o) > dot(E, E)) E = o;
  }
  if (dot(F, F) <= 1e-12) {
    const float2 o = before - here;
    if (dot(o, o) > dot(F, F)) F = o;
  }
  if (dot(E, E) <= 1e-12 || dot(F, F) <= 1e-12) return float2(0, 0);
  const float2 ne = normalize(float2(E.y, -E.x)), nf = normalize(float2(F.y, -F.x));
  float2 d = a * ne;
  if (q == 2u) d = a * nf;
  if (q == 1u) {
    const float2 sum = ne + nf;
    if (dot(sum, sum) >= 1e-12) d = a * sum;
  }
  return float2(d.x >= 0 ? 0.5 : -0.5, d.y >= 0 ? 0.5 : -0.5);
}

Varyings vs_main(uint vertex : SV_VertexID) {
  const uint index = vertex / 30u, v = vertex % 30u;
  const Poly p = polys[index];
  const uint t = v / 3u, j = v % 3u;
  const uint k = j == 0u ? 0u : j + t;
  const uint c = k / 3u, q = k % 3u;
  float3 at = p.corner[c].xyz;
  const float nearest = min(min(p.corner[0].z, p.corner[1].z), min(p.corner[2].z, p.corner[3].z));
  if ((frame.grow != 0u || (p.seen & 4u) != 0u) && nearest > p.near_plane) {
    const float2 o = dilation(p, c, q);
    at.x += o.x * at.z / p.focal;
    at.y -= o.y * at.z / p.focal;
  }
  Varyings r;
  r.view = at;
  r.poly = index;
  carry_fields(p, r);
  const float2 native = float2(frame.native_size);
  r.position = float4(2.0 * (at.x * p.focal + p.cx * at.z) / native.x - at.z,
                      at.z - 2.0 * (p.cy * at.z - at.y * p.focal) / native.y, p.near_plane / 2.0, at.z);
  if (p.seen == 0u || ((p.seen & 2u) != 0u && frame.grow != 0u)) r.position = float4(0, 0, -1, 1);
  return r;
}

float cross2(float2 a, float2 b) { return a.x * b.y - a.y * b.x; }

// The two coordinates the surface is inverted in: those across the normal's largest component.
float2 plane_of(float3 v, uint axes) { return axes == 0u ? v.yz : axes == 1u ? v.xz : v.xy; }

// The point's (s, t) on the bilinear surface through the corners, both clamped to 0..1.
float2 surface_at(Poly p, float3 view) {
  const float3 c0 = p.corner[0].xyz, c1 = p.corner[1].xyz, c2 = p.corner[2].xyz, c3 = p.corner[3].xyz;
  const float3 n = abs(cross(c2 - c0, c3 - c1));
  const uint axes = n.x >= n.y && n.x >= n.z ? 0u : n.y >= n.z ? 1u : 2u;
  const float2 e = plane_of(c1 - c0, axes), f = plane_of(c3 - c0, axes);
  const float2 g = plane_of(c0 - c1 + c2 - c3, axes), h = plane_of(view - c0, axes);
  const float k2 = cross2(g, f), k1 = cross2(e, f) + cross2(h, g), k0 = cross2(h, e);
  float t;
  if (abs(k2) < 1e-6 * max(abs(k1), 1e-20)) {
    t = -k0 / k1;
  } else {
    const float r = sqrt(max(k1 * k1 - 4.0 * k2 * k0, 0.0));
    const float t1 = (-k1 - r) / (2.0 * k2), t2 = (r - k1) / (2.0 * k2);
    t = abs(t1 - 0.5) <= abs(t2 - 0.5) ? t1 : t2;
  }
  const float2 d = e + g * t;
  const float s = abs(d.x) >= abs(d.y) ? (h.x - f.x * t) / d.x : (h.y - f.y * t) / d.y;
  return saturate(float2(s, t));
}

// The texel at (column, row) of a textured polygon, mirrored by its flip bits; an untextured polygon's
// every texel is its colour.
bool texel_word(Poly p, uint column, uint row, out uint word) {
  if (p.kind != 0) {
    word = p.colr & 0xFFFFu;
    return true;
  }
  if ((p.flip & 1u) != 0u) column = p.tex_w - 1u - column;
  if ((p.flip & 2u) != 0u) row = p.tex_h - 1u - row;
  return kex1_texel(p.pmod, p.colr, p.srca, row * p.tex_w + column, word);
}

// The nearest texel of (s, t).
bool nearest_word(Poly p, float2 st, out uint word) {
  const uint column = min(uint(floor(st.x * float(p.tex_w))), max(p.tex_w, 1u) - 1u);
  const uint row = min(uint(floor(st.y * float(p.tex_h))), max(p.tex_h, 1u) - 1u);
  return texel_word(p, column, row, word);
}

// The gouraud shading at one (s, t): whether it applies and each channel's table value, worked out once for
// every texel a pixel takes.
struct Shade {
  bool on;
  int3 g;
};

Shade shade_at(Poly p, float2 st) {
  Shade shade;
  shade.on = (p.pmod & 7u) == 4u && p.gouraud_on != 0u;
  for (uint c = 0; c < 3u; ++c) {
    const float4 g = float4((p.gouraud >> (5u * c)) & 31u);
    const float value = lerp(lerp(g.x, g.w, st.y), lerp(g.y, g.z, st.y), st.x);
    shade.g[c] = clamp(int(floor(value + 0.5)), 0, 31);
  }
  return shade;
}

// A word with the gouraud shading applied.
uint shaded(Shade shade, uint word) {
  if (!shade.on || (word & 0x8000u) == 0u) return word;
  uint out_word = word & 0x8000u;
  for (uint c = 0; c < 3u; ++c) {
    const uint shift = 5u * c;
    out_word |= uint(clamp(int((word >> shift) & 31u) + shade.g[c] - 16, 0, 31)) << shift;
  }
  return out_word;
}

bool is_particle(Poly p) { return p.corner[1].w != 0; }

// A pixel's depth facts: z with its class bits cleared, the particle's height H and its raised depth.
struct Depth {
  float z;
  float zp;
  float height;
};

Depth depth_of(Poly p, float3 view, float2 st) {
  Depth d;
  d.z = asfloat(asuint(view.z) & ~3u);
  d.height = 0;
  if (is_particle(p)) {
    const float2 c = 2.0 * st - 1.0;
    d.height = round(sqrt(saturate(1.0 - dot(c, c))) * 65535.0) / 65535.0;
  }
  d.zp = d.z + d.height * p.bias;
  return d;
}

// The depth test of a fragment over the stored word: whether it is visible, and the word it leaves.
bool depth_test(Poly p, Depth d, uint stored_word, bool grow, out uint written) {
  float stored = asfloat(stored_word);
  if (grow) stored = abs(stored);
  else if (stored < 0) stored = 3.0e38;
  const uint stored_class = stored >= 1e38 ? 0u : stored_word & 3u;
  const float car = p.corner[2].w;
  const bool particle = is_particle(p);
  bool hidden;
  if (particle && stored_class >= 2u) hidden = d.zp > stored;
  else if (car != 0 && stored_class == 1u) hidden = d.z > stored;
  else if (car > 1.5 && stored_class == 3u) hidden = d.z > stored + frame.tolerance;
  else if (car != 0 && stored_class >= 2u) hidden = d.z > stored + min(frame.tolerance, stored / 256.0);
  else hidden = d.z - p.bias > stored + frame.tolerance;
  const uint cls = particle ? 1u : car > 1.5 ? 3u : car != 0 ? 2u : 0u;
  written = ((asuint(particle ? d.zp : d.z) & ~3u) | cls) | (grow ? 0x80000000u : 0u);
  return !hidden;
}

uint depth_address(uint2 pixel) { return (frame.fb_width * pixel.y + pixel.x) * 4u; }

#ifdef KEX1M_BILINEAR
uint reg(uint n) { return RHI_LOAD_BE16(regs, n); }
uint field(uint n, uint lo, uint count) { return (reg(n) >> lo) & ((1u << count) - 1u); }

// The KEX2 registers that turn a KEX1 word into a colour, read once for every texel a pixel takes.
struct ColourRules {
  bool rgb_words;     // sprite words with the top bit are RGB
  uint sprite_type;   // sprite data type, 0 to 7
  uint cram_mode;     // colour RAM mode
  uint cram_offset;   // the sprite layer's colour RAM offset, in entries
  uint4 priorities;   // the priority registers, two priority numbers each
};

ColourRules colour_rules() {
  ColourRules rules;
  rules.rgb_words = (reg(0xE0) & 0x20u) != 0u;
  rules.sprite_type = min(field(0xE0, 0, 4), 7u);
  rules.cram_mode = field(0x0E, 12, 2);
  rules.cram_offset = field(0xE6, 4, 3) * 256u;
  rules.priorities = uint4(reg(0xF0), reg(0xF2), reg(0xF4), reg(0xF6));
  return rules;
}

// A colour RAM entry as 8-bit channels with its top bit.
float4 colour_ram(ColourRules rules, uint n) {
  const uint mode = rules.cram_mode;
  // One read for both entry sizes: a 16-bit entry lies in the 32-bit word at its address rounded down.
  const uint address = mode >= 2u ? (4u * n) & 0xFFCu : (2u * (n & (mode * 1024u + 1023u))) & 0xFFEu;
  const uint w = RHI_LOAD_BE32(cram, address & ~3u);
  if (mode >= 2u)
    return float4(w & 0xFFu, (w >> 8) & 0xFFu, (w >> 16) & 0xFFu, (w & 0x80000000u) != 0u ? 1 : 0);
  const uint v = (w >> (16u - 8u * (address & 2u))) & 0xFFFFu;
  return float4(float3(v & 31u, (v >> 5) & 31u, (v >> 10) & 31u) * 8.0, (v & 0x8000u) != 0u ? 1 : 0);
}

// The true colour of a KEX1 word as the compositor would show it (w: the colour's top bit); false when the
// word shows nothing.
bool word_colour(ColourRules rules, uint word, out float4 colour) {
  colour = float4(0, 0, 0, 0);
  if (word == 0u) return false;
  uint pfield = 0;
  if (rules.rgb_words && (word & 0x8000u) != 0u) {
    colour = float4(float3(word & 31u, (word >> 5) & 31u, (word >> 10) & 31u) * 8.0, 1);
  } else {
    uint p_lo = 12, p_n = 3, dot_n = 9;
    switch (rules.sprite_type) {
      case 0: p_lo = 14; p_n = 2; dot_n = 11; break;
      case 1: p_lo = 13; p_n = 3; dot_n = 11; break;
      case 2: p_lo = 14; p_n = 1; dot_n = 11; break;
      case 3: p_lo = 13; p_n = 2; dot_n = 11; break;
      case 4: p_lo = 13; p_n = 2; dot_n = 10; break;
      case 5: p_lo = 12; p_n = 3; dot_n = 11; break;
      case 6: p_lo = 12; p_n = 3; dot_n = 10; break;
      default: break;
    }
    pfield = (word >> p_lo) & ((1u << p_n) - 1u);
    const uint dot_value = word & ((1u << dot_n) - 1u);
    if (dot_value == 0u) return false;
    colour = colour_ram(rules, dot_value + rules.cram_offset);
  }
  return ((rules.priorities[pfield >> 1] >> ((pfield & 1u) * 8u)) & 7u) != 0u;
}

// One bilinear tap at texel position uv: the cover of its visible texels, the heaviest visible texel's
// word, and the weighted colour sum (rgb) with its weight (w).
struct Tap {
  float cover;
  uint word;
  float4 colour;
};

Tap bilinear_tap(Poly p, Shade shade, ColourRules rules, float2 uv) {
  Tap tap;
  tap.cover = 0;
  tap.word = 0;
  tap.colour = float4(0, 0, 0, 0);
  const float2 base = uv - 0.5, cell = floor(base), f = base - cell;
  const int2 i0 = int2(cell);
  const int2 last = int2(max(p.tex_w, 1u) - 1u, max(p.tex_h, 1u) - 1u);
  float heaviest = -1;
  for (uint n = 0; n < 4u; ++n) {
    const int2 o = int2(n & 1u, n >> 1);
    const float weight = (o.x != 0 ? f.x : 1.0 - f.x) * (o.y != 0 ? f.y : 1.0 - f.y);
    const int2 texel = clamp(i0 + o, int2(0, 0), last);
    uint word;
    if (!texel_word(p, uint(texel.x), uint(texel.y), word)) continue;
    word = shaded(shade, word);
    tap.cover += weight;
    if (weight > heaviest) {
      heaviest = weight;
      tap.word = word;
    }
    float4 c;
    if (word_colour(rules, word, c)) tap.colour += float4(c.rgb * weight, weight);
  }
  return tap;
}

// The colour layer's word for a pixel whose final KEX1 word is `word`, from `taps` filtered taps.
uint colour_word(Poly p, ColourRules rules, uint word, float4 sum) {
  float4 final_colour;
  if ((is_particle(p) && (frame.filter_flags & 1u) == 0u) || !word_colour(rules, word, final_colour)) return 0u;
  if (sum.w <= 0) return 0u;
  const uint3 c = uint3(clamp(sum.rgb / sum.w + 0.5, 0.0, 255.0));
  return 0x80000000u | (final_colour.w != 0 ? 0x01000000u : 0u) | (c.r << 16) | (c.g << 8) | c.b;
}

#endif

// The word target, and with the bilinear filter the colour layer's.
struct Targets {
  uint word : SV_Target0;
#ifdef KEX1M_BILINEAR
  uint colour : SV_Target1;
#endif
};

// The KEX1 word of a polygon's pixel, or false when the pixel is not drawn; with the bilinear filter also
// its colour word.
bool polygon_pixel(Poly p, float3 view, float2 st, uint2 pixel, out uint word, out uint colour) {
  word = 0;
  colour = 0;
  const Shade shade = shade_at(p, st);
#ifdef KEX1M_BILINEAR
  // Filtered values first, while every pixel of the quad still runs: they take screen-space derivatives.
  const ColourRules rules = colour_rules();
  const float2 uv = st * float2(p.tex_w, p.tex_h);
  const float2 du = ddx(uv), dv = ddy(uv);
  const float major = max(length(du), length(dv)), minor = min(length(du), length(dv));
  uint taps = 1;
  if (frame.max_taps > 1u && frame.grow == 0u && major > 1.0)
    taps = min(frame.max_taps, uint(ceil(major / max(minor, 1.0))));
  // The centre tap first, then with more than one the taps along the major axis, all in one loop: a software
  // device runs a loop's body at least once even where no pixel needs it, so a loop of its own would cost
  // every pixel a tap more.
  const float2 along = length(du) >= length(dv) ? du : dv;
  Tap centre;
  float4 sum = float4(0, 0, 0, 0);
  for (uint i = 0; i < (taps > 1u ? taps + 1u : 1u); ++i) {
    const float2 at = i == 0u ? uv : uv + ((float(i - 1u) + 0.5) / float(taps) - 0.5) * along;
    const Tap tap = bilinear_tap(p, shade, rules, at);
    if (i == 0u) centre = tap;
    else sum += tap.colour;
  }
  if (taps == 1u) sum = centre.colour;
  const float cover_width = fwidth(centre.cover);
#endif
  const int4 clip = p.clip;
  if (int(pixel.x) < clip.x || int(pixel.y) < clip.y || int(pixel.x) > clip.z || int(pixel.y) > clip.w) return false;
  if ((p.pmod & 0x100u) != 0u && ((pixel.x ^ pixel.y) & 1u) != 0u) return false;
  const float threshold = (float(kBayer[(pixel.y & 3u) * 4u + (pixel.x & 3u)]) + 0.5) / 16.0;
  if (p.corner[3].w > 0 && threshold < p.corner[3].w) return false;
  bool visible = nearest_word(p, st, word);
  if (visible) word = shaded(shade, word);
#ifdef KEX1M_BILINEAR
  if (p.kind == 0 && (p.seen & 2u) == 0u && !is_particle(p)) {
    bool drawn;
    if ((frame.filter_flags & 2u) == 0u) drawn = centre.cover >= 0.5;
    else drawn = saturate((centre.cover - 0.5) / max(cover_width, 0.0001) + 0.5) > threshold;
    if (!drawn) return false;
    if (!visible) word = centre.word;
    visible = true;
  }
#endif
  if (!visible) return false;
#ifdef KEX1M_BILINEAR
  colour = colour_word(p, rules, word, sum);
#endif
  return true;
}

Targets result_of(uint word, uint colour) {
  Targets t;
  t.word = word;
#ifdef KEX1M_BILINEAR
  t.colour = colour;
#endif
  return t;
}

#ifdef KEX1M_LISTS
Targets ps_main(Varyings input, uint primitive : SV_PrimitiveID) {
#else
Targets ps_main(Varyings input) {
#endif
  const Poly p = carried_poly(input);
  const uint2 pixel = uint2(input.position.xy);
  const float2 st = surface_at(p, input.view);
  uint word, colour;
  if (!polygon_pixel(p, input.view, st, pixel, word, colour)) discard;
  const Depth d = depth_of(p, input.view, st);
#ifdef KEX1M_LISTS
  uint n;
  zbuf.InterlockedAdd(frame.counters, 1u, n);
  if (n < frame.frag_capacity) {
    uint previous;
    zbuf.InterlockedExchange(depth_address(pixel), n, previous);
    const uint run = frame.grow != 0u ? 0u : 0x80000000u;
    const uint height = uint(round(d.height * 65535.0));
    frags.Store4(n * 16u, uint4(previous, run | (input.poly * 10u + primitive % 10u), asuint(d.z) & ~3u,
                                word | (height << 16)));
#ifdef KEX1M_BILINEAR
    frags.Store(frame.frag_capacity * 16u + 4u * n, colour);
#endif
  }
#else
  if ((p.seen & 2u) == 0u) {
    const uint address = depth_address(pixel);
    uint written;
    if (!depth_test(p, d, zbuf.Load(address), frame.grow != 0u, written)) discard;
    zbuf.Store(address, written);
  }
#endif
  return result_of(word, colour);
}

float4 vs_clear(uint vertex : SV_VertexID) : SV_Position {
  const float2 at = float2((vertex << 1) & 2u, vertex & 2u);
  return float4(at * float2(2, -2) + float2(-1, 1), 0, 1);
}

// Every list head emptied, and the counters zeroed by the first pixel.
uint ps_clear(float4 position : SV_Position) : SV_Target0 {
  const uint2 pixel = uint2(position.xy);
  zbuf.Store(depth_address(pixel), kNoFragment);
  if (pixel.x == 0u && pixel.y == 0u) zbuf.Store4(frame.counters, uint4(0, 0, 0, 0));
  return 0u;
}

// The pixel's fragment list in ascending order of id, replayed from an empty depth by the depth rules; the
// last fragment that wins gives the pixel.
Targets ps_resolve(float4 position : SV_Position) {
  const uint2 pixel = uint2(position.xy);
  const uint head = zbuf.Load(depth_address(pixel));
  if (head == kNoFragment) discard;
  uint count = 0;
  for (uint f = head; f != kNoFragment; f = frags.Load(f * 16u)) ++count;
  uint ignored;
  // The most only grows: a count at or under the stored one need not take the shared word's atomic.
  if (count > zbuf.Load(frame.counters + 4u)) zbuf.InterlockedMax(frame.counters + 4u, count, ignored);
  uint sorted[16];
  const bool slow = count > 16u;
  if (slow) {
    zbuf.InterlockedAdd(frame.counters + 8u, 1u, ignored);
  } else {
    uint n = 0;
    for (uint f = head; f != kNoFragment; f = frags.Load(f * 16u)) {
      const uint id = frags.Load(f * 16u + 4u);
      uint at = n;
      while (at > 0u && frags.Load(sorted[at - 1u] * 16u + 4u) > id) {
        sorted[at] = sorted[at - 1u];
        --at;
      }
      sorted[at] = f;
      ++n;
    }
  }
  uint depth = kEmptyDepth, winner = kNoFragment;
  uint last_id = 0;
  for (uint step = 0; step < count; ++step) {
    uint fragment = kNoFragment;
    if (slow) {
      uint best = 0xFFFFFFFFu;
      for (uint f = head; f != kNoFragment; f = frags.Load(f * 16u)) {
        const uint id = frags.Load(f * 16u + 4u);
        if ((step == 0u || id > last_id) && (fragment == kNoFragment || id < best)) {
          best = id;
          fragment = f;
        }
      }
      if (fragment == kNoFragment) break;
      last_id = best;
    } else {
      fragment = sorted[step];
    }
    const uint4 r = frags.Load4(fragment * 16u);
    const Poly p = polys[(r.y & 0x7FFFFFFFu) / 10u];
    if ((p.seen & 2u) != 0u) {
      winner = fragment;
      continue;
    }
    Depth d;
    d.z = asfloat(r.z);
    d.height = float(r.w >> 16) / 65535.0;
    d.zp = d.z + d.height * p.bias;
    uint written;
    if (depth_test(p, d, depth, (r.y & 0x80000000u) == 0u, written)) {
      depth = written;
      winner = fragment;
    }
  }
  if (winner == kNoFragment) discard;
  uint colour = 0;
#ifdef KEX1M_BILINEAR
  colour = frags.Load(frame.frag_capacity * 16u + 4u * winner);
#endif
  return result_of(frags.Load(winner * 16u + 12u) & 0xFFFFu, colour);
}
