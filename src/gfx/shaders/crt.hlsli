// What the CRT pass's shaders share: the pass's constants, and the layout of the buffer in which the light pass
// leaves each picture for the pixel pass.
#ifndef CRT_HLSLI
#define CRT_HLSLI
#include "rhi.hlsli"

// The `Crt` record; the light pass's record adds the output columns its tables cover and the bytes of a
// picture's part of the buffer.
#define CRT_FIELDS   \
  uint src_index;    \
  uint prev_index;   \
  float view_x;      \
  float view_y;      \
  float view_w;      \
  float view_h;      \
  float lines;       \
  float dots;        \
  int mask;          \
  float strength;    \
  float subframes;   \
  float phase;       \
  float decay;       \
  float span;        \
  float gain;        \
  int seed;          \
  int repeated;

float round_half_even(float v) {
  float r = floor(v + 0.5);
  if (r - v == 0.5 && fmod(r, 2.0) != 0.0) r -= 1.0;
  return r;
}

float3 lin(float3 v) { return pow(max(v, 0.0), 2.2); }

// A picture's part of the buffer, from its first byte: the header (texels across and down, the part's bytes,
// output columns), the linear light of each native pixel (four floats, line by line), each texel as a word of
// three 8-bit channels (row by row), the line colour of each output column on each native line (four floats, line
// by line), and the glow's horizontal interpolation of each texel row at each output column for each of its
// three column offsets (10 bits a channel, by row, then offset, then column).
struct CrtPart {
  uint base;
  uint2 size;
  uint columns;
  uint dots;
  uint lines;
};

uint light_at(CrtPart p, int i, int j) { return p.base + 16u + 16u * (uint(j) * p.dots + uint(i)); }

uint texel_at(CrtPart p, int x, int y) {
  return p.base + 16u + 16u * p.dots * p.lines + 4u * (uint(y) * p.size.x + uint(x));
}

uint line_at(CrtPart p, uint column, int j) {
  return p.base + 16u + 16u * p.dots * p.lines + 4u * p.size.x * p.size.y + 16u * (uint(j) * p.columns + column);
}

uint glow_at(CrtPart p, uint column, int offset, int row) {
  return p.base + 16u + 16u * p.dots * p.lines + 4u * p.size.x * p.size.y + 16u * p.columns * p.lines +
         4u * ((uint(row) * 3u + uint(offset + 1)) * p.columns + column);
}

uint pack_glow(float3 v) {
  const uint3 q = uint3(round(saturate(v) * 1023.0));
  return q.r | (q.g << 10) | (q.b << 20);
}

float3 unpack_glow(uint v) { return float3(v & 1023u, (v >> 10) & 1023u, (v >> 20) & 1023u) / 1023.0; }

// Native position of an output column or row's centre.
float native_x(float x, float view_x, float view_w, float dots) { return (x - view_x) / view_w * dots; }

#endif
