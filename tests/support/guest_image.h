#pragma once
// Builds the game data that the ported 3D routines read, in the Machine's guest memory: stand-ins
// for the sine, atan and coefficient tables of the game's code, the geometry areas' bucket bases,
// the view windows and the divider command, and writers for jump tables, models, model lists,
// texture tables, graphics lists and blocks. Every call writes through the bus accessors.
#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn::test {

// Sine table: 4096 entries of round(0x4000 sin), round(0x4000 cos) of entry / 4096 turn.
struct SineEntry {
  int16_t sine, cosine;
};
std::vector<SineEntry> sine_table_entries();
void plant_sine_table();
// Atan table: 513 entries of round(atan(i / 512)) in turn units (0 to 0x2000).
std::vector<int16_t> atan_table_entries();
void plant_atan_table();
// The polynomial sine's coefficients: the Taylor terms of cos h for h^12 .. h^4, times 2^32.
std::array<int32_t, 5> sine_coefficients();
void plant_sine_coefficients(const std::array<int32_t, 5>& c = sine_coefficients());
// Both CPUs' geometry areas (and their templates) with lane-0 bucket bases: master lists
// 0x20200000 and counts 0x060E0000, slave 0x20220000 and 0x060E2000. lane 1 adds 16 and 1.
void plant_geometry_areas();
void set_area_lane(uint32_t area, uint32_t lane);
// The one-view window and the two-view windows, each (corner A, corner C, origin).
struct ViewWindowData {
  uint32_t corner_a, corner_c, origin;
};
inline constexpr ViewWindowData kOneView{0x00000000, 0x015F00DF, 0x00B00070};
inline constexpr ViewWindowData kTopView{0x00000000, 0x015F006F, 0x00B00038};
inline constexpr ViewWindowData kBottomView{0x00000070, 0x015F00DF, 0x00B000A8};
void plant_view_windows();
// The divider command's 8 head bytes and 16 point bytes.
inline constexpr std::array<uint32_t, 6> kDivider{0x00045005, 0x00000421, 0x00000070, 0x015F0070,
                                                  0x015F0071, 0x00000071};
void plant_divider();
// Everything above.
void plant_3d_data();

// An entry of a jump table of 16-bit displacements from base: entry index leads to target.
void plant_jump16(uint32_t table, uint32_t index, uint32_t base, uint32_t target);
// An entry of a table of 32-bit routine addresses.
void plant_jump32(uint32_t table, uint32_t index, uint32_t target);

// A polygon record of a model's stream.
struct PolygonData {
  uint16_t attribute = 0;  // bit 0 triangle; bit 5 a face normal follows
  uint16_t colour = 0;
  std::array<int16_t, 4> vertices{};  // byte offsets into the ScreenVertex buffer (16 x index)
  std::array<int16_t, 3> normal{};    // written when attribute bit 5 is set
};
struct ModelData {
  std::vector<std::array<int16_t, 3>> vertices;
  std::vector<PolygonData> polygons;
  uint32_t texture_table = 0;
  int32_t normals = 0;  // vertex normal list address, or 0
};
// Writes the model at `at`, its vertex list and polygon stream right after it; returns the
// first address after everything written.
uint32_t write_model(uint32_t at, const ModelData& model);
// A model list: the model addresses as u32.
void write_model_list(uint32_t at, const std::vector<uint32_t>& models);

struct TextureEntryData {
  uint16_t draw_mode, colour, source, size;
};
void write_texture_table(uint32_t at, const std::vector<TextureEntryData>& entries, uint16_t texture_base = 0,
                         uint16_t colour_base = 0);
// A graphics list: the entries, then -1.
void write_graphics_list(uint32_t at, const std::vector<uint32_t>& entries);
// A block: its u32 byte length, then the bytes.
void write_block(uint32_t at, const std::vector<uint8_t>& bytes);
void write_bytes(uint32_t at, const std::vector<uint8_t>& bytes);

}  // namespace kelvarn::test
