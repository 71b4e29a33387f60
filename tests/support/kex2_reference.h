#pragma once
// The console-exact KEX2 picture worked out on the CPU, pixel by pixel, as the oracle of the
// GPU compositor: the planes, sprite layer, back screen, windows, priorities, colour calculation
// and colour offset, straight from the register block, video RAM and colour RAM. It shares no
// code with the shader; only the rotating plane's line tables come from the product.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/renderer.h"

namespace kelvarn::test {

// Layers as the priority walk numbers them; the back screen is -1.
enum Kex2Layer : int32_t { kBackScreen = -1, kSprite = 0, kRbg0 = 1, kNbg0 = 2, kNbg1, kNbg2, kNbg3 };

struct Kex2Pixel {
  uint8_t r = 0, g = 0, b = 0;
  int32_t top = kBackScreen;     // layer shown (display off: the back screen)
  int32_t second = kBackScreen;  // layer behind it
  bool near_dot_edge = false;    // scaled: RBG0's plane position lies within 1/256 dot of a dot edge and
                                 // the dot there could change the pixel
};

// One pixel. regs: at least 0x120 bytes; vram 0x80000; cram 4096; kex1: 512 x 256 words or null.
Kex2Pixel reference_kex2_pixel(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                               const uint16_t* kex1, int32_t x, int32_t y);

// The whole picture at the registers' display size.
gfx::RgbPicture reference_kex2_picture(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                       const uint16_t* kex1);

// The scaled KEX1 layer a scaled picture reads its sprite words from: width x height words, or null.
struct ScaledLayer {
  const uint16_t* words = nullptr;
  int32_t width = 0, height = 0;
};

struct ScaledKex2Picture {
  gfx::RgbPicture picture;
  std::vector<uint8_t> near_dot_edge;  // one per output pixel: 1 where the GPU's rounding may pick another dot
};

// The scaled picture at out_width x out_height: each output pixel from the native pixel it falls in, its
// sprite word from the scaled layer at the output position, RBG0 from two line records blended in float32.
Kex2Pixel reference_scaled_kex2_pixel(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                      const ScaledLayer& layer, int32_t out_width, int32_t out_height, int32_t ox,
                                      int32_t oy);
ScaledKex2Picture reference_scaled_kex2(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                        const ScaledLayer& layer, int32_t out_width, int32_t out_height);

// Why a GPU picture does not equal the reference: empty when every pixel that is not flagged is equal byte for
// byte and at most `most_flagged` of the picture is flagged; else the first differing pixel or the count.
std::string scaled_picture_difference(const gfx::RgbPicture& gpu, const ScaledKex2Picture& reference,
                                      double most_flagged);

// What the colour and wide variants add to the scaled picture: the KEX1 colour layer (the scaled layer's
// size, or null) with the RBG0 filter, and the side columns with the HUD planes placed by the HUD grid.
struct ScaledKex2Options {
  const uint32_t* colour_layer = nullptr;
  bool plane_filter = false;
  bool wide = false;
  int32_t margin = 0;                // extra columns on each side
  int32_t hud_layers = 0;            // bit n: NBGn is placed as HUD
  int32_t hud_mode = 0;              // 0 by the grid, 2 stretched, else moved with the display
  const int32_t* hud_grid = nullptr; // 192 x 64 classes, or null (no HUD element anywhere)
};

// The scaled picture with those options; the display's width is the registers', widened by 2 x margin.
// Flagged pixels also include filtered RBG0 colours within 1/64 of a rounding edge.
ScaledKex2Picture reference_wide_kex2(const uint8_t* regs, const uint8_t* vram, const uint8_t* cram,
                                      const ScaledLayer& layer, const ScaledKex2Options& options, int32_t out_width,
                                      int32_t out_height);

}  // namespace kelvarn::test
