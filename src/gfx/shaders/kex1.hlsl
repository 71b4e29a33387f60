// The KEX1 layer drawn one pixel at a time in command order. A pixel is reached by a chunk of 8 pixel steps of
// a line as one of its steps' own pixels or gap pixels (where the line's minor coordinate steps); which step, if
// any, is found from the pixel's position, and its word from the command's fields and the video RAM image
// (big-endian, as the guest stores it). A line never reaches one pixel twice, so each pixel takes the word of
// the last chunk that draws it. The layer alone is drawn by the marking and resolve passes (kex1_mark.hlsl);
// "kex1x vs" and "kex1x ps" here draw each chunk as one rectangle over the pixels its steps reach, cut to the
// system clip and the target, for a capture's chunks drawn between its modern polygons.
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

#if defined(KEX1_SCALED) || defined(KEX1_MARK)
// The scaled layer's target size, and for the marking pass the number of chunks.
struct Scaled {
  uint2 fb_size;
  uint chunk_count;
  uint scaled_pad;
};
RHI_CONSTANTS(Scaled, scaled);
#endif
#ifdef KEX1_SCALED
int2 target_size() { return int2(scaled.fb_size); }
#else
int2 target_size() { return int2(512, 256); }
#endif

struct Varyings {
  float4 position : SV_Position;
  nointerpolation uint chunk : CHUNK;
};

uint vram16(uint a) { return RHI_LOAD_BE16(vram, a & 0x7FFFEu); }

// The minor offset of step j of a line with major length big and minor length small, (2 j small + big - 1)
// / (2 big), exact although 2 j small passes 32 bits on the long lines of a scaled layer: the quotient is
// estimated in float and corrected by its remainder, which is small, so wrapping arithmetic gives it exactly.
// For j >= 0 the remainder is left in r.
int minor_offset(int j, int big, int small, out int r) {
  r = 0;
  if (big == 0) return 0;
  if (j < 0) return (2 * j * small + big - 1) / (2 * big);
  const uint d = 2u * uint(big);
  uint q = uint((2.0f * float(j) * float(small) + float(big - 1)) / float(d));
  r = int(2u * uint(j) * uint(small) + uint(big) - 1u - q * d);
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

// A line's steps: step j is at major coordinate major0 + major_sign j and minor coordinate minor0 +
// minor_sign minor_offset(j).
struct Steps {
  bool x_major;
  int big, small;
  int major0, minor0, major_sign, minor_sign;
};

Steps line_steps(Line l) {
  const int dx = l.x1 - l.x0, dy = l.y1 - l.y0;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  Steps s;
  s.x_major = abs(dx) >= abs(dy);
  s.big = max(abs(dx), abs(dy));
  s.small = min(abs(dx), abs(dy));
  s.major0 = s.x_major ? l.x0 : l.y0;
  s.minor0 = s.x_major ? l.y0 : l.x0;
  s.major_sign = s.x_major ? sx : sy;
  s.minor_sign = s.x_major ? sy : sx;
  return s;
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

// The chunks are drawn without instancing, which lavapipe's vertex stage runs in wide batches: vertex v of a
// draw is corner v % 6 of chunk v / 6 of the draw's block, and the instance index numbers the blocks of 2^24
// chunks. The rectangle spans steps first - 1 to the chunk's last (a gap pixel takes one coordinate from the
// step before), the minor offsets growing with the step.
Varyings vs_main(uint index : SV_VertexID, uint block : SV_InstanceID) {
  const uint corner = index % 6u, chunk = block * 0x1000000u + index / 6u;
  const Chunk c = chunks[chunk];
  const Line l = lines[c.line_index];
  const Steps s = line_steps(l);
  const int first = int(c.first_step), last = min(first + 7, s.big);
  int r;
  const int major_a = s.major0 + s.major_sign * (first - 1), major_b = s.major0 + s.major_sign * last;
  const int minor_a = s.minor0 + s.minor_sign * minor_offset(first - 1, s.big, s.small, r);
  const int minor_b = s.minor0 + s.minor_sign * minor_offset(last, s.big, s.small, r);
  const int2 a = s.x_major ? int2(major_a, minor_a) : int2(minor_a, major_a);
  const int2 b = s.x_major ? int2(major_b, minor_b) : int2(minor_b, major_b);
  const int2 size = target_size();
  const int4 sc = prims[l.prim].sys_clip;
  const int2 low = max(min(a, b), max(sc.xy, int2(0, 0)));
  const int2 high = min(max(a, b), min(sc.zw, size - 1));

  Varyings o;
  o.chunk = chunk;
  if (any(low > high) || first > s.big) {
    o.position = float4(-2, -2, 0, 1);
    return o;
  }
  // Two triangles: corners (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1) of the rectangle.
  const bool right = corner == 1u || corner == 3u || corner == 4u;
  const bool bottom = corner == 2u || corner == 4u || corner == 5u;
  const float x = float(right ? high.x + 1 : low.x), y = float(bottom ? high.y + 1 : low.y);
  o.position = float4(x / (0.5 * float(size.x)) - 1.0, 1.0 - y / (0.5 * float(size.y)), 0, 1);
  return o;
}

// The step of the chunk that draws `pixel`, or -1: its own pixel, or its gap pixel, which takes the minor
// coordinate of the step before (when the line steps towards the same side on both axes and is x-major, or
// the opposite) or else the major coordinate of the step before.
int pixel_step(Steps s, Chunk c, bool gaps, int2 pixel) {
  const int major = s.x_major ? pixel.x : pixel.y, minor = s.x_major ? pixel.y : pixel.x;
  const int j = s.major_sign * (major - s.major0);
  if (j < 0) return -1;
  int r;
  const int at = s.minor0 + s.minor_sign * minor_offset(j, s.big, s.small, r);
  int step = -1;
  if (minor == at) {
    step = j;
  } else if (gaps && s.big > 0) {
    const bool minor_before = s.x_major == (s.major_sign == s.minor_sign);
    if (minor_before) {
      // Step j's gap pixel, below its minor offset when the step before has a smaller one.
      if (j > 0 && r < 2 * s.small && minor == at - s.minor_sign) step = j;
    } else if (r + 2 * s.small >= 2 * s.big && minor == at + s.minor_sign) {
      // Step j + 1's gap pixel at step j's major coordinate.
      step = j + 1;
    }
  }
  const int first = int(c.first_step);
  return step >= first && step <= first + 7 && step <= s.big ? step : -1;
}

// The pixel's word, or false when the chunk does not draw it; without `shade` the gouraud step is left out
// (whether the chunk draws the pixel does not depend on it).
bool chunk_pixel_word(Chunk c, Line l, Prim p, Steps s, int2 pixel, bool shade, out uint word) {
  word = p.colr & 0xFFFFu;
  const int step = pixel_step(s, c, p.kind != 2u, pixel);
  if (step < 0) return false;
  if ((p.pmod & 0x400u) != 0) {
    const int4 uc = p.user_clip;
    const bool inside = pixel.x >= uc.x && pixel.y >= uc.y && pixel.x <= uc.z && pixel.y <= uc.w;
    if (inside == ((p.pmod & 0x200u) != 0)) return false;
  }
  if ((p.pmod & 0x100u) != 0 && ((pixel.x + pixel.y) & 1) != 0) return false;
  if (p.kind == 0u) {
    const uint n = uint(s.big) + 1u;
    const uint i = (p.flip & 1u) != 0 ? uint(s.big - step) : uint(step);
    const uint t = texture_column(p, i, n, uint(s.big)) + p.tex_w * l.ty;
    if (!sprite_word(p, t, word)) return false;
  }
  if (shade && (p.pmod & 7u) == 4u && (word & 0x8000u) != 0) {
    uint shaded = word & 0x8000u;
    for (uint shift = 0; shift < 15u; shift += 5u) {
      const int g = gouraud_channel(int((l.g0 >> shift) & 31u), int((l.g1 >> shift) & 31u), step, s.big);
      shaded |= uint(clamp(int((word >> shift) & 31u) + g - 16, 0, 31)) << shift;
    }
    word = shaded;
  }
  return true;
}

bool pixel_word(uint chunk, int2 pixel, out uint word) {
  const Chunk c = chunks[chunk];
  const Line l = lines[c.line_index];
  return chunk_pixel_word(c, l, prims[l.prim], line_steps(l), pixel, true, word);
}

#ifdef KEX1_COLOUR
// The 2D commands carry no true colour: the colour layer keeps 0 under them.
struct Targets {
  uint word : SV_Target0;
  uint colour : SV_Target1;
};

Targets ps_main(Varyings v) {
  Targets t;
  if (!pixel_word(v.chunk, int2(v.position.xy), t.word)) discard;
  t.colour = 0;
  return t;
}
#else
uint ps_main(Varyings v) : SV_Target0 {
  uint word;
  if (!pixel_word(v.chunk, int2(v.position.xy), word)) discard;
  return word;
}
#endif
