/*
 * Draws a chopper's models from the host when the picture is wider than 4:3 or the full draw
 * distance is on. Part 0 is the shadow with the main rotor, part 1 the body with both rotors. The
 * guest matrix is read into a local copy and turned step by step, so a later model inherits the
 * earlier turns unless it has a copy of its own.
 */
#include "gfx/chopper_edge.h"

#include <cstdio>

#include "game/matrix_rotation.h"
#include "gfx/capture_state.h"
#include "gfx/car_drawing.h"
#include "gfx/draw_model.h"
#include "gfx/host_draw_scope.h"
#include "gfx/host_environment.h"
#include "gfx/host_readers.h"
#include "machine/machine.h"

namespace kelvarn::gfx {
namespace {

constexpr double kWideAspect = 1.3333343333333332;  // wider than 4:3 by more than a millionth
constexpr uint32_t kRadius = 0x40000;
constexpr uint32_t kDirectDraw = 0x06018908;
constexpr uint32_t kBody = 0x060FCCD4, kMainRotor = 0x060FD150, kTailRotor = 0x060FD1AC, kShadow = 0x060FD208;
constexpr uint32_t kBodyOffset = 0x0601DFAC, kTailRotorOffset = 0x0601DFB8;  // guest vectors
// The record: angles in 16.16 radians, the ground's tilt in turn units, the height 16.16.
constexpr uint32_t kPitch = 12, kYaw = 16, kRoll = 20, kMainRotorAngle = 56, kTailRotorAngle = 60;
constexpr uint32_t kHeight = 128, kTiltZ = 132, kTiltX = 136;
constexpr int64_t kHundredth = 42949672;  // 0.01 in 0.32
constexpr int32_t kShadowBase = 52428;    // 0.8
constexpr size_t kParts = 23, kPartPolygons = 24;
constexpr uint32_t kShadowPart = 0, kBodyPart = 1;

uint32_t turns(uint32_t chopper, uint32_t at) { return game::table_turns(read_work32(chopper + at)); }

void draw_at(const HostDrawContext& context, const HostMatrix& matrix, uint32_t model) {
  HostDrawContext c = context;
  c.matrix = matrix;
  draw_model(c, model, false);
}

}  // namespace

void host_draw_chopper_edge(uint32_t matrix, uint32_t chopper, uint32_t part) {
  const HostDrawState& host = host_draw_state();
  const bool wide = host.aspect > kWideAspect;
  // Only parts 0 and 1 get through, which is why the else branch below can take the body for
  // granted.
  if (!host.host_drawing || !capture_enabled() || host.side_run || part > kBodyPart ||
      !(wide || host.full_distance))
    return;
  HostMatrix m;
  for (uint32_t k = 0; k < 12; ++k) m[k] = int32_t(read_work32(matrix + 4 * k));
  bool past = false;
  // A wide picture draws whatever on_screen accepts; otherwise `past` must be set as well, so it
  // is read after the call.
  if (!on_screen(m, kRadius, past) || !(wide || past)) return;
  HostDrawScope draw(host_draw_state().polygons);
  const HostDrawContext context = car_draw_context(kDirectDraw);
  if (part == kShadowPart) {
    rotate_matrix_columns(m, 2, 0, 0u - turns(chopper, kYaw));
    rotate_matrix_columns(m, 0, 1, read_work32(chopper + kTiltZ));
    rotate_matrix_columns(m, 1, 2, read_work32(chopper + kTiltX));
    // A 16.16 height times a 0.32 factor, shifted by 32, is 16.16 again. Height 20.0 (1310720)
    // gives 13107, and with the base 65535, just under full size; the scale grows with height. The
    // main rotor below is drawn with it too.
    const int32_t v = int32_t(uint32_t((int64_t(int32_t(read_work32(chopper + kHeight))) * kHundredth) >> 32) +
                              uint32_t(kShadowBase));
    scale_matrix_columns(m, v, 0x10000, v);
    draw_at(context, m, kShadow);
    rotate_matrix_columns(m, 2, 0, turns(chopper, kMainRotorAngle));
    draw_at(context, m, kMainRotor);
  } else {
    rotate_matrix_columns(m, 2, 0, turns(chopper, kYaw));
    rotate_matrix_columns(m, 0, 1, turns(chopper, kRoll));
    rotate_matrix_columns(m, 1, 2, turns(chopper, kPitch));
    // Copied before any offset or spin, so neither the body's offset nor the main rotor's angle
    // reaches the tail rotor, which goes on with m.
    HostMatrix body = m, rotor = m;
    translate_matrix_by_guest(body, kBodyOffset);
    draw_at(context, body, kBody);
    rotate_matrix_columns(rotor, 2, 0, turns(chopper, kMainRotorAngle));
    draw_at(context, rotor, kMainRotor);
    // The offset comes before the spin; the other way round it would be applied to a matrix
    // already turned by the rotor's angle.
    translate_matrix_by_guest(m, kTailRotorOffset);
    rotate_matrix_columns(m, 1, 2, turns(chopper, kTailRotorAngle));
    draw_at(context, m, kTailRotor);
  }
  ++host_draw_counters().at[kParts];
  host_draw_counters().at[kPartPolygons] += draw.added();
  if (car_edge_enabled()) {
    // Read again from the guest, as m has been changed by now; these are words 3 and 11 of the
    // twelve.
    const int32_t tx = int32_t(read_work32(matrix + 12)), tz = int32_t(read_work32(matrix + 44));
    std::fprintf(stderr, "chopper edge: field %llu part %d x/z %.3f z %.2f past %d polys %zu\n",
                 static_cast<unsigned long long>(orv::Machine::instance().field), int(part), double(tx) / tz,
                 tz / 65536.0, int(past), draw.added());
  }
}

}  // namespace kelvarn::gfx
