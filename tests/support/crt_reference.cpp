/*
 * Draws a picture as a CRT would show it, pixel by pixel in double precision. crt_light gives an
 * output pixel's linear light: it blends dots along the scanlines, spreads the lines vertically,
 * adds glow and applies the mask. With refreshes_per_field above zero, beam then mixes the light
 * of the previous and current pictures by the time the beam passes this height; at zero the
 * current light is gamma-encoded directly. Pixels outside the view stay black.
 */
#include "support/crt_reference.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvarn::test {
namespace {

using Rgb = std::array<double, 3>;

struct Pass {
  const gfx::RgbPicture& picture;
  double dots, lines, strength;
  int32_t mask;
  gfx::ViewRect view;
};

double texel(const gfx::RgbPicture& p, int32_t x, int32_t y, int c) {
  x = std::clamp(x, 0, p.width - 1);
  y = std::clamp(y, 0, p.height - 1);
  return p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3 + size_t(c)] / 255.0;
}

double lin(double v) { return std::pow(std::max(v, 0.0), 2.2); }

double erf_approx(double z) {
  const double zz = z * z;
  const double e = std::sqrt(1 - std::exp(-zz * (4 / 3.14159265 + 0.147 * zz) / (1 + 0.147 * zz)));
  return z > 0 ? e : z < 0 ? -e : 0;
}

// The texture as the linear clamped sampler reads it at (u, v).
double bilinear(const gfx::RgbPicture& p, double u, double v, int c) {
  // Texel centres lie at half-integers, so half is taken off: u = 0.5 over 4 texels gives 1.5,
  // halfway between texels 1 and 2.
  const double x = u * p.width - 0.5, y = v * p.height - 0.5;
  const double x0 = std::floor(x), y0 = std::floor(y), fx = x - x0, fy = y - y0;
  const auto ix = int32_t(x0), iy = int32_t(y0);
  return (texel(p, ix, iy, c) * (1 - fx) + texel(p, ix + 1, iy, c) * fx) * (1 - fy) +
         (texel(p, ix, iy + 1, c) * (1 - fx) + texel(p, ix + 1, iy + 1, c) * fx) * fy;
}

// Steps 1 to 6: the linear light of output pixel (px, py) before the beam.
Rgb crt_light(const Pass& pass, int32_t px, int32_t py) {
  const gfx::RgbPicture& p = pass.picture;
  const double X = px + 0.5, Y = py + 0.5;
  const double xl = (X - pass.view.x) / pass.view.width * pass.dots;
  const double yl = (Y - pass.view.y) / pass.view.height * pass.lines;
  const double s = pass.view.height / pass.lines, h = 0.5 / s;
  // Picture texels in one native dot or line, at least 1: a picture 1280 wide with 320 dots gives
  // 4. The light lambda averages that block after linearising it.
  const int32_t bx = std::max(int32_t(std::nearbyint(p.width / pass.dots)), 1);
  const int32_t by = std::max(int32_t(std::nearbyint(p.height / pass.lines)), 1);
  const double k = std::clamp(pass.strength, 0.0, 1.0);
  const auto dots = int32_t(pass.dots), lines = int32_t(pass.lines);
  auto light = [&](int32_t i, int32_t j, int c) {
    double sum = 0;
    for (int32_t b = 0; b < by; ++b) {
      for (int32_t a = 0; a < bx; ++a) sum += lin(texel(p, i * bx + a, j * by + b, c));
    }
    return sum / (bx * by);
  };
  const auto i0 = int32_t(std::nearbyint(xl - 0.5));
  const auto j0 = int32_t(std::floor(yl));
  Rgb colour{};
  for (int c = 0; c < 3; ++c) {
    double scan = 0;
    for (int32_t j = j0 - 1; j <= j0 + 1; ++j) {
      // Past the top and bottom there is no line to add, while dots past the sides repeat the edge
      // dot.
      if (j < 0 || j > lines - 1) continue;
      double line = 0, weights = 0;
      for (int32_t i = i0 - 1; i <= i0 + 1; ++i) {
        const double w = std::exp(-5.565953 * (i - (xl - 0.5)) * (i - (xl - 0.5)));
        line += w * light(std::clamp(i, 0, dots - 1), j, c);
        weights += w;
      }
      line /= weights;
      const double t = std::clamp(line, 0.0, 1.0);
      // Brighter lines spread wider: at k = 1 sigma goes from 0.17 for black to 0.42 for full
      // light.
      const double sigma = (0.5 - 0.33 * k) + ((0.55 - 0.13 * k) - (0.5 - 0.33 * k)) * t;
      const double q = 0.70710677 / sigma;
      // The difference integrates the line's Gaussian over the output pixel's height, and dividing
      // by 4h makes it a mean, so a line's total light does not depend on sigma.
      scan += line * (erf_approx(q * (yl + h - j - 0.5)) - erf_approx(q * (yl - h - j - 0.5))) / (4 * h);
    }
    double glow = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        glow += (2 - std::abs(dx)) * (2 - std::abs(dy)) *
                lin(bilinear(p, (xl + 1.5 * dx) / pass.dots, (yl + 1.5 * dy) / pass.lines, c));
      }
    }
    colour[size_t(c)] = scan + 0.07 * (glow / 16 - scan);
  }
  if (pass.mask == 0 || s < 4.5) return colour;
  const bool big = s >= 8;
  const int32_t period = big ? 6 : 3;
  int32_t col = px % period;
  double f = 1;
  if (pass.mask == 2) {
    // A quarter of the rows are gaps, 2 of 8 or 1 of 4, and every second column group is moved by
    // half a repeat to stagger them.
    const int32_t repeat = big ? 8 : 4;
    const int32_t row = (py + ((px / period) % 2 == 1 ? repeat / 2 : 0)) % repeat;
    if (row < (big ? 2 : 1)) f = 0;
  } else if (pass.mask == 3) {
    if ((big ? py / 3 : py / 2) % 2 == 1) col = (px + (big ? period / 2 : period / 2 + 1)) % period;
    if (big && py % 3 == 2) f = 0.5;
  }
  const int32_t lit = col / (period / 3);
  const double l = std::clamp(0.2126 * colour[0] + 0.7152 * colour[1] + 0.0722 * colour[2], 0.0, 1.0);
  const double m = 0.65 * k * (1 - 0.4 * l);
  // n is the mask's mean gain over its pattern, so dividing by it keeps an even area's brightness.
  // With m = 0.3 and plain stripes n = 0.8: the lit column gets 1.25, the other two 0.875, mean 1.
  const double n = pass.mask == 2             ? 0.75 * (1 - m) + 0.25
                   : pass.mask == 3 && big    ? ((1 - m) * 4 / 3 + 2.0 / 3 + ((2 - m) / 2 + 2 * (1 - m)) / 3) / 3
                                              : (1 - m) * 2 / 3 + 1.0 / 3;
  for (int32_t c = 0; c < 3; ++c) colour[size_t(c)] *= (c == lit ? (1 - m) + m * f : 1 - m) / n;
  return colour;
}

uint32_t hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x6C8E9CF5u;
  v ^= v >> 13;
  v *= 0x9E3779B1u;
  v ^= v >> 16;
  return v;
}

// Steps 8 and 9: the shown light of refresh 0 with the beam, gamma-encoded, with its dither noise.
Rgb beam(const Rgb& previous, const Rgb& current, double y_in_view, const gfx::DisplayParams& params,
         const gfx::BeamTiming& timing, int32_t px, int32_t py) {
  const double S = params.refreshes_per_field;
  // Times count in refreshes from the start of the current field: the beam reaches this height at
  // T for the current picture and at T - S for the previous one.
  const double T = S * y_in_view;
  const double d = std::clamp(double(params.beam_decay), 0.0001, 0.99);
  // K makes the light of one field sum to S times its level: with S = 2, d = 0.5 and full
  // brightness, K = 2.667 and the two refreshes give 1.333 and 0.667.
  const double ld = std::log(d), K = S / (1 - std::pow(d, S));
  const double g = std::clamp(double(params.beam_brightness), 0.0, 1.0);
  const double span = std::max(double(timing.span), 1.0);
  const uint32_t h1 = hash(hash(hash(uint32_t(timing.refreshes) * 0x9E3779B1u + 0x632BE5ABu) ^ uint32_t(py)) ^
                           uint32_t(px));
  const uint32_t h2 = hash(h1 + 0x7F4A7C15u);
  Rgb out{};
  for (size_t c = 0; c < 3; ++c) {
    const double q = std::clamp(previous[c], 0.0, 1.0), u = std::clamp(current[c], 0.0, 1.0);
    double carry = 0, shown = 0;
    // Replays the refreshes since the previous picture's beam passed, at most 64 before this one,
    // because light above 1 is carried on: 1.333 shows as 1 and leaves 0.333 for the next.
    for (auto n = int32_t(std::clamp(std::floor(T - S - timing.phase), -64.0, 0.0)); n <= 0; ++n) {
      const double a = timing.phase + n, b = a + (n == 0 ? span : 1);
      double light = carry;
      double lo = std::max(a, T - S), hi = std::min(b, T);
      if (hi > lo) light += K * g * (std::exp((lo - (T - S)) * ld) - std::exp((hi - (T - S)) * ld)) * q;
      lo = std::max(a, T);
      hi = std::min(b, T + S);
      if (hi > lo) light += K * g * (std::exp((lo - T) * ld) - std::exp((hi - T) * ld)) * u;
      if (n == 0 && timing.restart) light -= shown;
      shown = std::clamp(light, 0.0, 1.0);
      carry = light - shown;
    }
    out[c] = std::pow(shown, 1 / 2.2);
    if (shown > 0 && shown < 1) {
      // Two 10-bit draws a channel add up to triangular noise of about one 8-bit level either way.
      // Black and full light get none and stay exact.
      const uint32_t bits = 10 * uint32_t(c);
      out[c] += double(((h1 >> bits) & 1023u) + ((h2 >> bits) & 1023u)) / (255.0 * 1024) - 1 / 255.0;
    }
  }
  return out;
}

uint8_t unorm8(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

gfx::RgbPicture reference_crt(const gfx::RgbPicture& current, const gfx::RgbPicture* previous, int32_t native_width,
                              int32_t native_height, int32_t out_width, int32_t out_height, const gfx::ViewRect& view,
                              const gfx::DisplayParams& params, const gfx::BeamTiming& timing) {
  // A previous picture of another size is dropped, and the current one then takes its place in the
  // beam's mix.
  if (previous != nullptr && (previous->width != current.width || previous->height != current.height)) {
    previous = nullptr;
  }
  const Pass now{current, double(native_width), double(native_height), double(params.strength),
                 std::clamp(params.crt_mask, 0, 3), view};
  const Pass then{previous != nullptr ? *previous : current, now.dots, now.lines, now.strength, now.mask, view};
  gfx::RgbPicture out{out_width, out_height, std::vector<uint8_t>(size_t(out_width) * size_t(out_height) * 3)};
  for (int32_t py = 0; py < out_height; ++py) {
    for (int32_t px = 0; px < out_width; ++px) {
      const double X = px + 0.5, Y = py + 0.5;
      if (X < view.x || X >= view.x + view.width || Y < view.y || Y >= view.y + view.height) continue;
      const Rgb light = crt_light(now, px, py);
      Rgb shown;
      if (params.refreshes_per_field == 0) {
        for (size_t c = 0; c < 3; ++c) shown[c] = std::pow(std::clamp(light[c], 0.0, 1.0), 1 / 2.2);
      } else {
        shown = beam(crt_light(then, px, py), light, (Y - view.y) / view.height, params, timing, px, py);
      }
      uint8_t* to = &out.rgb[(size_t(py) * size_t(out_width) + size_t(px)) * 3];
      for (size_t c = 0; c < 3; ++c) to[c] = unorm8(shown[c]);
    }
  }
  return out;
}

}  // namespace kelvarn::test
