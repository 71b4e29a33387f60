// The console-exact picture on lavapipe, with the validation layer, against the CPU reference.
#include <gtest/gtest.h>

#include "gfx/lavapipe_fixture.h"
#include "support/kex2_cases.h"
#include "support/kex2_reference.h"
#include "support/kex2_state.h"

namespace kelvarn::gfx {
namespace {

using test::Kex2State;

struct Kex2Picture : LavapipeRenderer {
  // The GPU picture equals the reference byte for byte; a mismatch names the pixel and both layers.
  void expect_reference(const Kex2State& s, const std::string& what) {
    RgbPicture gpu;
    std::string error;
    ASSERT_TRUE(renderer->read_picture(s.picture(), gpu, error)) << error;
    const auto p = s.picture();
    const RgbPicture cpu = test::reference_kex2_picture(p.kex2_regs, p.kex2_vram, p.kex2_cram, p.kex1_picture);
    ASSERT_EQ(gpu.width, cpu.width) << what;
    ASSERT_EQ(gpu.height, cpu.height) << what;
    for (int32_t y = 0; y < cpu.height; ++y) {
      for (int32_t x = 0; x < cpu.width; ++x) {
        const size_t i = (size_t(y) * size_t(cpu.width) + size_t(x)) * 3;
        if (gpu.rgb[i] == cpu.rgb[i] && gpu.rgb[i + 1] == cpu.rgb[i + 1] && gpu.rgb[i + 2] == cpu.rgb[i + 2]) continue;
        const auto ref = test::reference_kex2_pixel(p.kex2_regs, p.kex2_vram, p.kex2_cram, p.kex1_picture, x, y);
        FAIL() << what << ": pixel (" << x << ", " << y << ") gpu " << int(gpu.rgb[i]) << " " << int(gpu.rgb[i + 1])
               << " " << int(gpu.rgb[i + 2]) << ", reference " << int(cpu.rgb[i]) << " " << int(cpu.rgb[i + 1]) << " "
               << int(cpu.rgb[i + 2]) << " (top layer " << ref.top << ", second " << ref.second << ")";
      }
    }
  }
};

TEST_F(Kex2Picture, SwitchesAndDefaults) {
  EXPECT_EQ(renderer->set_depth_mode(1), 2);
  EXPECT_EQ(renderer->output_hdr_state(), -1);
  EXPECT_EQ(renderer->gpu_time(), -1.0);
  std::string error;
  EXPECT_TRUE(renderer->present_pending(error));
  // Nothing was shown in a window yet.
  EXPECT_FALSE(renderer->redraw_beam({}, error));
  EXPECT_EQ(error, "redraw_beam: no scaled picture shown on a CRT display");
  uint64_t time = 1;
  bool waited = true;
  EXPECT_FALSE(renderer->wait_frame(time, waited));
  EXPECT_FALSE(waited);
}

TEST_F(Kex2Picture, NoKex2MemoryIsRefused) {
  RgbPicture out;
  std::string error;
  EXPECT_FALSE(renderer->read_picture({}, out, error));
  EXPECT_EQ(error, "read_picture: the picture has no KEX2 memory");
}

TEST_F(Kex2Picture, EveryFeatureStateEqualsTheReference) {
  for (const test::Kex2Case& c : test::kex2_cases()) {
    Kex2State s = test::kex2_scene();
    c.build(s);
    expect_reference(s, c.what);
    if (HasFatalFailure()) return;
  }
}

// 300 random fields with the display on, in shards that run side by side.
constexpr uint32_t kShards = 6;
constexpr uint32_t kSeedsPerShard = 50;

struct RandomKex2Picture : Kex2Picture, ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomKex2Picture, EqualsTheReference) {
  int32_t tops[7] = {};
  for (uint32_t seed = GetParam() * kSeedsPerShard + 1; seed <= (GetParam() + 1) * kSeedsPerShard; ++seed) {
    const Kex2State s = Kex2State::random(seed);
    expect_reference(s, "seed " + std::to_string(seed));
    if (HasFatalFailure()) return;
    const auto p = s.picture();
    for (int32_t y = 0; y < 224; y += 16) {
      for (int32_t x = 0; x < 320; x += 16) {
        ++tops[test::reference_kex2_pixel(p.kex2_regs, p.kex2_vram, p.kex2_cram, p.kex1_picture, x, y).top + 1];
      }
    }
  }
  // Random fields reach every layer, so the comparison covers them all.
  for (int32_t layer = -1; layer < 6; ++layer) EXPECT_GT(tops[layer + 1], 0) << "layer " << layer << " never on top";
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKex2Picture, ::testing::Range(0u, kShards));

TEST_F(Kex2Picture, DisplayRemadeOnlyWhenTheSizeChanges) {
  Kex2State s;
  RgbPicture out;
  std::string error;
  ASSERT_TRUE(renderer->read_picture(s.picture(), out, error)) << error;
  EXPECT_EQ(std::make_pair(out.width, out.height), std::make_pair(320, 224));
  const auto* first = renderer->kex2_display();
  ASSERT_TRUE(renderer->read_picture(s.picture(), out, error)) << error;
  EXPECT_EQ(renderer->kex2_display(), first);
  s.set("tv_mode", 1);
  ASSERT_TRUE(renderer->read_picture(s.picture(), out, error)) << error;
  EXPECT_EQ(std::make_pair(out.width, out.height), std::make_pair(352, 224));
  EXPECT_EQ(out.rgb.size(), 352u * 224 * 3);
}

TEST_F(Kex2Picture, WithoutAKex1PictureAnEarlierSpriteLayerIsIgnored) {
  Kex2State s = test::kex2_scene();
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", 2);
  s.set("sprite.priority0", 5);
  for (int32_t x = 0; x < 320; ++x) s.sprite(x, 10, 0x0005);
  expect_reference(s, "with the sprite layer");
  s.no_sprite_layer();
  expect_reference(s, "without a KEX1 picture");
}

// Without a hardware device the default adapter is the software one, so play has a picture here too.
TEST(MakeRenderer, TheDefaultAdapterFallsBackToSoftware) {
  tovrel::rhi::test::useLavapipe();
  std::string error;
  const auto renderer = make_renderer(false, error);
  ASSERT_NE(renderer, nullptr) << error;
  Kex2State s;
  RgbPicture out;
  ASSERT_TRUE(renderer->read_picture(s.picture(), out, error)) << error;
  EXPECT_EQ(out.rgb.size(), 320u * 224 * 3);
}

// Play asks for a GPU first; the software device is never taken for one.
TEST(MakeRenderer, TheHardwareRendererRefusesTheSoftwareDevice) {
  tovrel::rhi::test::useLavapipe();
  std::string error;
  EXPECT_EQ(make_hardware_renderer(error), nullptr);
  EXPECT_NE(error.find("no hardware adapter matches"), std::string::npos) << error;
}

}  // namespace
}  // namespace kelvarn::gfx
