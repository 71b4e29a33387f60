// The CRT pass off screen on lavapipe against the CPU reference, without and with the beam, its mask, scanline
// and dither properties, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gfx/lavapipe_fixture.h"
#include "support/crt_reference.h"
#include "support/random_picture.h"

namespace kelvarn::gfx {
namespace {

using test::random_picture;

// Renders small pictures through the CRT pass off screen and reads the result back as RGB bytes.
// The first test compares it with the CPU reference, using random pictures for several masks,
// sizes and beam timings. The others need no reference: they check properties on black or grey
// pictures, that a previous picture of another size has no effect, and the exact messages for
// refused input. The small helpers make flat pictures and measure single pixels.
RgbPicture uniform_picture(int32_t width, int32_t height, uint8_t value) {
  return {width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3, value)};
}

// The pixel starts at (y x width + x) x 3 in the interleaved bytes. Nothing checks the range, so
// callers must keep x and y inside the picture.
uint8_t red_at(const RgbPicture& p, int32_t x, int32_t y) { return p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3]; }

// The largest difference of a channel between two pixels of a row.
int channel_change(const RgbPicture& p, int32_t x0, int32_t x1, int32_t y) {
  // All three channels are looked at, since a mask may change green or blue between two pixels and
  // leave red as it is.
  int most = 0;
  for (size_t c = 0; c < 3; ++c) {
    most = std::max(most, std::abs(int(p.rgb[(size_t(y) * size_t(p.width) + size_t(x0)) * 3 + c]) -
                                   int(p.rgb[(size_t(y) * size_t(p.width) + size_t(x1)) * 3 + c])));
  }
  return most;
}

// At the foot of the gamma curve a float rounding of the beam's sums, worst where a restart takes the last
// refresh's light off again, moves the 8-bit value by several steps: there the light itself is compared.
double linear(uint8_t v) { return std::pow(v / 255.0, 2.2); }

using CrtPass = LavapipeRenderer;

TEST_F(CrtPass, MatchesTheReferenceWithoutAndWithTheBeam) {
  const RgbPicture native = random_picture(80, 56, 1);
  const RgbPicture previous = random_picture(80, 56, 2);
  // Twice the native 80 x 56 in both directions, while the call still passes 80 x 56: each native
  // dot is then 2 x 2 texels.
  const RgbPicture doubled = random_picture(160, 112, 3);
  // The second value picks the mask, as the case names show: 0 none, 1 aperture, 2 slot, 3 shadow.
  // The fourth is 0 in the cases without the beam and 4 or 2.5 in those with it.
  const DisplayParams sharp_mask{1, 1, 0.7f, 0, 0.3f, 1.0f};
  struct Case {
    const char* what;
    const RgbPicture* current;
    const RgbPicture* previous;
    int32_t out_w, out_h;
    ViewRect view;
    DisplayParams params;
    BeamTiming timing;
  };
  // Pixels a line follow from the view's height over 56 native lines: 280 gives 5 and 504 gives 9.
  // The second view runs from -10.5 to 390.25 on a target 300 wide, so both sides are cut off.
  for (const Case& c : {
           Case{"aperture at 5 pixels a line", &native, nullptr, 440, 300, {20, 10, 400, 280}, sharp_mask, {}},
           Case{"a rectangle from left of the target to past its right edge", &native, nullptr, 300, 280,
                {-10.5f, 0, 400.75f, 280}, sharp_mask, {}},
           Case{"slot at 9 pixels a line", &native, nullptr, 720, 504, {0, 0, 720, 504}, {1, 2, 0.9f, 0, 0.3f, 1}, {}},
           Case{"shadow at 5", &native, nullptr, 400, 280, {0, 0, 400, 280}, {1, 3, 0.7f, 0, 0.3f, 1}, {}},
           Case{"shadow at 9", &native, nullptr, 720, 504, {0, 0, 720, 504}, {1, 3, 1.0f, 0, 0.3f, 1}, {}},
           Case{"no mask, a picture of 2 x 2 texels a dot", &doubled, nullptr, 400, 280, {0, 0, 400, 280},
                {1, 0, 0.7f, 0, 0.3f, 1}, {}},
           Case{"beam phase 0, seed 0", &native, &previous, 400, 280, {0, 0, 400, 280}, {1, 1, 0.7f, 4, 0.3f, 1},
                {0, 1, false, 0}},
           Case{"beam phase 0.5 span 1.5, seed 7", &native, &previous, 400, 280, {0, 0, 400, 280},
                {1, 1, 0.7f, 4, 0.3f, 0.8f}, {0.5f, 1.5f, false, 7}},
           Case{"beam restart at 9 with a slot mask", &native, &previous, 720, 504, {0, 0, 720, 504},
                {1, 2, 0.7f, 2.5f, 0.5f, 1}, {1.5f, 1, true, 7}},
       }) {
    RgbPicture gpu;
    std::string error;
    ASSERT_TRUE(renderer->read_crt_picture(*c.current, c.previous, 80, 56, c.out_w, c.out_h, c.view, c.params,
                                           c.timing, gpu, error))
        << error;
    const RgbPicture cpu =
        test::reference_crt(*c.current, c.previous, 80, 56, c.out_w, c.out_h, c.view, c.params, c.timing);
    ASSERT_EQ(gpu.rgb.size(), cpu.rgb.size()) << c.what;
    size_t beyond_one = 0;
    for (size_t i = 0; i < cpu.rgb.size(); ++i) {
      const int difference = std::abs(int(gpu.rgb[i]) - int(cpu.rgb[i]));
      // Two steps are allowed anywhere. Beyond that the light decides: 0 against 10 is about
      // 0.0008 apart and passes, while 200 against 203 is about 0.02 apart and fails.
      ASSERT_TRUE(difference <= 2 || std::abs(linear(gpu.rgb[i]) - linear(cpu.rgb[i])) <= 1e-3)
          << c.what << ": pixel (" << (i / 3) % size_t(c.out_w) << ", " << (i / 3) / size_t(c.out_w) << ") channel "
          << i % 3 << ": " << int(gpu.rgb[i]) << " for " << int(cpu.rgb[i]);
      if (difference > 1) ++beyond_one;
    }
    // At most one channel value in a thousand may be off by more than one step, including those
    // let through by their light; for 400 x 280 that is 336 of 336000.
    EXPECT_LE(beyond_one * 1000, cpu.rgb.size()) << c.what;
  }
}

TEST_F(CrtPass, ABlackPictureWithTheBeamCarriesNoDither) {
  const RgbPicture black = uniform_picture(80, 56, 0);
  RgbPicture out;
  std::string error;
  // The previous picture is black as well, so no light is carried over, and any byte above 0 would
  // have to come from the pass itself.
  ASSERT_TRUE(renderer->read_crt_picture(black, &black, 80, 56, 400, 280, {0, 0, 400, 280},
                                         {1, 1, 0.7f, 4, 0.3f, 1}, {0.5f, 1.5f, false, 7}, out, error))
      << error;
  // Stops at the first lit byte instead of reporting up to 336000 of them.
  for (size_t i = 0; i < out.rgb.size(); ++i) ASSERT_EQ(out.rgb[i], 0) << i;
}

// A uniform grey in the middle of the picture, away from the glow's reach of its edges.
TEST_F(CrtPass, MaskPeriodFollowsTheLineHeightAndScanlinesDarkenBetweenLines) {
  const RgbPicture grey = uniform_picture(40, 28, 160);
  struct Case { int32_t scale; int32_t mask; int32_t period; };  // period 0: no mask
  // At 4 pixels a line the aperture mask is asked for but must not show, hence period 0. At 5 it
  // repeats after 3 pixels and at 9 after 6.
  for (const Case& c : {Case{4, 1, 0}, Case{5, 1, 3}, Case{9, 1, 6}, Case{9, 0, 0}}) {
    const int32_t w = 40 * c.scale, h = 28 * c.scale;
    RgbPicture out;
    std::string error;
    ASSERT_TRUE(renderer->read_crt_picture(grey, nullptr, 40, 28, w, h, {0, 0, float(w), float(h)},
                                           {1, c.mask, 1.0f, 0, 0.3f, 1}, {}, out, error))
        << error;
    const int32_t centre = 14 * c.scale + c.scale / 2, x0 = 20 * c.scale;
    for (int32_t x = x0; x < x0 + 12; ++x) {
      // Without a mask, neighbouring pixels must match; with one, pixels a whole period apart.
      const int32_t step = c.period == 0 ? 1 : c.period;
      EXPECT_NEAR(red_at(out, x, centre), red_at(out, x + step, centre), 1) << c.scale << " at " << x;
      if (c.period != 0) {
        // A third of a period is 1 pixel at scale 5 and 2 at scale 9. Some channel has to change
        // by more than 10 over that distance, or a flat picture would pass the period check too.
        EXPECT_GT(channel_change(out, x, x + c.period / 3, centre), 10)
            << c.scale << " at " << x;
      }
    }
    if (c.mask == 0) {
      // Row 14 x scale is the first row of the line, at its boundary. Only the unmasked case at
      // scale 9 gets here, comparing row 126 with row 130. The bytes are promoted to int, so
      // subtracting 10 cannot wrap.
      EXPECT_LT(red_at(out, x0, 14 * c.scale), red_at(out, x0, centre) - 10) << "between lines";
    }
  }
}

TEST_F(CrtPass, APreviousPictureOfAnotherSizeIsNotUsed) {
  const RgbPicture current = random_picture(80, 56, 4);
  const RgbPicture other = random_picture(40, 28, 5);
  const DisplayParams beam{1, 1, 0.7f, 4, 0.3f, 1};
  RgbPicture with_other, without;
  std::string error;
  // A well-formed picture of the wrong size is accepted and ignored, not refused: the call
  // succeeds and must give the same bytes as one with no previous picture.
  ASSERT_TRUE(renderer->read_crt_picture(current, &other, 80, 56, 400, 280, {0, 0, 400, 280}, beam, {}, with_other,
                                         error))
      << error;
  ASSERT_TRUE(renderer->read_crt_picture(current, nullptr, 80, 56, 400, 280, {0, 0, 400, 280}, beam, {}, without,
                                         error))
      << error;
  EXPECT_EQ(with_other.rgb, without.rgb);
}

TEST_F(CrtPass, RefusesBadSizesAndShortPictures) {
  const RgbPicture good{4, 4, std::vector<uint8_t>(48)};
  // One byte less than the 4 x 4 x 3 = 48 that its size calls for.
  const RgbPicture short_one{4, 4, std::vector<uint8_t>(47)};
  // Its byte count fits its size, so only the height of 8193 can be the reason for refusal.
  const RgbPicture tall{1, 8193, std::vector<uint8_t>(8193 * 3)};
  struct Case { const RgbPicture* current; const RgbPicture* previous; int32_t nw, nh, w, h; const char* error; };
  // The cases change one argument at a time from a valid call where they can, so the message tells
  // which check fired. The output size is refused at 0 and at 16385.
  for (const Case& c : {
           Case{&good, nullptr, 4, 4, 0, 10, "read_crt_picture: size 0x10 is not valid"},
           Case{&good, nullptr, 4, 4, 10, 16385, "read_crt_picture: size 10x16385 is not valid"},
           Case{&good, nullptr, 0, 4, 10, 10, "read_crt_picture: native size 0x4 is not valid"},
           Case{&short_one, nullptr, 4, 4, 10, 10, "read_crt_picture: the picture is not 4x4 RGB"},
           Case{&good, &short_one, 4, 4, 10, 10, "read_crt_picture: the previous picture is not 4x4 RGB"},
           Case{&good, nullptr, 16384, 16384, 10, 10, "read_crt_picture: native size 16384x16384 is too large"},
           // The light pass keeps both pictures' lines and texel rows in one texture.
           Case{&good, nullptr, 4, 8193, 10, 10, "read_crt_picture: native size 4x8193 is too large"},
           Case{&tall, nullptr, 4, 4, 10, 10, "read_crt_picture: a picture of 1x8193 texels is too large"},
       }) {
    RgbPicture out;
    std::string error;
    EXPECT_FALSE(renderer->read_crt_picture(*c.current, c.previous, c.nw, c.nh, c.w, c.h, {0, 0, 10, 10}, {}, {},
                                            out, error));
    // The whole text is compared, so a changed wording or order of checks shows up here.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace kelvarn::gfx
