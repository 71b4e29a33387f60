/*
 * Turns one particle's matrix into a model draw for wide pictures. Guest words fill a fresh draw
 * context, the screen test drops what is off the picture or too far away, and the rotor argument
 * decides where model and scale come from. The polygons go to the host state's list.
 */
#include "gfx/host_particles.h"

#include <cstdlib>

#include "gfx/capture_state.h"
#include "gfx/draw_model.h"
#include "gfx/host_draw_scope.h"
#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

constexpr double kWideAspect = 1.3333343333333332;  // wider than 4:3 by more than a millionth
constexpr uint32_t kRadius = 0x10000;
constexpr uint32_t kPuffModel = 0x060F91D8;
constexpr uint32_t kDustScale = 28, kDustModel = 36;  // the dust particle's words
constexpr int32_t kPuffSize = 0x20000;                // a puff's scale at the middle of its life
constexpr size_t kCards = 18;

}  // namespace

void host_draw_side_particles(uint32_t matrix, uint32_t particle, uint32_t rotor) {
  const HostDrawState& host = host_draw_state();
  if (!host.host_drawing || !capture_enabled() || host.side_run || !(host.aspect > kWideAspect)) return;
  HostDrawContext context = init_draw_context(running_geometry_area());
  for (uint32_t k = 0; k < 12; ++k) context.matrix[k] = int32_t(read_work32(matrix + 4 * k));
  bool past = false;
  // Rejects a particle past the limit even where on_screen still accepts it at full draw distance.
  if (!on_screen(context.matrix, kRadius, past) || past) return;
  uint32_t model = kPuffModel;
  if (rotor) {
    const int32_t life = int32_t(read_work32(particle));
    // Largest at life 0 and smaller by the life's magnitude on either side: -0x8000 gives 0x18000.
    // Unsigned negation keeps the most negative life defined.
    context.scale = int32_t(uint32_t(kPuffSize) - uint32_t(life < 0 ? 0u - uint32_t(life) : uint32_t(life)));
  } else {
    model = read_work32(particle + kDustModel);
    context.scale = int32_t(read_work32(particle + kDustScale));
  }
  context.depth_mode = 2;
  context.card_scale = 1;
  context.card = 1;
  HostDrawScope draw(host_draw_state().polygons);
  draw_model(context, model, true);
  // A draw that added no polygons is not counted.
  if (draw.added() > 0) ++host_draw_counters().at[kCards];
}

}  // namespace kelvarn::gfx
