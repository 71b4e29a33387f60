// Reads through rhi.hlsli into u0: big-endian values of the byte-address buffer at t0, then the heap entry at
// `entry` (an RGBA8 texture) sampled with s0 and loaded, and the integer entry after it loaded.
#include "rhi.hlsli"

struct Constants {
  uint entry;
};
RHI_CONSTANTS(Constants, constants);
RHI_T(0) ByteAddressBuffer image;
RHI_U(0) RWStructuredBuffer<uint> results;

uint packColour(float4 c) {
  uint4 b = uint4(round(saturate(c) * 255.0));
  return b.r | (b.g << 8) | (b.b << 16) | (b.a << 24);
}

[numthreads(1, 1, 1)]
void header_main() {
  results[0] = RHI_LOAD_BE32(image, 0u);
  results[1] = RHI_LOAD_BE32(image, 4u);
  results[2] = RHI_LOAD_BE16(image, 0u);
  results[3] = RHI_LOAD_BE16(image, 2u);
  results[4] = RHI_LOAD_BE16(image, 6u);
  for (uint i = 0; i < 4; ++i) results[5 + i] = RHI_LOAD_BE8(image, 4u + i);
  results[9] = packColour(rhiHeapSample(constants.entry, 0, float2(0.75, 0.25), 0));
  results[10] = packColour(rhiHeapLoad(constants.entry, int2(0, 1), 0));
  results[11] = rhiHeapLoadUint(constants.entry + 1, int2(1, 0), 0).x;
  results[12] = packColour(rhiHeapLoad(RHI_HEAP_ENTRIES, int2(0, 0), 0));  // past the heap: zero
}
