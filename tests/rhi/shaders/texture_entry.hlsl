// Texture entries of a layout: a compute pass writes a float and an integer texture by register; a pixel pass
// reads them back by register, by Load and through the heap's point sampler, into a storage buffer.
#include "rhi.hlsli"

struct Size {
  uint width;  // of the textures and the target, in texels
};
RHI_CONSTANTS(Size, size);

// Bit patterns from the texel's position, so that any rounding on the way shows.
uint4 pattern(uint2 texel) {
  const uint i = texel.y * size.width + texel.x;
  return uint4(0x3F812345u + i * 0x01010101u, 0xC1234567u ^ (i << 9), 0x00400001u + i, 0x7F7FFFFFu - i * 0x1000u);
}

RHI_U(0) RWTexture2D<float4> floatsOut;
RHI_U(1) RWTexture2D<uint4> wordsOut;
[numthreads(4, 2, 1)]
void write_main(uint3 id : SV_DispatchThreadID) {
  const uint4 p = pattern(id.xy);
  floatsOut[id.xy] = asfloat(p);
  wordsOut[id.xy] = p.wzyx;
}

RHI_T(0) Texture2D<float4> floats;
RHI_T(1) Texture2D<uint4> words;
RHI_U(0) RWStructuredBuffer<uint4> results;
float4 read_main(float4 position : SV_Position) : SV_Target0 {
  const uint2 texel = uint2(position.xy);
  const uint pixel = texel.y * size.width + texel.x;
  results[3 * pixel] = asuint(floats.Load(int3(texel, 0)));
  results[3 * pixel + 1] = words.Load(int3(texel, 0));
  const float2 uv = (float2(texel) + 0.5) / float2(size.width, 2.0);
  results[3 * pixel + 2] = asuint(floats.SampleLevel(rhiSamplers[0], uv, 0));
  return float4(0, 0, 0, 1);
}

// One triangle over the whole target.
float4 vs_main(uint vertex : SV_VertexID) : SV_Position {
  const float2 corner = float2((vertex << 1) & 2, vertex & 2);
  return float4(corner * 2.0 - 1.0, 0.5, 1);
}
