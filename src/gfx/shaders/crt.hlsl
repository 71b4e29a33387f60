// "crt ps": the picture as a CRT shows it: each native line a beam spot of a width that grows with its light,
// a faint glow, the phosphor mask once a line is tall enough to hold one, and with the beam on the light of
// the display refreshes this frame covers, fading between them, with dither noise.
#include "crt.hlsli"

struct Crt {
  CRT_FIELDS
};
RHI_CONSTANTS(Crt, crt);

// Both pictures as the light pass left them (crt.hlsli), read as storage textures by fixed register: lavapipe
// reads a storage texture for all of a draw's lanes at once without a sampled texture's look-up of each lane's
// mip level, where it reads a storage buffer lane by lane.
RHI_U(0) RWTexture2D<float4> line_colours;
RHI_U(1) RWTexture2D<uint4> glow_rows;
RHI_U(2) RWTexture2D<float4> beam_terms;  // "crt beam" (crt_beam.hlsl)

// exp(-x) for x >= 0 as 2^-n e^(-f ln 2) with n the nearest integer to x / ln 2 (at most 126) and |f| <= 1/2,
// the second factor a Taylor polynomial of degree 6 (relative error about 1e-7): a software rasterizer's exp
// spends several times as many steps on ranges and special values that this argument never has.
float3 exp_negative(float3 x) {
  const float3 t = min(x * 1.44269504, 126.0);
  const float3 n = round(t);
  const float3 y = (n - t) * 0.69314718;
  const float3 e =
      (((((y * 1.3888889e-3 + 8.3333333e-3) * y + 4.1666667e-2) * y + 0.16666667) * y + 0.5) * y + 1.0) * y + 1.0;
  return e * asfloat((127u - uint3(n)) << 23);
}

// erf(a) - erf(b) per channel, erf(z) approximated as sign(z) sqrt(1 - exp(-z z (4 / pi + 0.147 z z) /
// (1 + 0.147 z z))): the two quotients share one division, which the software rasterizer's lanes wait on.
float3 erf_difference(float3 a, float3 b) {
  const float3 aa = a * a, bb = b * b;
  const float3 over_a = 1.0 + 0.147 * aa, over_b = 1.0 + 0.147 * bb;
  const float3 r = 1.0 / (over_a * over_b);
  const float3 ea = sqrt(1.0 - exp_negative(aa * (4.0 / 3.14159265 + 0.147 * aa) * over_b * r));
  const float3 eb = sqrt(1.0 - exp_negative(bb * (4.0 / 3.14159265 + 0.147 * bb) * over_a * r));
  return sign(a) * ea - sign(b) * eb;
}

// v^2.2 for v in [0, 1] as v^2 times a polynomial, within 7e-5 of the power: the glow is a small part of the
// light and its interpolations across are 10-bit already, so this stands in for its 27 powers a pixel (each a
// logarithm and an exponential on a software rasterizer).
float3 glow_lin(float3 v) {
  const float3 p = ((((0.6969197 * v - 2.5648263) * v + 3.8193975) * v - 3.0213096) * v + 1.5657209) * v + 0.5041660;
  return v * v * p;
}

// The phosphor mask at an output pixel: the lit channel, the row factor and the mean's rule, none when `on` is
// false; the same for both pictures.
struct Mask {
  bool on;
  bool big;
  int lit;
  float f;
};

// a mod b and a div b of non-negative integers below 2^22, exact in float, without the integer divisions that a
// software rasterizer makes lane by lane.
float fmod_int(float a, float b) { return a - b * floor(a / b); }

Mask mask_at(float2 position) {
  Mask m;
  const float s = crt.view_h / crt.lines;
  m.on = crt.mask != 0 && s >= 4.5;
  m.big = s >= 8.0;
  const float px = floor(position.x), py = floor(position.y);
  const float period = m.big ? 6.0 : 3.0;
  float col = fmod_int(px, period);
  m.f = 1.0;
  if (crt.mask == 2) {
    const float repeat = m.big ? 8.0 : 4.0;
    const float row = fmod_int(py + (fmod_int(floor(px / period), 2.0) == 1.0 ? repeat / 2.0 : 0.0), repeat);
    if (row < (m.big ? 2.0 : 1.0)) m.f = 0.0;
  } else if (crt.mask == 3) {
    if (fmod_int(floor(py / (m.big ? 3.0 : 2.0)), 2.0) == 1.0)
      col = fmod_int(px + (m.big ? 3.0 : 2.0), period);
    if (m.big && fmod_int(py, 3.0) == 2.0) m.f = 0.5;
  }
  m.lit = int(floor(col / (period / 3.0)));
  return m;
}

// Steps 1 to 6 for picture `picture` (0 the current one, 1 the previous one): the linear light of output pixel
// (X, Y) before the beam.
float3 crt_light(uint picture, float2 position, Mask mask) {
  uint columns, rows;
  glow_rows.GetDimensions(columns, rows);
  const int texel_rows = int(rows / 2u), lines = int(crt.lines);
  const int column = int(position.x);
  const float xl = native_x(position.x, crt.view_x, crt.view_w, crt.dots);
  const float yl = native_x(position.y, crt.view_y, crt.view_h, crt.lines);
  const float s = crt.view_h / crt.lines;
  const float h = 0.5 / s;
  const float k = clamp(crt.strength, 0.0, 1.0);

  const float per_height = 1.0 / (4.0 * h);
  float3 scan = float3(0, 0, 0);
  const int j0 = int(floor(yl));
  for (int j = j0 - 1; j <= j0 + 1; ++j) {
    if (j < 0 || j > lines - 1) continue;
    const float3 line_colour = line_colours[int2(column, int(picture) * lines + j)].rgb;
    const float3 sigma = lerp(0.5 - 0.33 * k, 0.55 - 0.13 * k, clamp(line_colour, 0.0, 1.0));
    const float3 q = 0.70710677 / sigma;
    const float top = yl + h - float(j) - 0.5, bottom = yl - h - float(j) - 0.5;
    scan += line_colour * erf_difference(q * top, q * bottom) * per_height;
  }

  // The glow's samples, each the light pass's interpolations across on two texel rows, interpolated down.
  float3 glow = float3(0, 0, 0);
  for (int dy = -1; dy <= 1; ++dy) {
    const float at = (yl + 1.5 * float(dy)) / crt.lines * float(texel_rows) - 0.5, cell = floor(at), f = at - cell;
    const int last = texel_rows - 1, first = int(picture) * texel_rows;
    const uint4 above = glow_rows[int2(column, first + clamp(int(cell), 0, last))];
    const uint4 below = glow_rows[int2(column, first + clamp(int(cell) + 1, 0, last))];
    for (int dx = -1; dx <= 1; ++dx) {
      const float w = float((2 - abs(dx)) * (2 - abs(dy)));
      glow += w * glow_lin(lerp(unpack_glow(above[dx + 1]), unpack_glow(below[dx + 1]), f));
    }
  }
  float3 colour = scan + 0.07 * (glow / 16.0 - scan);

  if (mask.on) {
    const float l = clamp(dot(colour, float3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
    const float m = 0.65 * k * (1.0 - 0.4 * l);
    float n;
    if (crt.mask == 2) {
      n = 0.75 * (1.0 - m) + 0.25;
    } else if (crt.mask == 3 && mask.big) {
      n = ((1.0 - m) * 4.0 / 3.0 + 2.0 / 3.0 + ((2.0 - m) / 2.0 + 2.0 * (1.0 - m)) / 3.0) / 3.0;
    } else {
      n = (1.0 - m) * 2.0 / 3.0 + 1.0 / 3.0;
    }
    for (int ch = 0; ch < 3; ++ch) colour[ch] *= (ch == mask.lit ? (1.0 - m) + m * mask.f : 1.0 - m) / n;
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
  const Mask mask = mask_at(position.xy);
  const float3 current = crt_light(0, position.xy, mask);
  if (crt.subframes == 0.0) return float4(pow(clamp(current, 0.0, 1.0), 1.0 / 2.2), 1);

  const float3 q = clamp(crt_light(1, position.xy, mask), 0.0, 1.0);
  const float3 u = clamp(current, 0.0, 1.0);
  // The row's refreshes from "crt beam": each adds its weights of the two pictures' light, and the restart
  // takes off the light shown before it.
  const uint row = uint(position.y);
  const uint refreshes = uint(beam_terms[uint2(0, row)].x);
  float3 carry = float3(0, 0, 0), shown = float3(0, 0, 0);
  for (uint i = 1u; i <= refreshes; ++i) {
    const float3 terms = beam_terms[uint2(i, row)].xyz;
    const float3 light = carry + terms.x * q + terms.y * u - terms.z * shown;
    shown = clamp(light, 0.0, 1.0);
    carry = light - shown;
  }
  float3 colour = pow(shown, 1.0 / 2.2);
  const uint px = uint(position.x);
  const uint h1 = hash(hash(hash(uint(crt.seed) * 0x9E3779B1u + 0x632BE5ABu) ^ row) ^ px);
  const uint h2 = hash(h1 + 0x7F4A7C15u);
  for (int ch = 0; ch < 3; ++ch) {
    if (shown[ch] > 0.0 && shown[ch] < 1.0) {
      const uint a = (h1 >> (10 * ch)) & 1023u, b = (h2 >> (10 * ch)) & 1023u;
      colour[ch] += float(a + b) / (255.0 * 1024.0) - 1.0 / 255.0;
    }
  }
  return float4(colour, 1);
}
