#pragma once
// An RGB picture of seeded random bytes, the input of the picture passes' tests.
#include <cstdint>

#include "gfx/renderer.h"

namespace kelvarn::test {

gfx::RgbPicture random_picture(int32_t width, int32_t height, uint32_t seed);

}  // namespace kelvarn::test
