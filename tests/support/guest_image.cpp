/*
 * Writes the tables and records that the 3D routines read into the Machine's guest memory. The
 * entries functions compute values without touching memory, and the plant functions store them at
 * fixed guest addresses; plant_3d_data runs all of those for the 3D data. The other writers take
 * an address from the caller, who must keep the pieces from overlapping.
 */
#include "support/guest_image.h"

#include <cmath>

#include "machine/machine.h"

namespace kelvarn::test {
namespace {

constexpr uint32_t kSineTable = 0x060A15A0;
constexpr uint32_t kAtanTable = 0x060A55A0;
constexpr uint32_t kCoefficients = 0x0601B750;
constexpr double kPi = 3.14159265358979323846;

orv::Machine& m() { return orv::Machine::instance(); }

void write_window(uint32_t at, const ViewWindowData& w) {
  m().write32(at, w.corner_a);
  m().write32(at + 4, w.corner_c);
  m().write32(at + 8, w.origin);
}

// A geometry area's bucket bases at +32 (lists) and +36 (counts).
void write_bases(uint32_t area, uint32_t lists, uint32_t counts) {
  m().write32(area + 32, lists);
  m().write32(area + 36, counts);
}

}  // namespace

std::vector<SineEntry> sine_table_entries() {
  std::vector<SineEntry> out;
  for (uint32_t i = 0; i < 4096; ++i) {
    const double a = 2 * kPi * i / 4096;
    out.push_back({int16_t(std::lround(0x4000 * std::sin(a))), int16_t(std::lround(0x4000 * std::cos(a)))});
  }
  return out;
}

void plant_sine_table() {
  const std::vector<SineEntry> entries = sine_table_entries();
  // Sine in the upper half, cosine in the lower; the 16-bit casts keep a negative cosine from
  // spilling into the sine. Entry 2048 is 0x0000C000. The 4096 words end exactly where the atan
  // table starts.
  for (uint32_t i = 0; i < 4096; ++i)
    m().write32(kSineTable + 4 * i, uint32_t(uint16_t(entries[i].sine)) << 16 | uint16_t(entries[i].cosine));
}

std::vector<int16_t> atan_table_entries() {
  std::vector<int16_t> out;
  // The end is included, so a ratio of exactly 1 has its own entry: an eighth of a turn, 0x2000.
  for (uint32_t i = 0; i <= 512; ++i) out.push_back(int16_t(std::lround(std::atan(i / 512.0) * 0x10000 / (2 * kPi))));
  return out;
}

void plant_atan_table() {
  const std::vector<int16_t> entries = atan_table_entries();
  for (uint32_t i = 0; i <= 512; ++i) m().write16(kAtanTable + 2 * i, uint16_t(entries[i]));
}

std::array<int32_t, 5> sine_coefficients() {
  // cos h = 1 - h^2/2 + h^4/24 - h^6/720 + h^8/40320 - h^10/3628800 + h^12/479001600
  constexpr double kTwo32 = 4294967296.0;
  // Highest power first. The ends come to 9 for h^12 and 178956971 for h^4; the 1 and h^2/2 terms
  // are not in the table.
  return {int32_t(std::lround(kTwo32 / 479001600)), int32_t(std::lround(-kTwo32 / 3628800)),
          int32_t(std::lround(kTwo32 / 40320)), int32_t(std::lround(-kTwo32 / 720)),
          int32_t(std::lround(kTwo32 / 24))};
}

void plant_sine_coefficients(const std::array<int32_t, 5>& c) {
  for (uint32_t i = 0; i < 5; ++i) m().write32(kCoefficients + 4 * i, uint32_t(c[i]));
}

void plant_geometry_areas() {
  write_bases(0x06018440, 0x20200000, 0x060E0000);  // the master's template
  write_bases(0x06018500, 0x20220000, 0x060E2000);  // the slave's
  write_bases(0x060D1400, 0x20200000, 0x060E0000);
  write_bases(0x060D1C00, 0x20220000, 0x060E2000);
}

void set_area_lane(uint32_t area, uint32_t lane) {
  // Clearing the lane bits first lets the lane be set repeatedly without adding up. The bases must
  // already be planted, and lane must be 0 or 1. Slave lane 1 gives 0x20220010 and 0x060E2001.
  const uint32_t lists = m().read32(area + 32) & ~16u, counts = m().read32(area + 36) & ~1u;
  write_bases(area, lists + 16 * lane, counts + lane);
}

void plant_view_windows() {
  write_window(0x0601B364, kOneView);
  write_window(0x0601B4B8, kTopView);
  write_window(0x0601B4C4, kBottomView);
}

void plant_divider() {
  for (uint32_t i = 0; i < 2; ++i) m().write32(0x0601B698 + 4 * i, kDivider[i]);
  for (uint32_t i = 0; i < 4; ++i) m().write32(0x0601B6A0 + 4 * i, kDivider[2 + i]);
}

void plant_3d_data() {
  plant_sine_table();
  plant_atan_table();
  plant_sine_coefficients();
  plant_geometry_areas();
  plant_view_windows();
  plant_divider();
}

void plant_jump16(uint32_t table, uint32_t index, uint32_t base, uint32_t target) {
  // Only a 16-bit difference is kept, so target must lie within that reach of base.
  m().write16(table + 2 * index, target - base);
}

void plant_jump32(uint32_t table, uint32_t index, uint32_t target) { m().write32(table + 4 * index, target); }

uint32_t write_model(uint32_t at, const ModelData& model) {
  // Leaves room for the 20-byte header, which is written last, once both addresses are known.
  uint32_t p = at + 20;
  const uint32_t vertices = p;
  for (const auto& v : model.vertices) {
    for (int16_t c : v) {
      m().write16(p, uint16_t(c));
      p += 2;
    }
  }
  // A vertex takes 6 bytes, so an odd count ends on a half word; the stream starts at the next
  // multiple of 4.
  p = (p + 3) & ~3u;
  const uint32_t stream = p;
  for (const PolygonData& poly : model.polygons) {
    m().write16(p, poly.attribute);
    m().write16(p + 2, poly.colour);
    p += 4;
    // Records vary in length: a triangle takes 10 bytes and a quad 12, plus 6 with a normal.
    const uint32_t corners = (poly.attribute & 1) ? 3 : 4;
    for (uint32_t i = 0; i < corners; ++i, p += 2) m().write16(p, uint16_t(poly.vertices[i]));
    if (poly.attribute & 0x20) {
      for (int16_t n : poly.normal) {
        m().write16(p, uint16_t(n));
        p += 2;
      }
    }
  }
  m().write16(at + 0, uint32_t(model.vertices.size()));
  m().write16(at + 2, uint32_t(model.polygons.size()));
  m().write32(at + 4, vertices);
  m().write32(at + 8, stream);
  m().write32(at + 12, model.texture_table);
  m().write32(at + 16, uint32_t(model.normals));
  // May be even but not a multiple of 4, for instance after a lone plain triangle, so round it up
  // before placing words there.
  return p;
}

void write_model_list(uint32_t at, const std::vector<uint32_t>& models) {
  for (uint32_t i = 0; i < models.size(); ++i) m().write32(at + 4 * i, models[i]);
}

void write_texture_table(uint32_t at, const std::vector<TextureEntryData>& entries, uint16_t texture_base,
                         uint16_t colour_base) {
  m().write16(at, uint32_t(entries.size()));
  m().write16(at + 2, 0);
  m().write16(at + 4, texture_base);
  m().write16(at + 6, colour_base);
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const uint32_t e = at + 8 + 8 * i;
    m().write16(e, entries[i].draw_mode);
    m().write16(e + 2, entries[i].colour);
    m().write16(e + 4, entries[i].source);
    m().write16(e + 6, entries[i].size);
  }
}

void write_graphics_list(uint32_t at, const std::vector<uint32_t>& entries) {
  for (uint32_t i = 0; i < entries.size(); ++i) m().write32(at + 4 * i, entries[i]);
  // An empty list is just this end mark, and no entry may have its value.
  m().write32(at + 4 * uint32_t(entries.size()), 0xFFFFFFFF);
}

void write_block(uint32_t at, const std::vector<uint8_t>& bytes) {
  // The length does not count its own four bytes.
  m().write32(at, uint32_t(bytes.size()));
  write_bytes(at + 4, bytes);
}

void write_bytes(uint32_t at, const std::vector<uint8_t>& bytes) {
  for (uint32_t i = 0; i < bytes.size(); ++i) m().write8(at + i, bytes[i]);
}

}  // namespace kelvarn::test
