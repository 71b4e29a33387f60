// The CPU reference of the KEX2 picture, pinned by pixels worked out by hand from the console's rules.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "support/kex2_cases.h"
#include "support/kex2_reference.h"

namespace kelvarn::test {
namespace {

TEST(Kex2Reference, HandWorkedPixels) {
  for (const Kex2Case& c : kex2_cases()) {
    // Every case starts from a fresh scene, so registers or memory set by one case never reach the
    // next.
    Kex2State s = kex2_scene();
    c.build(s);
    const Kex2Pixel p = reference_kex2_pixel(s.regs.data(), s.vram.data(), s.cram.data(), s.picture().kex1_picture,
                                             c.x, c.y);
    // The layer on top is compared along with the colour, so a right colour taken from the wrong
    // layer still fails. The array of ints makes a failure print as numbers.
    EXPECT_EQ((std::array<int, 4>{p.r, p.g, p.b, p.top}), (std::array<int, 4>{c.r, c.g, c.b, c.top})) << c.what;
  }
}

TEST(Kex2Reference, PictureHasTheDisplaySizeAndItsPixels) {
  Kex2State s = kex2_scene();
  s.set("nbg0.on", 1);
  s.set("nbg0.priority", 3);
  s.set("tv_mode", 0x11);
  s.no_sprite_layer();
  const gfx::RgbPicture picture = reference_kex2_picture(s.regs.data(), s.vram.data(), s.cram.data(), nullptr);
  ASSERT_EQ(picture.width, 352);
  ASSERT_EQ(picture.height, 240);
  ASSERT_EQ(picture.rgb.size(), 352u * 240 * 3);
  // The last pixel's first byte: (239 * 352 + 351) * 3 = 253437, which leaves exactly three of the
  // 253440 bytes.
  const size_t last = (239 * 352 + 351) * 3;
  EXPECT_EQ((std::array<int, 3>{picture.rgb[last], picture.rgb[last + 1], picture.rgb[last + 2]}),
            (std::array<int, 3>{248, 0, 0}));
}

}  // namespace
}  // namespace kelvarn::test
