#pragma once
// The AVX2 forms of the effect programs' stages that keep nothing from one step to the next, eight
// steps at a time. Only for CPUs with AVX2. Every value is a saturated 24-bit sample and every
// coefficient a signed 13-bit one, so each 64-bit product shifted down by 12 fits 32 bits.
#include <cstdint>

namespace kelvarn::sound {

// out[n] = x[0][n] c[0] + ... + x[terms - 1][n] c[terms - 1], each product shifted down by 12
// before the sum, saturated to 24 bits; for n below count rounded up to eight (the arrays hold it).
void weighted_sum_avx2(const int32_t* c, const int32_t* const* x, uint32_t terms, int32_t* out, uint32_t count);

// out[n] = clip((g clip(x[n])) >> 12) >> shift for n below count, clip saturating to 24 bits: an
// input or an output through its gain. Reads and writes only the count values.
void scaled_avx2(int32_t g, const int32_t* x, int32_t* out, uint32_t count, uint32_t shift);

// The overdrive: eleven saturated doublings of x through gain g, then the saturated gain h; count
// rounded up to eight as above.
void overdrive_avx2(int32_t g, int32_t h, const int32_t* x, int32_t* out, uint32_t count);

}  // namespace kelvarn::sound
