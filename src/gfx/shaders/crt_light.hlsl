// The CRT pass's light pass, once for every native pixel, texel and output column of both pictures rather than
// again for every output pixel: "crt light cs" reads the pictures from the heap into the linear light of each
// native pixel (the mean over its texels) and the texels; "crt lines cs" makes from those each output column's
// line colour on every native line and the glow's horizontal interpolations. Each picture's rows lie below the
// current picture's in every texture.
#define RHI_HEAP_RANGE 16
#include "crt.hlsli"

struct CrtLight {
  CRT_FIELDS
  uint columns;  // output columns 0 to columns - 1
};
RHI_CONSTANTS(CrtLight, crt);

// "crt light": the linear light of each native pixel (x dot, y line); "crt texels": each texel's three 8-bit
// channels in a word.
RHI_U(0) RWTexture2D<float4> light_out;
RHI_U(1) RWTexture2D<uint> texels_out;

[numthreads(8, 8, 1)]
void cs_light(uint3 id : SV_DispatchThreadID) {
  const uint index = id.z == 0u ? crt.src_index : crt.prev_index;
  uint width, rows;
  texels_out.GetDimensions(width, rows);
  const int2 size = int2(width, rows / 2u);
  const int lines = int(crt.lines);
  const int bx = max(int(round_half_even(float(size.x) / crt.dots)), 1);
  const int by = max(int(round_half_even(float(size.y) / crt.lines)), 1);
  const int i = int(id.x), j = int(id.y);
  if (i < int(crt.dots) && j < lines) {
    float3 sum = float3(0, 0, 0);
    for (int b = 0; b < by; ++b) {
      for (int a = 0; a < bx; ++a) {
        const int2 texel = clamp(int2(i * bx + a, j * by + b), int2(0, 0), size - 1);
        sum += lin(rhiHeapLoad(index, texel, 0).rgb);
      }
    }
    light_out[uint2(i, int(id.z) * lines + j)] = float4(sum / float(bx * by), 0);
  }
  if (i < size.x && j < size.y) {
    const uint3 v = uint3(round(saturate(rhiHeapLoad(index, int2(i, j), 0).rgb) * 255.0));
    texels_out[uint2(i, int(id.z) * size.y + j)] = v.r | (v.g << 8) | (v.b << 16);
  }
}

// What "crt light cs" left, read as the storage textures it wrote (see "crt ps").
RHI_U(0) RWTexture2D<float4> light;
RHI_U(1) RWTexture2D<uint> texels;
RHI_U(2) RWTexture2D<float4> line_colours;
RHI_U(3) RWTexture2D<uint4> glow_rows;

// Texel (x, y) of picture `picture` of size texels, each coordinate clamped to the picture.
float3 texel(uint picture, int2 size, int x, int y) {
  const int2 at = int2(clamp(x, 0, size.x - 1), int(picture) * size.y + clamp(y, 0, size.y - 1));
  const uint v = texels[at];
  return float3(v & 255u, (v >> 8) & 255u, (v >> 16) & 255u) / 255.0;
}

[numthreads(8, 8, 1)]
void cs_lines(uint3 id : SV_DispatchThreadID) {
  uint width, rows;
  texels.GetDimensions(width, rows);
  const int2 size = int2(width, rows / 2u);
  const int dots = int(crt.dots), lines = int(crt.lines);
  const uint column = id.x;
  const int row = int(id.y);
  if (column >= crt.columns) return;
  const float xl = native_x(float(column) + 0.5, crt.view_x, crt.view_w, crt.dots);
  // Step 3 for this column: the three native columns' weights and the line colour of native line `row`.
  if (row < lines) {
    const int i0 = int(round_half_even(xl - 0.5));
    float3 line_colour = float3(0, 0, 0);
    float weights = 0.0;
    for (int c = i0 - 1; c <= i0 + 1; ++c) {
      const float d = float(c) - (xl - 0.5);
      const float w = exp(-5.565953 * d * d);
      line_colour += w * light[int2(clamp(c, 0, dots - 1), int(id.z) * lines + row)].rgb;
      weights += w;
    }
    line_colours[uint2(column, int(id.z) * lines + row)] = float4(line_colour / weights, 0);
  }
  // Step 5's samples across: texel row `row` interpolated at each of the three sample columns.
  if (row < size.y) {
    uint4 across = uint4(0, 0, 0, 0);
    for (int dx = -1; dx <= 1; ++dx) {
      const float at = (xl + 1.5 * float(dx)) / crt.dots * float(size.x) - 0.5, cell = floor(at);
      const int x = int(cell);
      across[dx + 1] = pack_glow(lerp(texel(id.z, size, x, row), texel(id.z, size, x + 1, row), at - cell));
    }
    glow_rows[uint2(column, int(id.z) * size.y + row)] = across;
  }
}
