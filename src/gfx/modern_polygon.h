#pragma once
// One polygon of the modern picture as the renderer uploads it to its GPU buffer and the shaders
// read it: four camera-space corners plus the KEX1 drawing state of the command it stands for.
// The record is copied into the buffer byte for byte, so its layout is fixed here, little-endian.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace kelvarn::gfx {

static_assert(std::endian::native == std::endian::little,
              "ModernPolygon is uploaded byte for byte and must be little-endian");

struct ModernPolygon {
  // Corners A to D (KEX1 points A to D): x, y, z in the game's units (captured 16.16 values
  // divided by 65536) and a fourth value, read through half_y, part, solid and fade.
  std::array<std::array<float, 4>, 4> corner{};
  int32_t kind = 0;    // 1 untextured polygon (command kind 4), 0 distorted sprite (kind 2), -1 draws nothing
  uint32_t pmod = 0;   // CMDPMOD
  uint32_t colr = 0;   // CMDCOLR
  uint32_t srca = 0;   // texture byte address in KEX1 video RAM: CMDSRCA x 8
  uint32_t tex_w = 0;  // dots: ((CMDSIZE >> 8) & 0x3F) x 8
  uint32_t tex_h = 0;  // lines: CMDSIZE & 0xFF
  uint32_t flip = 0;   // (CMDCTRL >> 4) & 3: bit 0 horizontal, bit 1 vertical
  uint32_t gouraud_on = 0;
  std::array<uint32_t, 4> gouraud{};  // 15-bit colours, one per corner
  float focal = 0;                    // focal length in dots
  float cx = 0;                       // projection centre relative to the anchor's XA; NaN: from corner A
  float cy = 0;
  float near_plane = 0;               // near distance / 65536
  std::array<int32_t, 4> clip{};      // renderer: x0, y0, x1, y1 in the output picture
  float bias = 0;
  uint32_t seen = 0;                  // renderer's flag bits; builders write 0 or 1
  uint32_t anchor = 0;                // byte address in KEX1 video RAM of the command it is drawn in place of
  uint32_t order = 0;                 // renderer: index in its draw list
  std::array<int32_t, 4> native_clip{};  // renderer: KEX1 clip rectangle at the anchor, inclusive

  // The fourth corner values.
  float& half_y() { return corner[0][3]; }  // the work area's half-height word
  float& part() { return corner[1][3]; }    // 1.0 for a particle polygon
  float& solid() { return corner[2][3]; }   // car class: 0 none, 1.0 body, 2.0 wheel or black part
  float& fade() { return corner[3][3]; }    // host polygons: 0.0 opaque
  float half_y() const { return corner[0][3]; }
  float part() const { return corner[1][3]; }
  float solid() const { return corner[2][3]; }
  float fade() const { return corner[3][3]; }
};

static_assert(sizeof(ModernPolygon) == 176);
static_assert(std::is_standard_layout_v<ModernPolygon> && std::is_trivially_copyable_v<ModernPolygon>);
static_assert(offsetof(ModernPolygon, corner) == 0);
static_assert(offsetof(ModernPolygon, corner) + 3 * sizeof(float) == 12);   // half_y
static_assert(offsetof(ModernPolygon, corner) + 7 * sizeof(float) == 28);   // part
static_assert(offsetof(ModernPolygon, corner) + 11 * sizeof(float) == 44);  // solid
static_assert(offsetof(ModernPolygon, corner) + 15 * sizeof(float) == 60);  // fade
static_assert(offsetof(ModernPolygon, kind) == 64);
static_assert(offsetof(ModernPolygon, pmod) == 68);
static_assert(offsetof(ModernPolygon, colr) == 72);
static_assert(offsetof(ModernPolygon, srca) == 76);
static_assert(offsetof(ModernPolygon, tex_w) == 80);
static_assert(offsetof(ModernPolygon, tex_h) == 84);
static_assert(offsetof(ModernPolygon, flip) == 88);
static_assert(offsetof(ModernPolygon, gouraud_on) == 92);
static_assert(offsetof(ModernPolygon, gouraud) == 96);
static_assert(offsetof(ModernPolygon, focal) == 112);
static_assert(offsetof(ModernPolygon, cx) == 116);
static_assert(offsetof(ModernPolygon, cy) == 120);
static_assert(offsetof(ModernPolygon, near_plane) == 124);
static_assert(offsetof(ModernPolygon, clip) == 128);
static_assert(offsetof(ModernPolygon, bias) == 144);
static_assert(offsetof(ModernPolygon, seen) == 148);
static_assert(offsetof(ModernPolygon, anchor) == 152);
static_assert(offsetof(ModernPolygon, order) == 156);
static_assert(offsetof(ModernPolygon, native_clip) == 160);

}  // namespace kelvarn::gfx
