#pragma once
// The cells of the KEX2 planes drawn over the sprites that hold something visible: the widescreen
// HUD keeps the sprites under them together with them.
#include <cstdint>
#include <vector>

#include "gfx/captured_frame.h"

namespace kelvarn::gfx {

// Appends the covers of plane NBGn (n 0 to 3) on a screen of width x height dots: the whole screen
// for a bitmap plane, else one inclusive box, clipped to the screen, for every cell in view whose
// character has a byte that is not zero. `kex2_regs` is the register block as the guest stores it,
// `kex2_vram` the 512 KB video RAM image.
void append_plane_covers(const uint8_t* kex2_regs, const uint8_t* kex2_vram, int32_t plane, int32_t width,
                         int32_t height, std::vector<PlaneCover>& covers);

// Empties `covers`, then appends the covers of each plane whose bit is set in `mask`, NBG0 first.
void plane_covers(const uint8_t* kex2_regs, const uint8_t* kex2_vram, int32_t mask, int32_t width, int32_t height,
                  std::vector<PlaneCover>& covers);

}  // namespace kelvarn::gfx
