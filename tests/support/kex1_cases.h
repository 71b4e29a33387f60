#pragma once
// Hand-built KEX1 command tables, one per rule of the layer drawing, each with the pixel words worked out
// by hand from the console's rules: they pin the CPU reference, and the GPU layer of each is compared
// with the reference's word for word.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "support/kex1_table.h"

namespace kelvarn::test {

struct Kex1Pixel {
  int32_t x, y;
  uint16_t word;
};

struct Kex1Case {
  const char* what;
  uint16_t erase;
  std::function<void(Kex1Table&)> build;
  std::vector<Kex1Pixel> pixels;
  bool rest_erased;     // every pixel not listed holds the erase colour
  int32_t chunks = -1;  // the chunks listed, when checked
};

std::span<const Kex1Case> kex1_cases();

}  // namespace kelvarn::test
