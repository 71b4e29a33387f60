// "crt ps": the picture as a CRT shows it: each native line a beam spot of a width that grows with its light,
// a faint glow, the phosphor mask once a line is tall enough to hold one, and with the beam on the light of
// the display refreshes this frame covers, fading between them, with dither noise.
#define RHI_HEAP_RANGE 16
#include "rhi.hlsli"
#include "heap_size.hlsli"

struct Crt {
  uint src_index;
  uint prev_index;
  float view_x;
  float view_y;
  float view_w;
  float view_h;
  float lines;
  float dots;
  int mask;
  float strength;
  float subframes;
  float phase;
  float decay;
  float span;
  float gain;
  int seed;
  int repeated;
};
RHI_CONSTANTS(Crt, crt);

static const uint kLinearClamp = 2;

float round_half_even(float v) {
  float r = floor(v + 0.5);
  if (r - v == 0.5 && fmod(r, 2.0) != 0.0) r -= 1.0;
  return r;
}

float3 lin(float3 v) { return pow(max(v, 0.0), 2.2); }

// The mean light of native pixel (i, j): its bx x by texels, each coordinate clamped to the picture.
float3 native_light(uint index, int2 size, int i, int j, int bx, int by) {
  float3 sum = float3(0, 0, 0);
  for (int b = 0; b < by; ++b) {
    for (int a = 0; a < bx; ++a) {
      const int2 texel = clamp(int2(i * bx + a, j * by + b), int2(0, 0), size - 1);
      sum += lin(rhiHeapLoad(index, texel, 0).rgb);
    }
  }
  return sum / float(bx * by);
}

float erf_approx(float z) {
  const float zz = z * z;
  return sign(z) * sqrt(1.0 - exp(-zz * (4.0 / 3.14159265 + 0.147 * zz) / (1.0 + 0.147 * zz)));
}

// Steps 1 to 6 for one picture: the linear light of output pixel (X, Y) before the beam.
float3 crt_light(uint index, float2 position) {
  const int2 size = int2(picture_size(index));
  const float xl = (position.x - crt.view_x) / crt.view_w * crt.dots;
  const float yl = (position.y - crt.view_y) / crt.view_h * crt.lines;
  const float s = crt.view_h / crt.lines;
  const float h = 0.5 / s;
  const int bx = max(int(round_half_even(float(size.x) / crt.dots)), 1);
  const int by = max(int(round_half_even(float(size.y) / crt.lines)), 1);
  const float k = clamp(crt.strength, 0.0, 1.0);
  const int dots = int(crt.dots), lines = int(crt.lines);

  const int i0 = int(round_half_even(xl - 0.5));
  float3 scan = float3(0, 0, 0);
  const int j0 = int(floor(yl));
  for (int j = j0 - 1; j <= j0 + 1; ++j) {
    if (j < 0 || j > lines - 1) continue;
    float3 line_colour = float3(0, 0, 0);
    float weights = 0.0;
    for (int c = i0 - 1; c <= i0 + 1; ++c) {
      const float d = float(c) - (xl - 0.5);
      const float w = exp(-5.565953 * d * d);
      line_colour += w * native_light(index, size, clamp(c, 0, dots - 1), j, bx, by);
      weights += w;
    }
    line_colour /= weights;
    const float3 sigma = lerp(0.5 - 0.33 * k, 0.55 - 0.13 * k, clamp(line_colour, 0.0, 1.0));
    const float3 q = 0.70710677 / sigma;
    const float top = yl + h - float(j) - 0.5, bottom = yl - h - float(j) - 0.5;
    for (int ch = 0; ch < 3; ++ch) {
      scan[ch] += line_colour[ch] * (erf_approx(q[ch] * top) - erf_approx(q[ch] * bottom)) / (4.0 * h);
    }
  }

  float3 glow = float3(0, 0, 0);
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const float weight = float((2 - abs(dx)) * (2 - abs(dy)));
      const float2 uv = float2((xl + 1.5 * float(dx)) / crt.dots, (yl + 1.5 * float(dy)) / crt.lines);
      glow += weight * lin(rhiHeapSample(index, kLinearClamp, uv, 0).rgb);
    }
  }
  float3 colour = scan + 0.07 * (glow / 16.0 - scan);

  if (crt.mask != 0 && s >= 4.5) {
    const int px = int(position.x), py = int(position.y);
    const bool big = s >= 8.0;
    const int period = big ? 6 : 3;
    int col = px % period;
    float f = 1.0;
    if (crt.mask == 2) {
      const int repeat = big ? 8 : 4;
      const int row = (py + ((px / period) % 2 == 1 ? repeat / 2 : 0)) % repeat;
      if (row < (big ? 2 : 1)) f = 0.0;
    } else if (crt.mask == 3) {
      if (((big ? py / 3 : py / 2) % 2) == 1) col = (px + (big ? period / 2 : period / 2 + 1)) % period;
      if (big && py % 3 == 2) f = 0.5;
    }
    const int lit = col / (period / 3);
    const float l = clamp(dot(colour, float3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
    const float m = 0.65 * k * (1.0 - 0.4 * l);
    float n;
    if (crt.mask == 2) {
      n = 0.75 * (1.0 - m) + 0.25;
    } else if (crt.mask == 3 && big) {
      n = ((1.0 - m) * 4.0 / 3.0 + 2.0 / 3.0 + ((2.0 - m) / 2.0 + 2.0 * (1.0 - m)) / 3.0) / 3.0;
    } else {
      n = (1.0 - m) * 2.0 / 3.0 + 1.0 / 3.0;
    }
    for (int ch = 0; ch < 3; ++ch) colour[ch] *= (ch == lit ? (1.0 - m) + m * f : 1.0 - m) / n;
  }
  return colour;
}

uint hash(uint v) {
  v ^= v >> 16;
  v *= 0x6C8E9CF5u;
  v ^= v >> 13;
  v *= 0x9E3779B1u;
  v ^= v >> 16;
  return v;
}

float4 ps_main(float4 position : SV_Position) : SV_Target0 {
  const float3 current = crt_light(crt.src_index, position.xy);
  if (crt.subframes == 0.0) return float4(pow(clamp(current, 0.0, 1.0), 1.0 / 2.2), 1);

  const float3 q = clamp(crt_light(crt.prev_index, position.xy), 0.0, 1.0);
  const float3 u = clamp(current, 0.0, 1.0);
  const float S = crt.subframes;
  const float T = S * (position.y - crt.view_y) / crt.view_h;
  const float d = max(crt.decay, 0.0001);
  const float ld = log(d);
  const float K = S / (1.0 - pow(d, S));
  const float g = crt.gain;
  float3 carry = float3(0, 0, 0), shown = float3(0, 0, 0);
  for (int n = int(clamp(floor(T - S - crt.phase), -64.0, 0.0)); n <= 0; ++n) {
    const float a = crt.phase + float(n);
    const float b = a + (n == 0 ? crt.span : 1.0);
    float3 light = carry;
    float lo = max(a, T - S), hi = min(b, T);
    if (hi > lo) light += K * g * (exp((lo - (T - S)) * ld) - exp((hi - (T - S)) * ld)) * q;
    lo = max(a, T);
    hi = min(b, T + S);
    if (hi > lo) light += K * g * (exp((lo - T) * ld) - exp((hi - T) * ld)) * u;
    if (n == 0 && crt.repeated != 0) light -= shown;
    shown = clamp(light, 0.0, 1.0);
    carry = light - shown;
  }
  float3 colour = pow(shown, 1.0 / 2.2);
  const uint px = uint(position.x), py = uint(position.y);
  const uint h1 = hash(hash(hash(uint(crt.seed) * 0x9E3779B1u + 0x632BE5ABu) ^ py) ^ px);
  const uint h2 = hash(h1 + 0x7F4A7C15u);
  for (int ch = 0; ch < 3; ++ch) {
    if (shown[ch] > 0.0 && shown[ch] < 1.0) {
      const uint a = (h1 >> (10 * ch)) & 1023u, b = (h2 >> (10 * ch)) & 1023u;
      colour[ch] += float(a + b) / (255.0 * 1024.0) - 1.0 / 255.0;
    }
  }
  return float4(colour, 1);
}
