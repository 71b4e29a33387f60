// The start of a view's course drawing: the game's visible list and the camera's jumps.
#include "gfx/far/view_state.h"

#include <gtest/gtest.h>

#include "gfx/far/backdrop_fixture.h"

namespace kelvarn::gfx::test {
namespace {

using ViewStateTest = BackdropTest;

// The list's signed count, cut at 128 entries, its bytes masked to block numbers; view 1 reads its
// own list.
TEST_F(ViewStateTest, TheVisibleListMarksItsBlocks) {
  for (uint32_t i = 0; i < 200; ++i) m.write8(0x060AA140 + i, i < 128 ? 0x85 : 9);
  m.write8(0x060AA140, 0xFF);
  struct Case {
    uint16_t count;
    std::vector<size_t> visible;
  };
  for (const Case& c : std::vector<Case>{{2, {5, 127}}, {200, {5, 127}}, {1, {127}}, {0, {}}, {0x8000, {}}}) {
    m.write16(0x060AA002, c.count);
    update_view_state(0);
    std::vector<size_t> visible;
    for (size_t b = 0; b < kCourseBlocks; ++b)
      if (state.visible[b]) visible.push_back(b);
    EXPECT_EQ(visible, c.visible) << c.count;
  }
  m.write16(0x060AA022, 1);
  m.write8(0x060AA1D4, 33);
  update_view_state(1);
  EXPECT_TRUE(backdrop_state(1).visible[33]);
  EXPECT_FALSE(backdrop_state(1).visible[127]);
}

// The camera is the translation turned back through the rotation; more than 64 units from the
// last frame's position (or no last frame) is a jump.
TEST_F(ViewStateTest, TheCameraAndItsJumps) {
  // A quarter turn about the vertical axis: the camera's x axis is the world's z.
  HostView& v = host_draw_state().views[0];
  v.matrix = {0, 0, -65536, 10 * 65536, 0, 65536, 0, 20 * 65536, 65536, 0, 0, 30 * 65536};
  update_view_state(0);
  EXPECT_TRUE(state.jumped);
  EXPECT_TRUE(state.valid);
  EXPECT_EQ(state.camera, (std::array<double, 3>{-30, -20, 10}));

  v.matrix[3] += 64 * 65536;  // 64 units along the world's z
  update_view_state(0);
  EXPECT_FALSE(state.jumped);
  EXPECT_EQ(state.camera[2], 74);
  v.matrix[7] += 64 * 65536 + 1;
  update_view_state(0);
  EXPECT_TRUE(state.jumped);
  update_view_state(0);
  EXPECT_FALSE(state.jumped);
}

}  // namespace
}  // namespace kelvarn::gfx::test
