// What the CRT pass's shaders share: the pass's constants, and the textures in which the light pass leaves the
// line colours and the glow's interpolations across for the pixel pass.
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

// The textures the light pass leaves, the current picture's rows above the previous picture's: "crt lines" holds
// the line colour of each output column (x) on each native line (y), "crt glow" the glow's horizontal
// interpolation of each texel row (y) at each output column (x) for the three column offsets (x, y, z), 10 bits
// a channel.
uint pack_glow(float3 v) {
  const uint3 q = uint3(round(saturate(v) * 1023.0));
  return q.r | (q.g << 10) | (q.b << 20);
}

float3 unpack_glow(uint v) { return float3(v & 1023u, (v >> 10) & 1023u, (v >> 20) & 1023u) / 1023.0; }

// Native position of an output column or row's centre.
float native_x(float x, float view_x, float view_w, float dots) { return (x - view_x) / view_w * dots; }

#endif
