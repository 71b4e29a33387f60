// The lighting value's saturation and the vertex lighting's colour words.
#include <gtest/gtest.h>

#include <array>

#include "game/geometry_fixture.h"
#include "game/port/page_06019000.h"
#include "support/guest_image.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kMatrix = 0x06083000, kModel = 0x06084000, kNormals = 0x06085000;

class LightingTest : public GeometryTest {
 protected:
  void normal(int32_t x, int32_t y, int32_t z) {
    m.write32(kMaster + 64, uint32_t(x));
    m.write32(kMaster + 68, uint32_t(y));
    m.write32(kMaster + 72, uint32_t(z));
  }
  void light(int32_t x, int32_t y, int32_t z) {
    m.write32(kMaster + 80, uint32_t(x));
    m.write32(kMaster + 84, uint32_t(y));
    m.write32(kMaster + 88, uint32_t(z));
  }
};

TEST_F(LightingTest, DotProductSaturatesAtTwoToThe36) {
  write_matrix(kMatrix, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
  struct Case {
    int32_t n, l;  // normal (0, 0, n) against light (0, 0, l): d = n l
    int32_t level;
  };
  const Case cases[] = {
      {-(1 << 20), 1 << 16, -16},         // d = -2^36
      {-(1 << 20), (1 << 16) + 1, -16},   // below -2^36
      {-(1 << 20) + 1, 1 << 16, -16},     // just above: d >> 32 is still -16
      {(1 << 18) - 1, (1 << 18) + 1, 15}, // d = 2^36 - 1
      {1 << 20, 1 << 16, 15},             // d = 2^36
      {0x7FFFFFFF, 0x7FFFFFFF, 15},
      {-1, 1, -1},                        // floors
      {3 << 16, 1 << 16, 3},
  };
  for (const Case& c : cases) {
    normal(0, 0, c.n);
    light(0, 0, c.l);
    EXPECT_EQ(f_060190b4(kMaster, kMatrix), c.level) << c.n << " " << c.l;
  }
}

TEST_F(LightingTest, NormalIsTurnedByTheMatrixRows) {
  // Rows: x from the normal's y, y from half its x, z from twice its z.
  write_matrix(kMatrix, {{{0, 0x10000, 0, 0x7777}, {0x8000, 0, 0, 0x7777}, {0, 0, 0x20000, 0x7777}}});
  normal(0x20000, 0x10000, 0x8000);
  light(1 << 16, 2 << 16, -6 << 16);  // d = 2^32 (1 + 2 - 6)
  EXPECT_EQ(f_060190b4(kMaster, kMatrix), -3);
}

TEST_F(LightingTest, VertexLightingWritesEachVertexsColourWord) {
  write_matrix(kMatrix, {{{0x10000, 0, 0, 0}, {0, 0x10000, 0, 0}, {0, 0, 0x10000, 0}}});
  m.write32(kMaster + 44, kMatrix);
  light(0, 0, 0x100000);
  // 2.14 normals: z of 1/16, -1/2 and 1.0 give levels 1, -8 and 15.
  const int16_t nz[] = {0x0400, -0x2000, 0x4000};
  for (uint32_t i = 0; i < 3; ++i) {
    m.write16(kNormals + 6 * i, 0);
    m.write16(kNormals + 6 * i + 2, 0);
    m.write16(kNormals + 6 * i + 4, uint16_t(nz[i]));
  }
  test::write_model(kModel, {.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, .normals = int32_t(kNormals)});
  for (uint32_t i = 0; i < 4 * 16; i += 4) m.write32(kMasterBuffer + i, 0x5A5A5A5A);
  const uint32_t stack = m.port_stack_pointer;
  f_06019718(kMaster, kModel);
  EXPECT_EQ(m.port_stack_pointer, stack);
  const int32_t levels[] = {1, -8, 15};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m.read16(kMasterBuffer + 16 * i + 8), light_colour(levels[i])) << i;
    EXPECT_EQ(m.read16(kMasterBuffer + 16 * i + 10), 0x5A5Au) << i;  // only the first half-word
    EXPECT_EQ(m.read32(kMasterBuffer + 16 * i + 4), 0x5A5A5A5Au) << i;
  }
  EXPECT_EQ(m.read32(kMasterBuffer + 48 + 8), 0x5A5A5A5Au);  // no fourth vertex
}

// Each vertex's level is its own normal's (all three values, turned by the matrix) as the face
// lighting finds it, and the area keeps the last vertex's normal.
TEST_F(LightingTest, VertexLightingTakesEachNormalWhole) {
  write_matrix(kMatrix, {{{0x9000, -0x6000, 0x3000, 0}, {0x5000, 0xA000, -0x2000, 0}, {-0x4000, 0x1000, 0xB000, 0}}});
  m.write32(kMaster + 44, kMatrix);
  light(0x70000, -0x50000, 0x90000);
  const int16_t normals[][3] = {{0x3000, -0x1000, 0x0800}, {-0x2000, 0x3800, 0x1000}, {0x0400, 0x0400, -0x3C00},
                                {-0x3FFF, -0x2000, 0x2000}, {0x1234, -0x2345, 0x3456}};
  for (uint32_t i = 0; i < 5; ++i)
    for (uint32_t k = 0; k < 3; ++k) m.write16(kNormals + 6 * i + 2 * k, uint16_t(normals[i][k]));
  test::write_model(kModel, {.vertices = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                             .normals = int32_t(kNormals)});
  f_06019718(kMaster, kModel);
  std::array<uint32_t, 5> colours;
  for (uint32_t i = 0; i < 5; ++i) colours[i] = m.read16(kMasterBuffer + 16 * i + 8);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(m.read32(kMaster + 64 + 4 * k), uint32_t(normals[4][k] * 4)) << k;
  for (uint32_t i = 0; i < 5; ++i) {
    normal(normals[i][0] * 4, normals[i][1] * 4, normals[i][2] * 4);
    EXPECT_EQ(colours[i], light_colour(int32_t(f_060190b4(kMaster, kMatrix)))) << i;
  }
}

TEST_F(LightingTest, NormalsAddressOfZeroOrNegativeLightsNothing) {
  for (uint32_t normals : {0u, 0x80000000u}) {
    test::write_model(kModel, {.vertices = {{0, 0, 0}}});
    m.write32(kModel + 16, normals);
    m.write32(kMasterBuffer + 8, 0x5A5A5A5A);
    f_06019718(kMaster, kModel);
    EXPECT_EQ(m.read32(kMasterBuffer + 8), 0x5A5A5A5Au);
  }
}

}  // namespace
}  // namespace kelvarn::game
