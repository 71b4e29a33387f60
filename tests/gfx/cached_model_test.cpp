// The host's cache of guest polygon models: what a reading holds, which models stay invalid, and
// that an entry is never read again until host drawing is reset.
#include "gfx/cached_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "game/port_test_support.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_reset.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kModel = 0x06090000, kVertices = 0x06090100, kNormals = 0x06090200, kStream = 0x06090300;

class CachedModelTest : public game::PortTest {
 protected:
  void SetUp() override {
    PortTest::SetUp();
    reset_host_draw_state_for_tests();
    write_model();
  }
  void TearDown() override {
    reset_host_draw_state_for_tests();
    PortTest::TearDown();
  }

  // Four vertices; a quad, then a triangle with its own normal.
  void write_model() {
    m.write16(kModel, 4);
    m.write16(kModel + 2, 2);
    m.write32(kModel + 4, kVertices);
    m.write32(kModel + 8, kStream);
    m.write32(kModel + 12, 0x060A0000);
    m.write32(kModel + 16, kNormals);
    const int16_t vertices[] = {-10, 4, 0, 10, -6, 2, 10, -6, 8, -10, 14, 4};
    for (uint32_t k = 0; k < 12; ++k) m.write16(kVertices + 2 * k, uint16_t(vertices[k]));
    for (uint32_t k = 0; k < 12; ++k) m.write16(kNormals + 2 * k, uint16_t(int16_t(k) - 6));
    const uint16_t stream[] = {0x0000, 0x1234, 0x00, 0x10, 0x20, 0x30,
                               0x0021, 0x5678, 0x30, 0x20, 0x10, 0x4000, 0xC000, 0xFFFF};
    for (uint32_t k = 0; k < 14; ++k) m.write16(kStream + 2 * k, stream[k]);
  }
};

TEST_F(CachedModelTest, ReadsVerticesNormalsPolygonsAndBounds) {
  const CachedModel& c = cached_model(kModel, false);
  ASSERT_EQ(c.valid, 1);
  EXPECT_EQ(c.vertices, (std::vector<int16_t>{-10, 4, 0, 10, -6, 2, 10, -6, 8, -10, 14, 4}));
  EXPECT_EQ(c.normals, (std::vector<int32_t>{-24, -20, -16, -12, -8, -4, 0, 4, 8, 12, 16, 20}));
  ASSERT_EQ(c.polygons.size(), 2u);
  EXPECT_EQ(c.polygons[0].colour_word, 0x1234);
  EXPECT_EQ(c.polygons[0].corners, (std::array<uint16_t, 4>{0, 1, 2, 3}));
  EXPECT_EQ(c.polygons[0].normal, (std::array<int32_t, 3>{}));
  EXPECT_EQ(c.polygons[1].corners, (std::array<uint16_t, 4>{3, 2, 1, 1}));  // a triangle repeats its third
  EXPECT_EQ(c.polygons[1].normal, (std::array<int32_t, 3>{0x10000, -0x10000, -4}));
  EXPECT_EQ(c.texture_base, 0x060A0008u);
  EXPECT_EQ(c.centre, (std::array<float, 3>{0, 4, 4}));
  EXPECT_FLOAT_EQ(c.radius, std::sqrt(100.f + 100 + 16));
  EXPECT_EQ(c.lowest, 1u);  // the first of two vertices at the smallest y
  EXPECT_EQ(c.highest, 3u);

  // The point reading of the same address is another entry: one polygon, no normals.
  const CachedModel& point = cached_model(kModel, true);
  EXPECT_NE(&point, &c);
  ASSERT_EQ(point.valid, 1);
  EXPECT_EQ(point.polygons.size(), 1u);
  EXPECT_TRUE(point.normals.empty());
  EXPECT_EQ(&cached_model(kModel, false), &c);
}

TEST_F(CachedModelTest, InconsistentModelsStayInvalidUntilTheReset) {
  struct Case {
    const char* what;
    std::function<void(orv::Machine&)> spoil;
  };
  const std::vector<Case> cases = {
      {"no vertices", [](orv::Machine& g) { g.write16(kModel, 0); }},
      {"8193 vertices", [](orv::Machine& g) { g.write16(kModel, 8193); }},
      {"no polygons", [](orv::Machine& g) { g.write16(kModel + 2, 0); }},
      {"an offset not a multiple of 16", [](orv::Machine& g) { g.write16(kStream + 6, 0x18); }},
      {"an offset with bit 15", [](orv::Machine& g) { g.write16(kStream + 6, 0x8010); }},
      {"a corner past the vertices", [](orv::Machine& g) { g.write16(kStream + 6, 0x40); }},
      {"vertices outside work RAM", [](orv::Machine& g) { g.write32(kModel + 4, 0x05F00000); }},
      {"a stream running out of work RAM", [](orv::Machine& g) { g.write32(kModel + 8, 0x060FFFFC); }},
  };
  for (const Case& c : cases) {
    reset_host_drawing();
    write_model();
    c.spoil(m);
    const CachedModel& bad = cached_model(kModel, false);
    EXPECT_EQ(bad.valid, 0) << c.what;
    EXPECT_TRUE(bad.vertices.empty() && bad.normals.empty() && bad.polygons.empty()) << c.what;
    write_model();  // mended guest data is not read again
    EXPECT_EQ(&cached_model(kModel, false), &bad) << c.what;
    EXPECT_EQ(bad.valid, 0) << c.what;
    reset_host_drawing();
    EXPECT_EQ(cached_model(kModel, false).valid, 1) << c.what;
  }
  // The largest model there may be reads.
  reset_host_drawing();
  m.write16(kModel, 8192);
  EXPECT_EQ(cached_model(kModel, false).valid, 1);
  EXPECT_TRUE(m.unmapped.empty());
}

}  // namespace
}  // namespace kelvarn::gfx
