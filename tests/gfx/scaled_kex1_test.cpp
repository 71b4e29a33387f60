// The scaled KEX1 layer on lavapipe (validation on): the layer word for word against the CPU reference at
// every output size, the scaled picture composed over it against the scaled KEX2 reference, and the cached
// layer kept or redrawn by its key, its scale, the widescreen switch and the filtered colour hash.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/lavapipe_fixture.h"
#include "gfx/layer_readback.h"
#include "support/kex1_cases.h"
#include "support/kex1_reference.h"
#include "support/kex1_table.h"
#include "support/kex2_cases.h"
#include "support/kex2_reference.h"

namespace kelvarn::gfx {
namespace {

namespace rhi = tovrel::rhi;
using test::Kex1Table;

struct Size { int32_t width, height; };
constexpr Size kSizes[] = {{640, 448}, {960, 672}, {1440, 1008}, {1000, 700}};

std::string size_name(Size s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// The KEX2 field the layer is composed under: the case scene with the sprite layer on top.
test::Kex2State sprite_scene() {
  test::Kex2State s = test::kex2_scene();
  s.set("sprite.priority0", 7);
  return s;
}

struct ScaledKex1 : LavapipeRenderer {
  const test::Kex2State scene = sprite_scene();
  uint64_t key_ = 0;

  ScaleInfo scale_for(Size size) const {
    return scale_info(320, 224, size.width, size.height, renderer->device().caps().maxStorageBufferRange / 8);
  }

  RgbPicture draw(const Kex1Frame& kex1, uint64_t key, Size size) {
    RgbPicture out;
    std::string error;
    EXPECT_TRUE(renderer->read_scaled_picture(scene.picture(), &kex1, key, size.width, size.height, out, error,
                                              nullptr))
        << error;
    return out;
  }

  std::vector<uint16_t> read_layer() { return read_scaled_layer(*renderer); }

  // The GPU layer equals the reference word for word, naming the command that drew a mismatching word.
  void expect_layer(const test::Kex1Reference& ref, const std::string& what) {
    const std::vector<uint16_t> gpu = read_layer();
    ASSERT_EQ(gpu.size(), ref.words.size()) << what << ": the scaled framebuffer is not " << ref.width << " x "
                                            << ref.height;
    for (size_t i = 0; i < gpu.size(); ++i) {
      if (gpu[i] == ref.words[i]) continue;
      FAIL() << what << ": pixel (" << i % size_t(ref.width) << ", " << i / size_t(ref.width) << ") gpu 0x"
             << std::hex << gpu[i] << ", reference 0x" << ref.words[i] << " from " << test::drawn_by(ref, i);
    }
  }

  // The layer and the scaled picture over it equal the references; the picture byte for byte except where
  // RBG0's float position may pick the neighbouring dot, at most `most_flagged` of it.
  void expect_reference(const Kex1Table& t, uint16_t erase, Size size, const std::string& what,
                        double most_flagged = 0.01) {
    const std::string where = what + " at " + size_name(size);
    // Each table is drawn with a key of its own, so that the layer is not the last table's.
    const RgbPicture gpu = draw(t.frame(erase), ++key_, size);
    const test::Kex1Reference ref = test::reference_scaled_kex1(t.image(), erase, scale_for(size));
    expect_layer(ref, where);
    if (HasFatalFailure()) return;
    const OrvanePicture p = scene.picture();
    const test::ScaledKex2Picture cpu = test::reference_scaled_kex2(
        p.kex2_regs, p.kex2_vram, p.kex2_cram, {ref.words.data(), ref.width, ref.height}, size.width, size.height);
    EXPECT_EQ(test::scaled_picture_difference(gpu, cpu, most_flagged), "") << where;
  }
};

struct ScaledKex1Sizes : ScaledKex1, ::testing::WithParamInterface<Size> {};

TEST_P(ScaledKex1Sizes, HandWorkedTablesEqualTheReference) {
  for (const test::Kex1Case& c : test::kex1_cases()) {
    Kex1Table t;
    c.build(t);
    expect_reference(t, c.erase, GetParam(), c.what);
    if (HasFatalFailure()) return;
  }
}

// Lines from far off the screen (a local origin adds to the 13-bit points) that reach it at their end: at
// 4.5 x the minor offsets of their last steps pass 32 bits before the division, which the shader must still
// get exactly.
TEST_P(ScaledKex1Sizes, ALongDiagonalLineIsExact) {
  Kex1Table t;
  t.put(0, test::kex1_origin(-4000, -3500));
  t.put(32, test::kex1_quad(6, {-4000, -3500, 4095, 3595, 0, 0, 0, 0}, 0x83E0));
  t.put(64, test::kex1_quad(5, {-4000, -3000, 4095, 3700, 4095, 4095, -4000, 4095}, 0x801F));
  t.put(96, test::kex1_end());
  expect_reference(t, 0x8000, GetParam(), "long lines");
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledKex1Sizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return size_name(info.param); });

// 50 random tables, each at one of the sizes in turn, in shards that run side by side.
constexpr uint32_t kShards = 5;
constexpr uint32_t kSeedsPerShard = 10;

struct RandomScaledKex1 : ScaledKex1, ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomScaledKex1, EqualsTheReference) {
  for (uint32_t seed = GetParam() * kSeedsPerShard + 1; seed <= (GetParam() + 1) * kSeedsPerShard; ++seed) {
    expect_reference(Kex1Table::random(seed), uint16_t(seed * 0x9E37u), kSizes[seed % 4], "seed " + std::to_string(seed));
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomScaledKex1, ::testing::Range(0u, kShards));

// Two tables that draw different layers, and the reference layer of each at 640 x 448.
struct TwoTables : ScaledKex1 {
  const Size size{640, 448};
  Kex1Table a = Kex1Table::random(21), b = Kex1Table::random(22);
  std::vector<uint16_t> layer_a, layer_b;

  void SetUp() override {
    ScaledKex1::SetUp();
    layer_a = test::reference_scaled_kex1(a.image(), 0x8000, scale_for(size)).words;
    layer_b = test::reference_scaled_kex1(b.image(), 0x8000, scale_for(size)).words;
    ASSERT_NE(layer_a, layer_b);
  }
  // Draws `t`'s image with `key` and gives the layer the picture was composed over.
  std::vector<uint16_t> shown(const Kex1Table& t, uint64_t key, Size at) {
    draw(t.frame(0x8000), key, at);
    return read_layer();
  }
  std::vector<uint16_t> shown(const Kex1Table& t, uint64_t key) { return shown(t, key, size); }
};

TEST_F(TwoTables, OneKeyKeepsTheLayerAndANewKeyRedrawsIt) {
  EXPECT_EQ(shown(a, 5), layer_a);
  // The video RAM changed but not the key: the layer drawn for the key stays.
  EXPECT_EQ(shown(b, 5), layer_a);
  EXPECT_EQ(shown(b, 6), layer_b);
  // Another output size redraws at that size.
  EXPECT_EQ(shown(a, 6, {960, 672}), test::reference_scaled_kex1(a.image(), 0x8000, scale_for({960, 672})).words);
  EXPECT_EQ(shown(b, 6), layer_b);
}

TEST_F(TwoTables, ANewWidescreenValueRedraws) {
  EXPECT_EQ(shown(a, 5), layer_a);
  renderer->set_widescreen(true);
  // Widescreen without a captured frame draws the table the modern way: a new layer, kept by the same value.
  const std::vector<uint16_t> wide_b = shown(b, 5);
  EXPECT_NE(wide_b, layer_a);
  renderer->set_widescreen(true);
  EXPECT_EQ(shown(a, 5), wide_b);
  renderer->set_widescreen(false);
  EXPECT_EQ(shown(a, 5), layer_a);
}

TEST_F(TwoTables, AFilteredLayerIsRedrawnWhenItsColoursChange) {
  const auto shown_over = [&](const test::Kex2State& s, const Kex1Table& t) {
    RgbPicture out;
    std::string error;
    const Kex1Frame frame = t.frame(0x8000);
    EXPECT_TRUE(renderer->read_scaled_picture(s.picture(), &frame, 5, size.width, size.height, out, error, nullptr))
        << error;
    return read_layer();
  };
  test::Kex2State palette = scene;
  palette.cram15(200, 0x1234);
  test::Kex2State priority = palette;
  priority.set("sprite.priority1", 3);
  test::Kex2State plane = priority;
  plane.set("nbg0.priority", 2);
  // Nearest: colour RAM is not part of the key.
  EXPECT_EQ(shown_over(scene, a), layer_a);
  EXPECT_EQ(shown_over(palette, b), layer_a);
  // A filter change redraws; then the colour RAM and the sprite registers are part of the key.
  renderer->set_texture_filter(1, 8);
  EXPECT_EQ(shown_over(palette, b), layer_b);
  EXPECT_EQ(shown_over(palette, a), layer_b);
  EXPECT_EQ(shown_over(scene, a), layer_a);
  EXPECT_EQ(shown_over(priority, b), layer_b);
  // A plane's register is not.
  EXPECT_EQ(shown_over(plane, a), layer_b);
}

TEST_F(ScaledKex1, WithoutVideoRamThereIsNoLayerAndAShortImageIsRefused) {
  const std::vector<uint8_t> empty, short_image(0x7FFFF);
  const RgbPicture none = draw({empty, 0x8000}, 1, {640, 448});
  const test::Kex2State s = scene;
  RgbPicture out;
  std::string error;
  ASSERT_TRUE(renderer->read_scaled_picture(s.picture(), nullptr, 1, 640, 448, out, error, nullptr)) << error;
  EXPECT_EQ(none.rgb, out.rgb);
  EXPECT_EQ(renderer->scaled_kex1_framebuffer(), nullptr);
  const Kex1Frame kex1{short_image, 0};
  EXPECT_FALSE(renderer->read_scaled_picture(s.picture(), &kex1, 1, 640, 448, out, error, nullptr));
  EXPECT_EQ(error, "read_scaled_picture: the KEX1 video RAM image is not 512 KB");
}

}  // namespace
}  // namespace kelvarn::gfx
