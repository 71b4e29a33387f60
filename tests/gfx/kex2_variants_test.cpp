// The KEX2 picture's pipelines kept by set-up: a set-up drawn again takes its pipeline, the least recently drawn
// goes when a new one would pass the limit.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/kex2_variants.h"

namespace kelvarn::gfx {
namespace {

struct FakePipeline : tovrel::rhi::Pipeline {};

struct Kex2VariantsTest : ::testing::Test {
  Kex2Variants variants;
  std::vector<uint32_t> made;  // the first register value of each set-up made

  // The pipeline of the set-up whose register 0x00 is `key`.
  tovrel::rhi::Pipeline* draw(uint8_t key, bool has_sprite = false) {
    std::array<uint8_t, 0x120> regs{};
    regs[1] = key;
    return &variants.get(kex2_set_up(regs.data(), has_sprite, 0), [&](const Kex2SetUp& set_up) {
      made.push_back(set_up[3]);
      return std::make_shared<FakePipeline>();
    });
  }
};

TEST_F(Kex2VariantsTest, ASetUpDrawnAgainTakesItsPipeline) {
  tovrel::rhi::Pipeline* first = draw(1);
  tovrel::rhi::Pipeline* second = draw(2);
  EXPECT_NE(first, second);
  EXPECT_EQ(draw(1), first);
  EXPECT_EQ(draw(2), second);
  // The sprite layer's presence is part of the set-up.
  EXPECT_NE(draw(1, true), first);
  EXPECT_EQ(made, (std::vector<uint32_t>{1, 2, 1}));
  EXPECT_EQ(variants.made(), 3u);
}

TEST_F(Kex2VariantsTest, TheLeastRecentlyDrawnGoesWhenFull) {
  for (uint8_t key = 0; key < Kex2Variants::kKept; ++key) draw(key);
  tovrel::rhi::Pipeline* kept = draw(0);  // set-up 1 is now the least recently drawn
  draw(100);
  made.clear();
  EXPECT_EQ(draw(0), kept);
  for (uint8_t key = 2; key < Kex2Variants::kKept; ++key) draw(key);
  EXPECT_TRUE(made.empty());
  draw(1);
  EXPECT_EQ(made, (std::vector<uint32_t>{1}));
}

}  // namespace
}  // namespace kelvarn::gfx
