/*
 * Fills an RGB picture from the low bytes of successive mt19937 outputs, so one seed gives one
 * picture everywhere.
 */
#include "support/random_picture.h"

#include <random>

namespace kelvarn::test {

gfx::RgbPicture random_picture(int32_t width, int32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  gfx::RgbPicture p{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 3)};
  for (auto& b : p.rgb) b = uint8_t(random());
  return p;
}

}  // namespace kelvarn::test
