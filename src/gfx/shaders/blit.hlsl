// "blit ps": a picture copied into the viewport, sampled at the texture coordinate of "blit vs" through a clamped
// sampler, nearest unless the including shader picks another.
#define RHI_HEAP_RANGE 8
#include "rhi.hlsli"

#ifndef BLIT_SAMPLER
#define BLIT_SAMPLER 0  // point clamp
#endif

struct Blit {
  uint src_index;
};
RHI_CONSTANTS(Blit, blit);

float4 ps_main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 {
  return float4(rhiHeapSample(blit.src_index, BLIT_SAMPLER, uv, 0).rgb, 1);
}
