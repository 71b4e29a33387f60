// The sliver scan over the modern depth buffer: a pixel in a gap no more than a native dot across between
// two nearer surfaces of about the same depth is a sliver, counted as empty or covered, and marked in the
// frame buffer (its word written only when the pipeline's colour writes are on).
#define RHI_HEAP_RANGE 8
#include "rhi.hlsli"

struct Scan {
  uint fb_width;
  uint kx;
  uint ky;
  uint counters;
  uint width;
  uint height;
};
RHI_CONSTANTS(Scan, scan);

RHI_U(0) RWByteAddressBuffer zbuf;

float4 vs_scan(uint vertex : SV_VertexID) : SV_Position {
  const float2 at = float2((vertex << 1) & 2u, vertex & 2u);
  return float4(at * float2(2, -2) + float2(-1, 1), 0, 1);
}

float depth_at(int2 pixel) { return abs(asfloat(zbuf.Load((scan.fb_width * uint(pixel.y) + uint(pixel.x)) * 4u))); }

// The first depth nearer than `d` within `limit` pixels in direction `step`, or false.
bool probe(int2 pixel, int2 step, uint limit, float d, out float found) {
  found = 0;
  for (uint k = 1; k <= limit; ++k) {
    const int2 at = pixel + int(k) * step;
    if (at.x < 0 || at.y < 0 || at.x >= int(scan.width) || at.y >= int(scan.height)) return false;
    const float v = depth_at(at);
    if (v < 0.95 * d - 0.5) {
      found = v;
      return true;
    }
  }
  return false;
}

bool alike(float a, float b) { return abs(a - b) < max(a, b) / 4.0; }

uint ps_scan(float4 position : SV_Position) : SV_Target0 {
  const int2 pixel = int2(position.xy);
  const float d = depth_at(pixel);
  const bool empty = d >= 1e38;
  float up, down, left, right;
  const bool vertical = probe(pixel, int2(0, -1), scan.ky, d, up) && probe(pixel, int2(0, 1), scan.ky, d, down) &&
                        alike(up, down);
  const bool horizontal = probe(pixel, int2(-1, 0), scan.kx, d, left) &&
                          probe(pixel, int2(1, 0), scan.kx, d, right) && alike(left, right);
  if (!vertical && !horizontal) discard;
  uint ignored;
  zbuf.InterlockedAdd(scan.counters + (empty ? 0u : 4u), 1u, ignored);
  return empty ? 0xFC00u : 0x83E0u;
}

uint ps_scan_reset(float4 position : SV_Position) : SV_Target0 {
  zbuf.Store2(scan.counters, uint2(0, 0));
  return 0u;
}
