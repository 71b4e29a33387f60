// Writes each thread's index times three plus the constant at b0 into the storage buffer at u0.
#include "rhi.hlsli"

struct Constants {
  uint add;
};
RHI_CONSTANTS(Constants, constants);
RHI_U(0) RWStructuredBuffer<uint> output;

[numthreads(4, 1, 1)]
void fill_main(uint3 id : SV_DispatchThreadID) {
  output[id.x] = id.x * 3u + constants.add;
}
