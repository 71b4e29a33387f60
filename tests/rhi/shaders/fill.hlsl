// Writes three times each thread's index into the storage buffer at u0.
[[vk::binding(32, 0)]] RWStructuredBuffer<uint> output;

[numthreads(4, 1, 1)]
void fill_main(uint3 id : SV_DispatchThreadID) {
  output[id.x] = id.x * 3u;
}
