#pragma once
// The KEX1 layer worked out on the CPU as the oracle of the GPU drawing: the product's walker (pinned
// by its own cases), then for every chunk in order and every pixel step its gap pixel and then its own
// pixel, by the console's integer rules, written here without any code of the shader. The whole console
// picture feeds these words to the KEX2 reference.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gfx/kex1_lists.h"
#include "gfx/renderer.h"
#include "gfx/scale_info.h"

namespace kelvarn::test {

struct Kex1Reference {
  int32_t width = 512, height = 256;
  std::vector<uint16_t> words;    // width x height, rows top to bottom
  std::vector<int32_t> drawn_by;  // the primitive that wrote each word last, -1 for the erase colour
  gfx::Kex1Lists lists;
};

Kex1Reference reference_kex1_frame(std::span<const uint8_t> vram, uint16_t erase);

// The scaled KEX1 layer: the product's scaled walk (pinned by its own cases), drawn the same way into the
// scale's frame buffer, sprite columns taken under each pixel's centre.
Kex1Reference reference_scaled_kex1(std::span<const uint8_t> vram, uint16_t erase, const gfx::ScaleInfo& scale);

// The same layer drawn from lists walked elsewhere (the widescreen walk with the scaled sink).
Kex1Reference reference_scaled_kex1_lists(std::span<const uint8_t> vram, uint16_t erase, const gfx::ScaleInfo& scale,
                                          gfx::Kex1Lists lists);

// What wrote word i of the reference: "the erase colour", or the drawing command with its kind, mode and colour.
std::string drawn_by(const Kex1Reference& ref, size_t i);

// The console-exact picture: the KEX2 memories of `kex2` (its KEX1 picture ignored) over the reference
// KEX1 layer of `kex1`.
gfx::RgbPicture reference_console_picture(const gfx::OrvanePicture& kex2, const gfx::Kex1Frame& kex1);

}  // namespace kelvarn::test
