// The CRT pass's light pass, once for every native pixel, texel and output column of both pictures rather than
// again for every output pixel: "crt light cs" reads the pictures from the heap into the linear light of each
// native pixel (the mean over its texels) and the texels; "crt lines cs" makes from those each output column's
// line colour on every native line and the glow's horizontal interpolations. The pixel pass reads the buffer.
#define RHI_HEAP_RANGE 16
#include "crt.hlsli"
#include "heap_size.hlsli"

struct CrtLight {
  CRT_FIELDS
  uint columns;  // output columns 0 to columns - 1
  uint part;     // the bytes of a picture's part of the buffer
};
RHI_CONSTANTS(CrtLight, crt);

RHI_U(0) RWByteAddressBuffer pictures;

CrtPart part_of(uint picture) {
  CrtPart p;
  p.base = picture * crt.part;
  p.size = pictures.Load2(p.base);
  p.columns = crt.columns;
  p.dots = uint(crt.dots);
  p.lines = uint(crt.lines);
  return p;
}

[numthreads(8, 8, 1)]
void cs_light(uint3 id : SV_DispatchThreadID) {
  const uint index = id.z == 0u ? crt.src_index : crt.prev_index;
  const int2 size = int2(picture_size(index));
  CrtPart p;
  p.base = id.z * crt.part;
  p.size = uint2(size);
  p.columns = crt.columns;
  p.dots = uint(crt.dots);
  p.lines = uint(crt.lines);
  const int bx = max(int(round_half_even(float(size.x) / crt.dots)), 1);
  const int by = max(int(round_half_even(float(size.y) / crt.lines)), 1);
  const int i = int(id.x), j = int(id.y);
  if (i == 0 && j == 0) pictures.Store4(p.base, uint4(size, crt.part, crt.columns));
  if (i < int(crt.dots) && j < int(crt.lines)) {
    float3 sum = float3(0, 0, 0);
    for (int b = 0; b < by; ++b) {
      for (int a = 0; a < bx; ++a) {
        const int2 texel = clamp(int2(i * bx + a, j * by + b), int2(0, 0), size - 1);
        sum += lin(rhiHeapLoad(index, texel, 0).rgb);
      }
    }
    pictures.Store4(light_at(p, i, j), uint4(asuint(sum / float(bx * by)), 0));
  }
  if (i < size.x && j < size.y) {
    const uint3 v = uint3(round(saturate(rhiHeapLoad(index, int2(i, j), 0).rgb) * 255.0));
    pictures.Store(texel_at(p, i, j), v.r | (v.g << 8) | (v.b << 16));
  }
}

float3 texel(CrtPart p, int x, int y) {
  const uint v = pictures.Load(texel_at(p, clamp(x, 0, int(p.size.x) - 1), clamp(y, 0, int(p.size.y) - 1)));
  return float3(v & 255u, (v >> 8) & 255u, (v >> 16) & 255u) / 255.0;
}

[numthreads(8, 8, 1)]
void cs_lines(uint3 id : SV_DispatchThreadID) {
  const CrtPart p = part_of(id.z);
  const uint column = id.x;
  const int row = int(id.y);
  if (column >= p.columns) return;
  const float xl = native_x(float(column) + 0.5, crt.view_x, crt.view_w, crt.dots);
  // Step 3 for this column: the three native columns' weights and the line colour of native line `row`.
  if (row < int(p.lines)) {
    const int i0 = int(round_half_even(xl - 0.5));
    float3 line_colour = float3(0, 0, 0);
    float weights = 0.0;
    for (int c = i0 - 1; c <= i0 + 1; ++c) {
      const float d = float(c) - (xl - 0.5);
      const float w = exp(-5.565953 * d * d);
      line_colour += w * asfloat(pictures.Load3(light_at(p, clamp(c, 0, int(p.dots) - 1), row)));
      weights += w;
    }
    pictures.Store4(line_at(p, column, row), uint4(asuint(line_colour / weights), 0));
  }
  // Step 5's samples across: texel row `row` interpolated at each of the three sample columns.
  if (row < int(p.size.y)) {
    for (int dx = -1; dx <= 1; ++dx) {
      const float at = (xl + 1.5 * float(dx)) / crt.dots * float(p.size.x) - 0.5, cell = floor(at);
      const int x = int(cell);
      const float3 v = lerp(texel(p, x, row), texel(p, x + 1, row), at - cell);
      pictures.Store(glow_at(p, column, dx, row), pack_glow(v));
    }
  }
}
