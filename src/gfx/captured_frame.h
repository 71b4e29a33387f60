#pragma once
// What the enhanced picture of one field needs beyond the raw chip memory: the picture's size and
// widening, the HUD mode, the modern polygons that re-draw the game's 3D scene, the KEX1 commands
// they replace, the widened commands of the HD picture and what the widescreen HUD needs. The
// builder fills it each field; the renderer reads it and fills the renderer fields of its copy.
#include <array>
#include <cstdint>
#include <vector>

#include "gfx/modern_polygon.h"

namespace kelvarn::gfx {

// An inclusive rectangle in console dots.
struct ScreenBox {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const ScreenBox&) const = default;
};

// A cell of a KEX2 plane drawn over the sprites whose character is not blank.
using PlaneCover = ScreenBox;

// A screen area whose HUD elements keep one anchor: 0 left edge, 1 centred, 2 right edge,
// 3 stretched over the whole width.
struct HudRegion {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inclusive, console dots
  int32_t anchor = 0;
  bool operator==(const HudRegion&) const = default;
};

// One KEX1 command of the HD picture, drawn beside or in place of the game command at `address`.
struct WideCommand {
  uint32_t address = 0;               // byte address in KEX1 video RAM of the game's command
  std::array<uint8_t, 32> command{};  // as it would stand in KEX1 video RAM: big-endian words
  uint8_t gouraud = 0;
  std::array<uint16_t, 4> gouraud_colours{};
  bool operator==(const WideCommand&) const = default;
};

// Cells of the widescreen HUD grid: 768 x 256 console dots in 4 x 4 cells, 192 a row, 64 rows.
inline constexpr int32_t kHudGridCells = 0x3000;
inline constexpr int32_t kHudGridEmpty = 255;  // no HUD element

struct Captured3DFrame {
  int32_t width = 320;          // console picture width in dots: 320, 352, 640 or 704
  int32_t extra_columns = 0;    // dots added on each side of a picture wider than 4:3
  int32_t hud = 0;              // 0 race, 1 fixed, 2 stretch
  bool modern = false;          // the chain pass built `polygons` for this field
  std::vector<ModernPolygon> polygons;  // by anchor, then by the chain pass's order key
  int32_t renderer_count = 0;   // renderer: 2D commands between placements
  int64_t serial = 0;           // build serial
  std::vector<uint32_t> replaced;           // commands the modern picture stands in for, ascending
  std::vector<WideCommand> insert_before;   // HD picture, ascending by address
  std::vector<WideCommand> insert_after;    // HD picture, ascending by address
  std::vector<uint32_t> reclipped;          // HD picture: commands `replacing` stands in for
  std::vector<WideCommand> replacing;       // HD picture, ascending by address
  std::vector<ScreenBox> hidden_boxes;      // renderer: commands the widescreen walk hides or redraws
  int32_t planes_over_sprites = 0;          // bit n: NBGn is on and above every sprite priority
  std::vector<PlaneCover> plane_covers;     // only in a race HUD
  std::vector<HudRegion> hud_regions;
  std::vector<int32_t> hud_grid;            // renderer: kHudGridCells entries, anchor or kHudGridEmpty
  std::array<int32_t, 4> anchor_counts{};   // renderer: HUD groups that took anchor 0 to 3
};

// A new frame with every field copied, lists element by element: the renderer's HD path and run's
// wide picture take copies so that the renderer fields they fill stay out of the builder's frame.
Captured3DFrame copy_captured_frame(const Captured3DFrame& source);

}  // namespace kelvarn::gfx
