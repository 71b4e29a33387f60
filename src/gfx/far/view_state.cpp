#include "gfx/far/view_state.h"

#include <cstdint>

#include "gfx/far/backdrop_state.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

// Per view: the visible list's signed 16-bit count and its bytes of section (block) numbers.
constexpr uint32_t kVisibleCount[2] = {0x060AA002, 0x060AA022};
constexpr uint32_t kVisibleList[2] = {0x060AA140, 0x060AA1D4};

constexpr double kJumpSquared = 64.0 * 64.0;  // world units squared
constexpr double kTranslationScale = 4294967296.0;  // rotation 16.16 times translation 16.16

}  // namespace

void update_view_state(int view) {
  if (fade_off()) return;
  const int v = view & 1;
  BackdropState& s = backdrop_state(v);
  s.visible.fill(0);
  const int32_t count = int16_t(read_work16(kVisibleCount[v]));
  for (int32_t i = 0; i < count && i < int32_t(kCourseBlocks); ++i)
    s.visible[read_work8(kVisibleList[v] + uint32_t(i)) & 0x7F] = 1;

  // The camera is -(R^T t): the translation is the world origin seen from the camera.
  const auto& m = host_draw_state().views[size_t(v)].matrix;
  std::array<double, 3> camera{};
  for (size_t axis = 0; axis < 3; ++axis)
    camera[axis] = -(double(m[axis]) * m[3] + double(m[4 + axis]) * m[7] + double(m[8 + axis]) * m[11]) /
                   kTranslationScale;
  double moved = 0;
  for (size_t axis = 0; axis < 3; ++axis) moved += (camera[axis] - s.camera[axis]) * (camera[axis] - s.camera[axis]);
  s.jumped = !s.valid || moved > kJumpSquared;
  s.camera = camera;
  s.valid = 1;
}

}  // namespace kelvarn::gfx
