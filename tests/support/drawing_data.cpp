#include "support/drawing_data.h"

#include "game/port/page_06018000.h"
#include "machine/machine.h"
#include "support/guest_image.h"

namespace kelvarn::test {
namespace {

void write_template(uint32_t at, uint32_t buffer, uint16_t limit) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(at + 0, uint32_t(kNearTemplate));
  m.write32(at + 4, uint32_t(kFarTemplate));
  m.write32(at + 8, uint32_t(kSideTemplate));
  m.write16(at + 24, uint16_t(kHalfWidth));
  m.write16(at + 26, uint16_t(kHalfHeight));
  m.write32(at + 28, buffer);
  m.write16(at + 138, limit);
  m.write16(at + 140, uint16_t(kFocalTemplate));
  m.write16(at + 146, kFlatControl);
  m.write32(at + 148, 0x06018AB8);
}

// The game's cut routines by near-plane code (index = code / 2).
constexpr uint32_t kQuadCuts[16] = {kCutDropped, 0x06019118, 0x0601916C, 0x060191C0, 0x060191E0, kCutDropped,
                                    0x06019238,  0x06019258, 0x06019284, 0x060192D8, kCutDropped, 0x060192F8,
                                    0x06019324,  0x06019344, 0x0601936C, kCutDropped};
constexpr uint32_t kTriangleCuts[8] = {kCutDropped, 0x06019394, 0x060193BC, 0x060193E4,
                                       0x0601940C,  0x06019434, 0x0601945C, kCutDropped};

}  // namespace

const ClipTables& clip_tables() {
  // The passes' entries by (outcode of p, outcode of q), 1 the low side, 2 the high side; the
  // second pass's lie 12 lower. The cut points' by the third list's count.
  static const ClipTables tables = [] {
    ClipTables t;
    t.first_pass = {62, 82, 110, 218, 138, 218, 156, 218, 178, 196, 218, 218, 218, 218, 218, 218};
    for (uint32_t i = 0; i < 16; ++i) t.second_pass[i] = int16_t(t.first_pass[i] - 12);
    t.cut_points = {22, 22, 22, 30, 54, 78, 230, 386, 502, 0, 0, 0, 0, 0, 0, 0, 0};
    return t;
  }();
  return tables;
}

void plant_drawing_data() {
  orv::Machine& m = orv::Machine::instance();
  plant_3d_data();
  write_template(0x06018440, kMasterBuffer, kMasterLimit);
  write_template(0x06018500, kSlaveBuffer, kSlaveLimit);
  // Each table entry index i (a byte offset 2i) holds the i-th known value.
  const int16_t points[] = {0, 16, 30, 44, 58, 0, 0, 0};
  // The triangle's depth table is the last four entries of the quadrilateral's.
  const int16_t quad_depths[] = {0, 38, 58, 12, 0, 12, 26, 40};
  // Kinds with a face normal (bit 5 of the attribute, so odd indexes) are the lit ones.
  const int16_t kinds[] = {62, 94, 78, 150, 122, 62, 166, 62, 182, 62, 62, 62, 62, 62, 62, 62};
  for (uint32_t i = 0; i < 8; ++i) {
    m.write16(kPointPatternTable + 2 * i, uint16_t(points[i]));
    m.write16(kColourPatternTable + 2 * i, uint16_t(points[i]));
    m.write16(kQuadDepthTable + 2 * i, uint16_t(quad_depths[i]));
  }
  for (uint32_t i = 0; i < 16; ++i) m.write16(kKindTable + 2 * i, uint16_t(kinds[i]));
  for (uint32_t i = 0; i < 5; ++i) {
    m.write16(0x06018DD4 + 2 * i, i == 0 ? 0x4011 : 0x0009);
    m.write16(0x06018DE0 + 2 * i, i == 0 ? 0x4015 : 0x000B);
  }
  m.write16(0x06018DDE, 0x6863);
  m.write16(0x06018DEA, 0x686B);
  for (int32_t v = -16; v < 16; ++v) m.write16(kColourTable + 2 * uint32_t(v + 16), light_colour(v));
  for (uint32_t i = 0; i < 3; ++i) m.write32(0x060101DC + 4 * i, 0x100000 * (i + 1));
  game::f_060183d4();
  game::f_06018634();
  game::f_0601864a();
}

void plant_cut_and_clip_tables() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t i = 0; i < 16; ++i) m.write16(kQuadCutTable + 2 * i, uint16_t(kQuadCuts[i] - kQuadCutTable));
  for (uint32_t i = 0; i < 8; ++i)
    m.write16(kTriangleCutTable + 2 * i, uint16_t(kTriangleCuts[i] - kTriangleCutTable));
  const ClipTables& t = clip_tables();
  for (uint32_t i = 0; i < 16; ++i) {
    m.write16(0x0601A0D4 + 2 * i, uint16_t(t.first_pass[i]));
    m.write16(0x0601A238 + 2 * i, uint16_t(t.second_pass[i]));
  }
  for (uint32_t i = 0; i < 17; ++i) m.write16(0x0601A35C + 2 * i, uint16_t(t.cut_points[i]));
  for (uint32_t i = 0; i < 8; ++i) m.write16(0x0601A5F8 + 2 * i, uint16_t(i < 5 ? 8 * i : 0));
}

void write_matrix(uint32_t at, const std::array<std::array<int32_t, 4>, 3>& rows) {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t c = 0; c < 4; ++c) m.write32(at + 16 * r + 4 * c, uint32_t(rows[r][c]));
}

}  // namespace kelvarn::test
