// The scaled picture without a KEX1 layer on lavapipe, with the validation layer, against the CPU reference.
#include <gtest/gtest.h>

#include "gfx/lavapipe_fixture.h"
#include "support/kex2_cases.h"
#include "support/kex2_reference.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

using test::Kex2State;

struct Size { int32_t width, height; };
constexpr Size kSizes[] = {{640, 448}, {960, 672}, {1440, 1008}, {1000, 700}};

struct ScaledPicture : LavapipeRenderer {
  RgbPicture draw(const Kex2State& s, Size size) {
    RgbPicture gpu;
    std::string error;
    EXPECT_TRUE(renderer->read_scaled_picture(s.picture(), nullptr, 0, size.width, size.height, gpu, error, nullptr))
        << error;
    return gpu;
  }

  // The GPU picture equals the reference byte for byte except where RBG0's position lies within 1/256 dot of
  // a dot edge, where float rounding may pick the neighbouring dot; those are at most `most_flagged` of the
  // picture, so that the comparison still covers it.
  void expect_reference(const Kex2State& s, Size size, const std::string& what, double most_flagged) {
    const RgbPicture gpu = draw(s, size);
    const auto p = s.picture();
    const test::ScaledKex2Picture cpu =
        test::reference_scaled_kex2(p.kex2_regs, p.kex2_vram, p.kex2_cram, {}, size.width, size.height);
    ASSERT_EQ(gpu.width, size.width) << what;
    ASSERT_EQ(gpu.height, size.height) << what;
    size_t flagged = 0;
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) {
        const size_t n = size_t(y) * size_t(size.width) + size_t(x), i = 3 * n;
        if (cpu.near_dot_edge[n] != 0) {
          ++flagged;
          continue;
        }
        if (gpu.rgb[i] == cpu.picture.rgb[i] && gpu.rgb[i + 1] == cpu.picture.rgb[i + 1] &&
            gpu.rgb[i + 2] == cpu.picture.rgb[i + 2]) {
          continue;
        }
        const auto ref = test::reference_scaled_kex2_pixel(p.kex2_regs, p.kex2_vram, p.kex2_cram, {}, size.width,
                                                           size.height, x, y);
        FAIL() << what << " at " << size.width << " x " << size.height << ": pixel (" << x << ", " << y << ") gpu "
               << int(gpu.rgb[i]) << " " << int(gpu.rgb[i + 1]) << " " << int(gpu.rgb[i + 2]) << ", reference "
               << int(cpu.picture.rgb[i]) << " " << int(cpu.picture.rgb[i + 1]) << " " << int(cpu.picture.rgb[i + 2])
               << " (top layer " << ref.top << ", second " << ref.second << ")";
      }
    }
    EXPECT_LE(double(flagged), most_flagged * size.width * size.height) << what << ": too many pixels near dot edges";
  }
};

struct ScaledFeaturePicture : ScaledPicture, ::testing::WithParamInterface<Size> {};

TEST_P(ScaledFeaturePicture, EveryFeatureStateEqualsTheReference) {
  for (const test::Kex2Case& c : test::kex2_cases()) {
    Kex2State s = test::kex2_scene();
    c.build(s);
    expect_reference(s, GetParam(), c.what, 0.01);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledFeaturePicture, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::to_string(info.param.width) + "x" +
                                                       std::to_string(info.param.height); });

// Without RBG0 every rule is an integer one: each output pixel is the native picture's pixel it falls in.
TEST_F(ScaledPicture, WithoutRbg0ItIsTheNativePictureMagnified) {
  for (uint32_t seed : {3u, 4u, 5u}) {
    Kex2State s = Kex2State::random(seed);
    s.set("rbg0.on", 0);
    s.no_sprite_layer();
    const auto p = s.picture();
    const RgbPicture native = test::reference_kex2_picture(p.kex2_regs, p.kex2_vram, p.kex2_cram, nullptr);
    const Size size{1000, 700};
    const RgbPicture gpu = draw(s, size);
    ASSERT_EQ(gpu.rgb.size(), size_t(size.width) * size_t(size.height) * 3);
    for (int32_t y = 0; y < size.height; ++y) {
      for (int32_t x = 0; x < size.width; ++x) {
        const int32_t nx = native.width * x / size.width, ny = native.height * y / size.height;
        const uint8_t* want = &native.rgb[(size_t(ny) * size_t(native.width) + size_t(nx)) * 3];
        const uint8_t* got = &gpu.rgb[(size_t(y) * size_t(size.width) + size_t(x)) * 3];
        ASSERT_TRUE(want[0] == got[0] && want[1] == got[1] && want[2] == got[2])
            << "seed " << seed << " pixel (" << x << ", " << y << ") from native (" << nx << ", " << ny << ")";
      }
    }
  }
}

// 50 random fields, each at one of the sizes in turn, in shards that run side by side. Random rotation tables
// can gather many positions near dot edges (up to 7% of a picture), so fewer pixels are compared there.
constexpr uint32_t kShards = 5;
constexpr uint32_t kSeedsPerShard = 10;

struct RandomScaledPicture : ScaledPicture, ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomScaledPicture, EqualsTheReference) {
  for (uint32_t seed = GetParam() * kSeedsPerShard + 1; seed <= (GetParam() + 1) * kSeedsPerShard; ++seed) {
    Kex2State s = Kex2State::random(seed);
    s.no_sprite_layer();
    expect_reference(s, kSizes[seed % 4], "seed " + std::to_string(seed), 0.1);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomScaledPicture, ::testing::Range(0u, kShards));

TEST_F(ScaledPicture, RefusesSizesOutsideTheImageLimitAndMissingInput) {
  const Kex2State s;
  RgbPicture out;
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-1, 5}, std::pair{16385, 10},
                            std::pair{10, 16385}}) {
    std::string error;
    EXPECT_FALSE(renderer->read_scaled_picture(s.picture(), nullptr, 0, w, h, out, error, nullptr));
    EXPECT_EQ(error, "read_scaled_picture: size " + std::to_string(w) + "x" + std::to_string(h) + " is not valid");
  }
  std::string error;
  EXPECT_FALSE(renderer->read_scaled_picture({}, nullptr, 0, 640, 448, out, error, nullptr));
  EXPECT_EQ(error, "read_scaled_picture: the picture has no KEX2 memory");
  Captured3DFrame frame;
  frame.extra_columns = -1;
  EXPECT_FALSE(renderer->read_scaled_picture(s.picture(), nullptr, 0, 640, 448, out, error, &frame));
  EXPECT_EQ(error, "read_scaled_picture: the captured frame's extra columns -1 are not valid");
  // A modern capture's polygons are drawn, not refused.
  frame.extra_columns = 40;
  frame.modern = true;
  frame.polygons.resize(1);
  EXPECT_TRUE(renderer->read_scaled_picture(s.picture(), nullptr, 0, 640, 448, out, error, &frame)) << error;
  // A size change remakes the display; a picture at one side's limit still draws.
  ASSERT_TRUE(renderer->read_scaled_picture(s.picture(), nullptr, 0, 16384, 1, out, error, nullptr)) << error;
  EXPECT_EQ(out.rgb.size(), 16384u * 3);
}

}  // namespace
}  // namespace kelvarn::gfx
