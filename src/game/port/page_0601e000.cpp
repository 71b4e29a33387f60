// page_0601e000.cpp: routines at 0x0601e000-0x0601efff.
#include "game/port/page_0601e000.h"

#include <algorithm>

#include "game/fixed_point.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/render_hooks.h"
#include "machine/machine.h"

namespace kelvarn::game {
namespace {

constexpr uint32_t kWashGrounds = 0x0601E1B0;  // bytes by ground kind: not 0 raises rotor wash
constexpr uint32_t kPuffModel = 0x060F91D8;
constexpr int32_t kLowFlight = 0xF0000;  // 15.0

int32_t word(uint32_t at) { return int32_t(orv::Machine::instance().read32(at)); }

// A random offset of -2.0 to 2.0.
int32_t random_spread() { return int32_t(f_0601d6cc() & 0x3FFFF) - 0x20000; }

}  // namespace

// Starts one rotor-wash puff on the ground under a low helicopter, in the first free slot.
void f_0601e146(uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t height = word(record + ChopperRecord::kHeight);
  if (m.read8(kWashGrounds + m.read32(record + ChopperRecord::kGroundKind)) == 0 || height > kLowFlight) return;
  for (uint32_t k = 0; k < RotorWash::kSlots; ++k) {
    const uint32_t slot = RotorWash::kBase + RotorWash::kSize * k;
    if (m.read32(slot + RotorWash::kLife) != 0) continue;
    m.write32(slot + RotorWash::kLife, uint32_t(orv::dmuls_hi(wrap_sub(kLowFlight, height), 0x1851EB85)));
    m.write32(slot + RotorWash::kX, uint32_t(wrap_add(word(record + ChopperRecord::kX), random_spread())));
    m.write32(slot + RotorWash::kY, uint32_t(wrap_sub(word(record + ChopperRecord::kY), height)));
    m.write32(slot + RotorWash::kZ, uint32_t(wrap_add(word(record + ChopperRecord::kZ), random_spread())));
    return;
  }
}

// Draws and ages the rotor wash: a puff grows to 2.0 as its life passes 0 and shrinks again
// until the life reaches -1.5.
void f_0601e1bc() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t base = running_matrix_stack();
  const int32_t ageing = half_stepping() ? 3932 : 7864;
  for (uint32_t k = 0; k < RotorWash::kSlots; ++k) {
    const uint32_t slot = RotorWash::kBase + RotorWash::kSize * k;
    int32_t v = word(slot + RotorWash::kLife);
    if (v == 0) continue;
    f_06017d4c(base);
    const uint32_t copy = base + 48;
    f_06017dbc(copy, m.read32(slot + RotorWash::kX), m.read32(slot + RotorWash::kY), m.read32(slot + RotorWash::kZ));
    if (f_0601d8d4(copy, 0x10000)) {
      f_06019936(copy, kPuffModel, uint32_t(wrap_sub(0x20000, v < 0 ? wrap_neg(v) : v)));
    } else {
      render_hooks().host_draw_side_particles(copy, slot, 1);
    }
    v = wrap_sub(v, ageing);
    m.write32(slot + RotorWash::kLife, v > -0x18000 ? uint32_t(v) : 0);
  }
}

// The helicopter's sound request: its direction from the view in 31 steps.
void f_0601e228(uint32_t record) {
  orv::Machine& m = orv::Machine::instance();
  const int32_t x = word(record + ChopperRecord::kViewX), z = word(record + ChopperRecord::kViewZ);
  uint32_t request;
  if (z < 1) {
    request = x < 0 ? 512 : 542;
  } else {
    request = 512 + std::min<uint32_t>(30, f_0601b7c0(uint32_t(wrap_neg(x)), uint32_t(z)) >> 10 & 0x1F);
  }
  m.write32(record + ChopperRecord::kViewY, request);
  f_0601704c(request);
}

}  // namespace kelvarn::game
