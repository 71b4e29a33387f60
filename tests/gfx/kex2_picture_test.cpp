// The console-exact picture on lavapipe, with the validation layer, against the CPU reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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

// Each dot size (4, 8, 11 of 16, 15 and 24 bits) from a cell of one- and two-word names and from a bitmap, in
// each colour RAM mode, on NBG0 and, by parameter table B, on RBG0 under it, over random video and colour RAM.
TEST_F(Kex2Picture, EveryDotAndNameSizeEqualsTheReference) {
  enum Form { kOneWordCells, kTwoWordCells, kBitmap };
  for (uint32_t colours = 0; colours < 5; ++colours) {
    for (Form form : {kOneWordCells, kTwoWordCells, kBitmap}) {
      for (uint32_t cram_mode = 0; cram_mode < 3; ++cram_mode) {
        Kex2State s = Kex2State::random(1000 + colours * 9 + uint32_t(form) * 3 + cram_mode);
        std::fill(s.regs.begin(), s.regs.end(), 0);
        s.set("display_on", 1);
        s.set("cram_mode", cram_mode);
        s.rotation_identity(0x40000);
        // Table B steps 6 dots a pixel, across the four planes of a row, each with a map of its own.
        s.rotation_word(true, 0x1C, 0x00060000);
        for (uint32_t i = 0; i < 16; ++i) s.regs[0x60 + i] = uint8_t(3 * i + 1);
        for (const char* plane : {"nbg0", "rbg0"}) {
          const std::string p = plane;
          s.set(p + ".on", 1);
          s.set(p + ".colours", colours);
          s.set(p + ".pattern", form == kOneWordCells ? 0x8000 : 0);
          s.set(p + ".bitmap", form == kBitmap ? 1 : 0);
        }
        s.set("nbg0.priority", 3);
        s.set("nbg0.zoom_x", 1);
        s.set("nbg0.zoom_y", 1);
        s.set("nbg0.map01", 0x0102);
        s.set("rbg0.priority", 2);
        s.set("rbg0.table_select", 1);
        s.set("rbg0.base_b", 2);
        expect_reference(s, "colours " + std::to_string(colours) + ", form " + std::to_string(int(form)) +
                                ", colour RAM mode " + std::to_string(cram_mode));
        if (HasFatalFailure()) return;
      }
    }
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

// Each field's set-up gets a pipeline of its own: layers, forms and the sprite layer switched between fields, and
// back to a set-up drawn before, whose kept pipeline is taken again.
TEST_F(Kex2Picture, EachSetUpBetweenFieldsEqualsTheReference) {
  Kex2State road = test::kex2_scene();
  road.set("rbg0.on", 1);
  road.set("rbg0.priority", 2);
  road.set("nbg0.on", 1);
  road.set("nbg0.priority", 3);
  road.set("nbg0.pattern", 0x8000);
  Kex2State menu = road;
  menu.set("rbg0.on", 0);
  menu.set("nbg0.bitmap", 1);
  menu.set("nbg2.on", 1);
  menu.set("nbg2.priority", 4);
  menu.set("sprite.priority0", 5);
  for (int32_t x = 0; x < 320; ++x) menu.sprite(x, 10, 0x0005);
  Kex2State bare = road;
  bare.no_sprite_layer();
  const size_t made = renderer->kex2_pipelines_made();
  for (const auto& [s, what] : {std::pair{&road, "road"}, {&menu, "menu"}, {&bare, "road, no sprites"},
                                {&road, "road again"}, {&menu, "menu again"}}) {
    expect_reference(*s, what);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(renderer->kex2_pipelines_made() - made, 3u);
}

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
