// The 3D bench's guest data builder lays its records out as the ported routines read them.
#include <gtest/gtest.h>

#include "game/port_test_support.h"
#include "support/guest_image.h"

namespace kelvarn::game {
namespace {

using GuestImageTest = PortTest;

TEST_F(GuestImageTest, ModelsAndTheirStreams) {
  test::ModelData model;
  model.vertices = {{1, -2, 3}, {-4, 5, -6}, {7, 8, 9}};
  model.polygons = {{0x0020, 0x1234, {0, 16, 32, 16}, {0x4000, -1, 2}},  // a quadrilateral with a normal
                    {0x0001, 0x0008, {32, 16, 0, 0}, {}}};                // a triangle
  model.texture_table = 0x06071000;
  const uint32_t end = test::write_model(0x06070000, model);
  EXPECT_EQ(m.read16(0x06070000), 3u);
  EXPECT_EQ(m.read16(0x06070002), 2u);
  const uint32_t vertices = m.read32(0x06070004), stream = m.read32(0x06070008);
  EXPECT_EQ(m.read16(vertices + 6 * 1 + 2), 5u);
  EXPECT_EQ(m.read16(vertices + 6 * 2 + 4), 9u);
  EXPECT_EQ(stream % 4, 0u);
  EXPECT_EQ(m.read16(stream + 2), 0x1234u);
  EXPECT_EQ(m.read16(stream + 10), 16u);
  EXPECT_EQ(m.read16(stream + 12), 0x4000u);  // the normal after the four vertices: 18 bytes
  EXPECT_EQ(m.read16(stream + 18), 1u);        // the triangle: 10 bytes
  EXPECT_EQ(m.read16(stream + 26), 0u);
  EXPECT_EQ(end, stream + 28);
  EXPECT_EQ(m.read32(0x0607000C), 0x06071000u);
}

TEST_F(GuestImageTest, TablesListsAndBlocks) {
  test::plant_jump16(0x06018F34, 3, 0x06018F00, 0x06019000);
  EXPECT_EQ(m.read16(0x06018F3A), 0x0100u);
  test::plant_jump32(0x06020000, 2, 0x06019836);
  EXPECT_EQ(m.read32(0x06020008), 0x06019836u);
  test::write_model_list(0x06072000, {0x06070000, 0x06070100});
  EXPECT_EQ(m.read32(0x06072004), 0x06070100u);
  test::write_graphics_list(0x06073000, {0x06070001});
  EXPECT_EQ(m.read32(0x06073004), 0xFFFFFFFFu);
  test::write_block(0x06074000, {1, 2, 3});
  EXPECT_EQ(m.read32(0x06074000), 3u);
  EXPECT_EQ(m.read8(0x06074006), 3u);
  test::plant_sine_table();
  EXPECT_EQ(m.read32(0x060A15A0), 0x00004000u);             // sine 0, cosine 1.0
  EXPECT_EQ(m.read32(0x060A15A0 + 4 * 1024), 0x40000000u);  // a quarter turn
  test::plant_atan_table();
  EXPECT_EQ(m.read16(0x060A55A0 + 2 * 512), 0x2000u);  // an eighth of a turn
}

}  // namespace
}  // namespace kelvarn::game
