// The KEX1 layer drawn one pixel at a time in command order: one instance per chunk of 8 pixels of a
// line, two one-pixel triangles per pixel step (the gap pixel where the line's minor coordinate steps,
// then the step's own pixel). Every pixel word is worked out here from the command's fields and the
// video RAM image (big-endian, as the guest stores it); the pixel shader only writes it.
#define RHI_HEAP_RANGE 8
#include "rhi.hlsli"

struct Prim {
  uint kind;  // 0 sprite, 1 polygon, 2 polyline or line
  uint pmod;
  uint colr;
  uint srca;
  uint tex_w;
  uint tex_h;
  uint flip;
  uint pad0;
  int4 sys_clip;
  int4 user_clip;
};

struct Line {
  int x0, y0, x1, y1;
  uint prim;
  uint ty;
  uint g0, g1;
};

struct Chunk {
  uint line_index;
  uint first_step;
};

RHI_T(0) ByteAddressBuffer vram;
RHI_T(1) StructuredBuffer<Prim> prims;
RHI_T(2) StructuredBuffer<Line> lines;
RHI_T(3) StructuredBuffer<Chunk> chunks;

#ifdef KEX1_SCALED
// The scaled layer's target size.
struct Scaled {
  uint2 fb_size;
  uint2 scaled_pad;
};
RHI_CONSTANTS(Scaled, scaled);
int2 target_size() { return int2(scaled.fb_size); }
#else
int2 target_size() { return int2(512, 256); }
#endif

struct Varyings {
  float4 position : SV_Position;
  nointerpolation uint word : WORD;
};

uint vram8(uint a) { return RHI_LOAD_BE8(vram, a & 0x7FFFFu); }
uint vram16(uint a) { return RHI_LOAD_BE16(vram, a & 0x7FFFEu); }

// The minor offset of step j of a line with major length big and minor length small, (2 j small + big - 1)
// / (2 big), exact although 2 j small passes 32 bits on the long lines of a scaled layer: the quotient is
// estimated in float and corrected by its remainder, which is small, so wrapping arithmetic gives it exactly.
int minor_offset(int j, int big, int small) {
  if (big == 0) return 0;
  if (j < 0) return (2 * j * small + big - 1) / (2 * big);
  const uint d = 2u * uint(big);
  uint q = uint((2.0f * float(j) * float(small) + float(big - 1)) / float(d));
  int r = int(2u * uint(j) * uint(small) + uint(big) - 1u - q * d);
  while (r < 0) {
    q -= 1u;
    r += int(d);
  }
  while (r >= int(d)) {
    q += 1u;
    r -= int(d);
  }
  return int(q);
}

// One channel of the gouraud colour at step c of an edge of length d, from channel f to channel e.
int gouraud_channel(int f, int e, int c, int d) {
  const int m = max(d, 0), g = m + 1;
  if (e < f) {
    const int h = 2 * (g - c);
    if (g < f - e + 1) return e + (h - 1) * (f - e + 1) / (2 * g);
    if (d > 0) return e + ((h - 2) * (f - e) + g - 2) / (2 * m);
    return e;
  }
  if (g < e - f + 1) return f + (2 * c + 1) * (e - f + 1) / (2 * g);
  if (d > 0) return f + ((e - f) * 2 * c + g - 2) / (2 * m);
  return f;
}

// The texture column of pixel i of a sprite line of n pixels (major length big = n - 1).
#ifdef KEX1_SCALED
// At scale: the column under the pixel's centre.
uint texture_column(Prim p, uint i, uint n, uint big) { return min(max(p.tex_w, 1u) - 1u, (2u * i + 1u) * p.tex_w / (2u * n)); }
#else
uint texture_column(Prim p, uint i, uint n, uint big) {
  const uint w = p.tex_w;
  if ((p.pmod & 0x1000u) != 0 && n < w) {
    const uint h = w / 2u;
    if (n < h) return 2u * ((2u * i + 1u) * h / (2u * n));
    return big == 0u ? 0u : 2u * (((2u * h - 2u) * i + big - 1u) / (2u * big));
  }
  if (n < w) return (2u * i + 1u) * w / (2u * n);
  return big == 0u ? 0u : ((2u * w - 2u) * i + big - 1u) / (2u * big);
}
#endif

#include "kex1_texel.hlsli"

// The sprite texel's word, or false when the texel is transparent (or the end code) and not drawn.
bool sprite_word(Prim p, uint t, out uint word) { return kex1_texel(p.pmod, p.colr, p.srca, t, word); }

Varyings vs_main(uint vertex : SV_VertexID, uint instance : SV_InstanceID) {
  const uint k = vertex / 6u, tri = vertex / 3u, corner = vertex % 3u;
  const Chunk c = chunks[instance];
  const Line l = lines[c.line_index];
  const Prim p = prims[l.prim];
  const int step = int(c.first_step + k);

  const int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = abs(dx) >= abs(dy);
  const int big = max(abs(dx), abs(dy)), small = min(abs(dx), abs(dy));
  const int q = minor_offset(step, big, small), q_before = minor_offset(step - 1, big, small);
  const int2 at = x_major ? int2(l.x0 + sx * step, l.y0 + sy * q) : int2(l.x0 + sx * q, l.y0 + sy * step);
  const int2 before = x_major ? int2(l.x0 + sx * (step - 1), l.y0 + sy * q_before)
                              : int2(l.x0 + sx * q_before, l.y0 + sy * (step - 1));

  bool drawn;
  int2 pixel;
  if ((tri & 1u) != 0) {
    drawn = step <= big;
    pixel = at;
  } else {
    drawn = step <= big && step > 0 && q_before != q && p.kind != 2u;
    pixel = sx == sy ? int2(at.x, before.y) : int2(before.x, at.y);
  }

  const int2 size = target_size();
  const int4 sc = p.sys_clip;
  if (pixel.x < max(sc.x, 0) || pixel.y < max(sc.y, 0) || pixel.x > min(sc.z, size.x - 1) ||
      pixel.y > min(sc.w, size.y - 1))
    drawn = false;
  if ((p.pmod & 0x400u) != 0) {
    const int4 uc = p.user_clip;
    const bool inside = pixel.x >= uc.x && pixel.y >= uc.y && pixel.x <= uc.z && pixel.y <= uc.w;
    if (inside == ((p.pmod & 0x200u) != 0)) drawn = false;
  }
  if ((p.pmod & 0x100u) != 0 && ((pixel.x + pixel.y) & 1) != 0) drawn = false;

  uint word = p.colr & 0xFFFFu;
  if (drawn && p.kind == 0u) {
    const uint n = uint(big) + 1u;
    const uint i = (p.flip & 1u) != 0 ? uint(big - step) : uint(step);
    const uint t = texture_column(p, i, n, uint(big)) + p.tex_w * l.ty;
    drawn = sprite_word(p, t, word);
  }
  if (drawn && (p.pmod & 7u) == 4u && (word & 0x8000u) != 0) {
    uint shaded = word & 0x8000u;
    for (uint shift = 0; shift < 15u; shift += 5u) {
      const int g = gouraud_channel(int((l.g0 >> shift) & 31u), int((l.g1 >> shift) & 31u), step, big);
      shaded |= uint(clamp(int((word >> shift) & 31u) + g - 16, 0, 31)) << shift;
    }
    word = shaded;
  }

  Varyings o;
  o.word = word;
  if (!drawn) {
    o.position = float4(-2, -2, 0, 1);
    return o;
  }
  const float x = float(pixel.x + (corner == 1u ? 2 : 0)), y = float(pixel.y + (corner == 2u ? 2 : 0));
  o.position = float4(x / (0.5 * float(size.x)) - 1.0, 1.0 - y / (0.5 * float(size.y)), 0, 1);
  return o;
}

#ifdef KEX1_COLOUR
// The 2D commands carry no true colour: the colour layer keeps 0 under them.
struct Targets {
  uint word : SV_Target0;
  uint colour : SV_Target1;
};

Targets ps_main(Varyings v) {
  Targets t;
  t.word = v.word;
  t.colour = 0;
  return t;
}
#else
uint ps_main(Varyings v) : SV_Target0 { return v.word; }
#endif
