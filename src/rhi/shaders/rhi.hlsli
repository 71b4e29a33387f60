// What every shader shares with the rendering interface's Vulkan back end.
//
// A layout's buffer and texture entries are push descriptors of set 0: register tN at binding N, uN at binding
// 32 + N (a texture entry as Texture2D at tN, RWTexture2D at uN, each by its fixed register). Its
// constants entries are one push-constant record: the entries' values in entry order, 32-bit scalars only (uint,
// int, float), so that each entry starts at the running offset the layout gives it. A stage's record holds only
// the entries visible to it: one that follows another stage's entry places its first value with [[vk::offset(n)]].
// The heap is set 1.
#ifndef RHI_HLSLI
#define RHI_HLSLI

#define RHI_T(n) [[vk::binding(n, 0)]]
#define RHI_U(n) [[vk::binding(32 + n, 0)]]
#define RHI_CONSTANTS(Record, name) [[vk::push_constant]] ConstantBuffer<Record> name

// The heap: 32 entries, each sampled as float4 (binding 0, float and normalised formats) or as uint4 (binding 1,
// integer formats) or a storage image (binding 2); the first 12 also a storage buffer (binding 3). Samplers s0 to s5
// are binding 4: point clamp, point wrap, linear clamp, linear wrap, anisotropic clamp, anisotropic wrap.
#define RHI_HEAP_ENTRIES 32
#define RHI_HEAP_BUFFERS 12
[[vk::binding(0, 1)]] Texture2D<float4> rhiHeapTextures[RHI_HEAP_ENTRIES];
[[vk::binding(1, 1)]] Texture2D<uint4> rhiHeapUintTextures[RHI_HEAP_ENTRIES];
[[vk::binding(3, 1)]] RWByteAddressBuffer rhiHeapBuffers[RHI_HEAP_BUFFERS];
[[vk::binding(4, 1)]] SamplerState rhiSamplers[6];

// A big-endian 32-bit word from its little-endian load.
uint rhiSwap32(uint word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

// Big-endian reads of a byte-address buffer holding a big-endian image: 32 bits at a multiple of 4, 16 at a
// multiple of 2, 8 anywhere.
#define RHI_LOAD_BE32(buffer, offset) rhiSwap32((buffer).Load(offset))
#define RHI_LOAD_BE16(buffer, offset) \
  ((rhiSwap32((buffer).Load((offset) & ~3u)) >> (16u - 8u * ((offset) & 2u))) & 0xFFFFu)
#define RHI_LOAD_BE8(buffer, offset) \
  ((rhiSwap32((buffer).Load((offset) & ~3u)) >> (24u - 8u * ((offset) & 3u))) & 0xFFu)

// Images of the heap cannot be indexed by a value the shader computes on every device (lavapipe cannot): these
// accessors switch over constant indices. A shader that reaches fewer entries defines RHI_HEAP_RANGE (8, 16, 24 or
// 32) before including this file, which keeps the switches short. An index past the range reads zero.
#ifndef RHI_HEAP_RANGE
#define RHI_HEAP_RANGE 32
#endif
#define RHI_CASES_8(X, b) X(b) X(b + 1) X(b + 2) X(b + 3) X(b + 4) X(b + 5) X(b + 6) X(b + 7)
#if RHI_HEAP_RANGE == 8
#define RHI_EACH_ENTRY(X) RHI_CASES_8(X, 0)
#elif RHI_HEAP_RANGE == 16
#define RHI_EACH_ENTRY(X) RHI_CASES_8(X, 0) RHI_CASES_8(X, 8)
#elif RHI_HEAP_RANGE == 24
#define RHI_EACH_ENTRY(X) RHI_CASES_8(X, 0) RHI_CASES_8(X, 8) RHI_CASES_8(X, 16)
#else
#define RHI_EACH_ENTRY(X) RHI_CASES_8(X, 0) RHI_CASES_8(X, 8) RHI_CASES_8(X, 16) RHI_CASES_8(X, 24)
#endif

#define RHI_SAMPLE_CASE(n) \
  case n: return rhiHeapTextures[n].SampleLevel(rhiSamplers[samplerIndex], uv, lod);
// Entry `index` sampled with sampler s`samplerIndex` at a level of detail.
float4 rhiHeapSample(uint index, uint samplerIndex, float2 uv, float lod) {
  switch (index) { RHI_EACH_ENTRY(RHI_SAMPLE_CASE) }
  return float4(0, 0, 0, 0);
}

#define RHI_LOAD_CASE(n) \
  case n: return rhiHeapTextures[n].Load(int3(texel, mip));
// One texel of a mip of entry `index`, as floats.
float4 rhiHeapLoad(uint index, int2 texel, int mip) {
  switch (index) { RHI_EACH_ENTRY(RHI_LOAD_CASE) }
  return float4(0, 0, 0, 0);
}

#define RHI_LOAD_UINT_CASE(n) \
  case n: return rhiHeapUintTextures[n].Load(int3(texel, mip));
// One texel of a mip of an integer entry `index`.
uint4 rhiHeapLoadUint(uint index, int2 texel, int mip) {
  switch (index) { RHI_EACH_ENTRY(RHI_LOAD_UINT_CASE) }
  return uint4(0, 0, 0, 0);
}

#endif
