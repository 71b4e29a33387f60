// The scaled sink: native coordinates turned into output pixels (the side rule for quadrilateral vertices,
// first pixels for line ends, whole runs for clip rectangles) and the texture rows at the output size; and
// the colour hash that keys a filtered scaled layer.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/kex1_layer_key.h"
#include "gfx/kex1_scaled_walk.h"
#include "support/kex1_table.h"

namespace kelvarn::gfx {
namespace {

using test::Kex1Table;

constexpr uint64_t kBudgetCap = 0x1000000;

TEST(Kex1ScaledSink, NativePixelsCoverRunsOfOutputPixels) {
  struct Case { int32_t x, output, native, first, last; };
  for (const Case& c : {Case{10, 1280, 320, 40, 43},   // 4 x: native 10 covers 40 to 43
                        Case{0, 1280, 320, 0, 3}, Case{-1, 1280, 320, -4, -1}, Case{-3, 1000, 320, -9, -7},
                        Case{1, 1000, 320, 4, 6},      // 3.125 x: 3.125 to 6.25 holds pixels 4 to 6
                        Case{2, 1000, 320, 7, 9}, Case{319, 1000, 320, 997, 999}, Case{5, 320, 320, 5, 5}}) {
    EXPECT_EQ(first_output_pixel(c.x, c.output, c.native), c.first) << c.x << " at " << c.output;
    EXPECT_EQ(last_output_pixel(c.x, c.output, c.native), c.last) << c.x << " at " << c.output;
  }
}

TEST(Kex1ScaledSink, VerticesTakeTheirSideOfTheirNativePixel) {
  const ScaleInfo s = scale_info(320, 224, 1280, 896, kBudgetCap);
  struct Case {
    const char* what;
    Kex1Point native[4];
    Kex1Point out[4];
  };
  const Case cases[] = {
      {"a rectangle: left and top take the first pixel, right and bottom the last",
       {{10, 20}, {17, 20}, {17, 27}, {10, 27}},
       {{40, 80}, {71, 80}, {71, 111}, {40, 111}}},
      {"a vertical sliver: on the mean B and C take the last x, A and D the first",
       {{10, 20}, {10, 20}, {10, 30}, {10, 30}},
       {{40, 80}, {43, 80}, {43, 123}, {40, 123}}},
      {"a horizontal sliver: on the mean C and D take the last y",
       {{10, 5}, {20, 5}, {20, 5}, {10, 5}},
       {{40, 20}, {83, 20}, {83, 23}, {40, 23}}},
      {"a diamond: B and D on the x mean, A and C on the y mean",
       {{0, 5}, {5, 0}, {10, 5}, {5, 10}},
       {{0, 20}, {23, 0}, {43, 23}, {20, 43}}},
      {"left of the screen the rule is the same",
       {{-8, -4}, {-2, -4}, {-2, -1}, {-8, -1}},
       {{-32, -16}, {-5, -16}, {-5, -1}, {-32, -1}}},
  };
  for (const Case& c : cases) {
    Kex1Point out[4];
    scale_kex1_quad(c.native, s, out);
    for (int32_t i = 0; i < 4; ++i)
      EXPECT_EQ(out[i], c.out[i]) << c.what << ": vertex " << "ABCD"[i] << " (" << out[i].x << ", " << out[i].y << ")";
  }
}

TEST(Kex1ScaledSink, ClipsLineEndsAndRowsAtTheOutputSize) {
  Kex1Table t;
  t.put(0, test::kex1_user_clip(10, 20, 30, 40));
  t.put(32, test::kex1_system_clip(200, 100));
  t.put(64, test::kex1_quad(6, {10, 5, 20, 7, 0, 0, 0, 0}, 0x1234));
  // A sprite 8 wide and 2 lines high drawn 4 times as high: each row on 4 of the 8 lines.
  t.put(96, test::kex1_sprite(0, 0, 8, 2, 0x4000, 0));
  t.put(128, test::kex1_sprite(0, 10, 8, 2, 0x4000, 0).flip(2));
  t.put(160, test::kex1_end());
  const ScaleInfo s = scale_info(320, 224, 1280, 896, kBudgetCap);
  const Kex1Lists lists = parse_scaled_kex1_commands(t.image(), s, kKex1CommandLimit);
  ASSERT_EQ(lists.primitives.size(), 3u);
  const Prim& line = lists.primitives[0];
  EXPECT_EQ(std::vector<int32_t>(line.user_clip, line.user_clip + 4), (std::vector<int32_t>{40, 80, 123, 163}));
  EXPECT_EQ(std::vector<int32_t>(line.sys_clip, line.sys_clip + 4), (std::vector<int32_t>{0, 0, 803, 403}));
  ASSERT_GE(lists.lines.size(), 17u);
  // Line ends take the first pixel of their native pixel.
  EXPECT_EQ(lists.lines[0].x0, 40);
  EXPECT_EQ(lists.lines[0].y0, 20);
  EXPECT_EQ(lists.lines[0].x1, 80);
  EXPECT_EQ(lists.lines[0].y1, 28);
  // The sprite's lines 0 to 7 from (0, i) to (31, i); rows 0 0 0 0 1 1 1 1, upside down when flipped.
  for (uint32_t i = 0; i < 8; ++i) {
    const Line& l = lists.lines[1 + i];
    EXPECT_EQ(l.y0, int32_t(i));
    EXPECT_EQ(l.x0, 0);
    EXPECT_EQ(l.x1, 31);
    EXPECT_EQ(l.ty, i / 4) << "line " << i;
    EXPECT_EQ(lists.lines[9 + i].ty, 1 - i / 4) << "flipped line " << i;
    EXPECT_EQ(lists.lines[9 + i].y0, int32_t(40 + i));
  }
}

TEST(Kex1ScaledSink, TheScaleLimitsAndBudgetHoldTheLines) {
  // A polygon filling the screen at 4 x: 896 lines of 1280 pixels, all within the scaled frame buffer.
  Kex1Table t;
  t.put(0, test::kex1_quad(4, {0, 0, 319, 0, 319, 223, 0, 223}, 0x8001));
  t.put(32, test::kex1_end());
  const ScaleInfo s = scale_info(320, 224, 1280, 896, kBudgetCap);
  const Kex1Lists lists = parse_scaled_kex1_commands(t.image(), s, kKex1CommandLimit);
  ASSERT_EQ(lists.lines.size(), 896u);
  EXPECT_EQ(lists.lines.front().x1, 1279);
  EXPECT_EQ(lists.lines.back().y0, 895);
  EXPECT_EQ(lists.chunks.size(), 896u * 160);
  // A budget of fewer chunks than the picture needs drops the lines past it.
  ScaleInfo tight = s;
  tight.chunk_budget = 1600;
  EXPECT_EQ(parse_scaled_kex1_commands(t.image(), tight, kKex1CommandLimit).lines.size(), 9u);
}

TEST(Kex1LayerKey, HashesColourRamAndTheSpriteRegistersOnly) {
  std::vector<uint8_t> cram(4096), regs(0x120);
  // FNV-1a of 4096 + 18 zero bytes, worked out byte by byte.
  uint64_t zeros = 0xcbf29ce484222325ull;
  for (int i = 0; i < 4096 + 18; ++i) zeros *= 0x100000001b3ull;
  EXPECT_EQ(kex1_layer_colour_hash(cram.data(), regs.data()), zeros);
  for (uint32_t at : {0x0Eu, 0x0Fu, 0xE0u, 0xE7u, 0xF0u, 0xF7u}) {
    regs[at] = 1;
    EXPECT_NE(kex1_layer_colour_hash(cram.data(), regs.data()), zeros) << "register byte 0x" << std::hex << at;
    regs[at] = 0;
  }
  for (uint32_t at : {0x0Du, 0x10u, 0xDFu, 0xE8u, 0xEFu, 0xF8u}) {
    regs[at] = 1;
    EXPECT_EQ(kex1_layer_colour_hash(cram.data(), regs.data()), zeros) << "register byte 0x" << std::hex << at;
    regs[at] = 0;
  }
  cram[4095] = 7;
  EXPECT_NE(kex1_layer_colour_hash(cram.data(), regs.data()), zeros);
}

}  // namespace
}  // namespace kelvarn::gfx
