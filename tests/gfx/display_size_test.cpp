/*
 * Checks the screen size decoded from the second register byte; the first is filled with 0xFF, and
 * height codes 2 and 3 both give 256.
 */
#include <gtest/gtest.h>

#include "gfx/renderer.h"

namespace kelvarn::gfx {
namespace {

TEST(DisplaySize, FromTheTvModeByte) {
  struct Case { uint8_t mode; int32_t w, h; };
  for (const Case c : {Case{0x33, 704, 256}, Case{0x20, 320, 256}, Case{0x11, 352, 240}, Case{0x02, 640, 224},
                       Case{0xC0, 320, 224}}) {
    const uint8_t regs[2] = {0xFF, c.mode};
    EXPECT_EQ(display_size(regs), std::make_pair(c.w, c.h)) << int(c.mode);
  }
}

}  // namespace
}  // namespace kelvarn::gfx
