#pragma once
// Hand-built KEX2 fields, one per feature of the compositor, each with one pixel worked out by hand from the
// console's rules: the CPU reference is pinned by them, and the GPU picture of each is compared with the
// reference's.
#include <cstdint>
#include <functional>
#include <span>

#include "support/kex2_state.h"

namespace kelvarn::test {

struct Kex2Case {
  const char* what;
  std::function<void(Kex2State&)> build;
  int32_t x, y;
  uint8_t r, g, b;
  int32_t top;  // Kex2Layer
};

// The scene the cases start from (see kex2_cases.cpp), and the cases.
Kex2State kex2_scene();
std::span<const Kex2Case> kex2_cases();

}  // namespace kelvarn::test
