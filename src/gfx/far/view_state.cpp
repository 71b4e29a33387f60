#include "gfx/far/view_state.h"

#include <cstdint>

#include "gfx/far/backdrop_state.h"
#include "gfx/far/visible_sections.h"
#include "gfx/host_draw_state.h"
#include "gfx/host_environment.h"

namespace kelvarn::gfx {
namespace {

constexpr double kJumpSquared = 64.0 * 64.0;  // world units squared
constexpr double kTranslationScale = 4294967296.0;  // rotation 16.16 times translation 16.16

}  // namespace

void update_view_state(int view) {
  if (fade_off()) return;
  const int v = view & 1;
  BackdropState& s = backdrop_state(v);
  s.visible = visible_sections(v);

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
