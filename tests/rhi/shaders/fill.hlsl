// Writes each thread's index times three plus the constant at b0 into the storage buffer at u0.
struct Constants {
  uint add;
};
[[vk::push_constant]] Constants constants;
[[vk::binding(32, 0)]] RWStructuredBuffer<uint> output;

[numthreads(4, 1, 1)]
void fill_main(uint3 id : SV_DispatchThreadID) {
  output[id.x] = id.x * 3u + constants.add;
}
