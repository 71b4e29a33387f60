#pragma once
// The console-exact KEX2 picture worked out on the CPU, pixel by pixel, as the oracle of the
// GPU compositor: the planes, sprite layer, back screen, windows, priorities, colour calculation
// and colour offset, straight from the register block, video RAM and colour RAM. It shares no
// code with the shader; only the rotating plane's line tables come from the product.
#include <cstdint>

#include "gfx/renderer.h"

namespace kelvarn::test {

// Layers as the priority walk numbers them; the back screen is -1.
enum Kex2Layer : int32_t { kBackScreen = -1, kSprite = 0, kRbg0 = 1, kNbg0 = 2, kNbg1, kNbg2, kNbg3 };

struct Kex2Pixel {
  uint8_t r = 0, g = 0, b = 0;
  int32_t top = kBackScreen;     // layer shown (display off: the back screen)
  int32_t second = kBackScreen;  // layer behind it
};

// One pixel. regs: at least 0x120 bytes; vram 0x80000; cram 4096; kex1: 512 x 256 words or null.
Kex2Pixel reference_kex2_pixel(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                               const uint16_t* kex1, int32_t x, int32_t y);

// The whole picture at the registers' display size.
gfx::RgbPicture reference_kex2_picture(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                       const uint16_t* kex1);

}  // namespace kelvarn::test
