// "blit vs" and "box ps": a picture shrunk or enlarged into a window rectangle by area averaging, each window
// pixel the mean of the picture texels its footprint covers.
#define RHI_HEAP_RANGE 8
#include "rhi.hlsli"
#include "heap_size.hlsli"

struct Box {
  uint src_index;
  float view_x;
  float view_y;
  float view_w;
  float view_h;
};
RHI_CONSTANTS(Box, box);

struct BlitOut {
  float4 position : SV_Position;
  float2 uv : TEXCOORD0;
};

BlitOut vs_main(uint vertex : SV_VertexID) {
  const float2 corners[3] = {float2(-1, 1), float2(3, 1), float2(-1, -3)};
  BlitOut o;
  o.position = float4(corners[vertex], 0, 1);
  o.uv = float2(corners[vertex].x, -corners[vertex].y) * 0.5 + 0.5;
  return o;
}

// The texels one window pixel covers along an axis: the first texel and up to 10 weights.
struct Footprint {
  int first;
  int count;
  float weight[10];
};

Footprint footprint(float pixel_centre, float view_start, float view_size, float texels) {
  const float width = texels / view_size;
  float start = ((pixel_centre - 0.5) - view_start) * texels / view_size;
  float size = width;
  if (size > 9.0) {
    start += (size - 9.0) * 0.5;
    size = 9.0;
  }
  const float lo = max(start, 0.0), hi = min(start + size, texels);
  Footprint f;
  f.first = int(floor(lo));
  f.count = hi > lo ? min(int(ceil(hi)) - f.first, 10) : 0;
  for (int i = 0; i < 10; ++i) {
    const float c = float(f.first + i);
    f.weight[i] = i < f.count ? max(min(c + 1.0, hi) - max(c, lo), 0.0) / size : 0.0;
  }
  return f;
}

float4 ps_main(float4 position : SV_Position) : SV_Target0 {
  const uint2 size = picture_size(box.src_index);
  const Footprint fx = footprint(position.x, box.view_x, box.view_w, float(size.x));
  const Footprint fy = footprint(position.y, box.view_y, box.view_h, float(size.y));
  float3 sum = float3(0, 0, 0);
  for (int j = 0; j < fy.count; ++j) {
    float3 row = float3(0, 0, 0);
    for (int i = 0; i < fx.count; ++i) {
      row += rhiHeapLoad(box.src_index, int2(fx.first + i, fy.first + j), 0).rgb * fx.weight[i];
    }
    sum += row * fy.weight[j];
  }
  return float4(sum, 1);
}
