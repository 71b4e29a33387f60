// The KEX1 layer: the CPU reference pinned by hand-worked tables, and the GPU layer on lavapipe (validation
// on) equal to it word for word, alone and under the KEX2 picture.
#include <gtest/gtest.h>

#include "gfx/lavapipe_fixture.h"
#include "support/kex1_cases.h"
#include "support/kex1_reference.h"
#include "support/kex1_table.h"
#include "support/kex2_cases.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Table;

TEST(Kex1Reference, HandWorkedTables) {
  for (const test::Kex1Case& c : test::kex1_cases()) {
    Kex1Table t;
    c.build(t);
    const test::Kex1Reference ref = test::reference_kex1_frame(t.image(), c.erase);
    std::vector<uint16_t> expected(512 * 256, c.erase);
    std::vector<bool> listed(512 * 256, false);
    for (const test::Kex1Pixel& p : c.pixels) {
      expected[size_t(p.y) * 512 + size_t(p.x)] = p.word;
      listed[size_t(p.y) * 512 + size_t(p.x)] = true;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
      if (!listed[i] && !c.rest_erased) continue;
      ASSERT_EQ(ref.words[i], expected[i]) << c.what << ": pixel (" << i % 512 << ", " << i / 512 << ")";
    }
    if (c.chunks >= 0) {
      EXPECT_EQ(ref.lists.chunks.size(), size_t(c.chunks)) << c.what;
    }
  }
}

// The KEX2 field the layer is composed under: the sprite layer on top of the case scene.
test::Kex2State console_scene() {
  test::Kex2State s = test::kex2_scene();
  s.set("sprite.priority0", 7);
  return s;
}

TEST(Kex1Reference, TheLayerShowsInTheConsolePicture) {
  const test::Kex2State s = console_scene();
  Kex1Table erased;
  erased.put(0, test::kex1_end());
  EXPECT_NE(test::reference_console_picture(s.picture(), Kex1Table::random(3).frame(0)).rgb,
            test::reference_console_picture(s.picture(), erased.frame(0)).rgb);
}

struct Kex1Layer : LavapipeRenderer {
  // The GPU words equal the reference's, and the console picture composed over them on the GPU equals the
  // reference's; a mismatch names the pixel, both values and the command that drew the reference's word.
  void expect_reference(const Kex1Table& t, uint16_t erase, const std::string& what) {
    std::vector<uint8_t> out;
    std::string error;
    int32_t primitives = -1;
    ASSERT_TRUE(renderer->draw_kex1_frame(t.frame(erase), out, error, &primitives)) << what << ": " << error;
    ASSERT_EQ(out.size(), 0x40000u) << what;
    const test::Kex1Reference ref = test::reference_kex1_frame(t.image(), erase);
    EXPECT_EQ(primitives, int32_t(ref.lists.primitives.size())) << what;
    for (size_t i = 0; i < ref.words.size(); ++i) {
      const uint16_t gpu = uint16_t(out[2 * i] | out[2 * i + 1] << 8);
      if (gpu == ref.words[i]) continue;
      FAIL() << what << ": pixel (" << i % 512 << ", " << i / 512 << ") gpu 0x" << std::hex << gpu << ", reference 0x"
             << ref.words[i] << " from " << test::drawn_by(ref, i);
    }
    static const test::Kex2State scene = console_scene();
    OrvanePicture picture = scene.picture();
    picture.kex1_picture = reinterpret_cast<const uint16_t*>(out.data());
    RgbPicture composed;
    ASSERT_TRUE(renderer->read_picture(picture, composed, error)) << what << ": " << error;
    const RgbPicture cpu = test::reference_console_picture(picture, t.frame(erase));
    ASSERT_EQ(composed.rgb.size(), cpu.rgb.size()) << what;
    for (size_t i = 0; i < cpu.rgb.size(); ++i) {
      const size_t pixel = i / 3;
      ASSERT_EQ(composed.rgb[i], cpu.rgb[i]) << what << ": console pixel (" << pixel % size_t(cpu.width) << ", "
                                             << pixel / size_t(cpu.width) << ")";
    }
  }
};

TEST_F(Kex1Layer, HandWorkedTablesEqualTheReference) {
  for (const test::Kex1Case& c : test::kex1_cases()) {
    Kex1Table t;
    c.build(t);
    expect_reference(t, c.erase, c.what);
    if (HasFatalFailure()) return;
  }
}

TEST_F(Kex1Layer, AnImageThatIsNot512KbIsRefused) {
  const std::vector<uint8_t> empty, short_image(0x7FFFF);
  for (const auto* image : {&empty, &short_image}) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(renderer->draw_kex1_frame({*image, 0}, out, error, nullptr));
    EXPECT_EQ(error, "draw_kex1_frame: the KEX1 video RAM image is not 512 KB");
  }
}

TEST_F(Kex1Layer, ListsThatShrinkAndGrowBetweenCallsDrawTheirOwnTable) {
  // A big table grows the list buffers; a small one after it must not show the big one's leftovers.
  for (uint32_t seed : {11u, 12u}) expect_reference(Kex1Table::random(seed), 0x8000, "seed " + std::to_string(seed));
  Kex1Table one;
  one.put(0, test::kex1_quad(6, {0, 0, 5, 0, 0, 0, 0, 0}, 0x1234));
  one.put(32, test::kex1_end());
  expect_reference(one, 0, "one line after larger tables");
}

// 200 random tables, in shards that run side by side.
constexpr uint32_t kShards = 8;
constexpr uint32_t kSeedsPerShard = 25;

struct RandomKex1Layer : Kex1Layer, ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomKex1Layer, EqualsTheReference) {
  size_t drawn = 0;
  for (uint32_t seed = GetParam() * kSeedsPerShard + 1; seed <= (GetParam() + 1) * kSeedsPerShard; ++seed) {
    const Kex1Table t = Kex1Table::random(seed);
    const uint16_t erase = uint16_t(seed * 0x9E37u);
    expect_reference(t, erase, "seed " + std::to_string(seed));
    if (HasFatalFailure()) return;
    for (int32_t by : test::reference_kex1_frame(t.image(), erase).drawn_by) drawn += by >= 0;
  }
  // The random tables draw, so the comparison covers drawn pixels and not only the erase colour.
  EXPECT_GT(drawn, kSeedsPerShard * 200u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKex1Layer, ::testing::Range(0u, kShards));

}  // namespace
}  // namespace kelvarn::gfx
