// "crt beam cs": the beam's refreshes of each output row, reckoned once for the row rather than on every lane of
// its pixels in "crt ps": they depend on the row only.
#include "crt.hlsli"

struct CrtBeam {
  CRT_FIELDS
  uint rows;  // output rows 0 to rows - 1
};
RHI_CONSTANTS(CrtBeam, crt);

// "crt beam": for each output row (y), the refreshes whose light reaches it, the earliest first: texel 0 their
// count (x), texel i the i-th one's weights of the previous picture's light (x) and of the current one's (y), and 1
// where it takes off the light shown before it (z, the restart), else 0.
RHI_U(0) RWTexture2D<float4> beam_terms;

[numthreads(8, 1, 1)]
void cs_beam(uint3 id : SV_DispatchThreadID) {
  if (id.x >= crt.rows) return;
  const float S = crt.subframes;
  const float T = S * (float(id.x) + 0.5 - crt.view_y) / crt.view_h;
  const float d = max(crt.decay, 0.0001);
  const float ld = log(d);
  const float K = S / (1.0 - pow(d, S));
  const float g = crt.gain;
  const int first = int(clamp(floor(T - S - crt.phase), -64.0, 0.0));
  for (int n = first; n <= 0; ++n) {
    const float a = crt.phase + float(n);
    const float b = a + (n == 0 ? crt.span : 1.0);
    float2 weights = float2(0, 0);
    float lo = max(a, T - S), hi = min(b, T);
    if (hi > lo) weights.x = K * g * (exp((lo - (T - S)) * ld) - exp((hi - (T - S)) * ld));
    lo = max(a, T);
    hi = min(b, T + S);
    if (hi > lo) weights.y = K * g * (exp((lo - T) * ld) - exp((hi - T) * ld));
    beam_terms[uint2(n - first + 1, id.x)] = float4(weights, n == 0 && crt.repeated != 0 ? 1.0 : 0.0, 0);
  }
  beam_terms[uint2(0, id.x)] = float4(float(1 - first), 0, 0, 0);
}
