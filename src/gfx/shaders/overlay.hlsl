// "overlay ps": the settings menu over the picture, blended by its alpha: first a shade of black over the
// whole target (mode 0), then the menu's own texels, nearest (mode 1).
#define RHI_HEAP_RANGE 16
#include "rhi.hlsli"

struct Overlay {
  uint src_index;
  float dim;
  int mode;
};
RHI_CONSTANTS(Overlay, overlay);

static const uint kPointClamp = 0;

float4 ps_main(float4 position : SV_Position, float2 uv : TEXCOORD0) : SV_Target0 {
  if (overlay.mode == 0) return float4(0, 0, 0, overlay.dim);
  return rhiHeapSample(overlay.src_index, kPointClamp, uv, 0);
}
