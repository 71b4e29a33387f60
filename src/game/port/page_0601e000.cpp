// page_0601e000.cpp: routines at 0x0601e000-0x0601efff.
#include "game/port/page_0601e000.h"

#include <algorithm>

#include "game/call_guest.h"
#include "game/car_record.h"
#include "game/fixed_point.h"
#include "game/frame_words.h"
#include "game/geometry_records.h"
#include "game/half_step.h"
#include "game/port/page_06017000.h"
#include "game/port/page_06019000.h"
#include "game/port/page_0601b000.h"
#include "game/port/page_0601d000.h"
#include "game/port/page_06022000.h"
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

// ----- the ending -----

namespace {

constexpr uint32_t kEndingFrame = 0x060D0118;  // 16.16 key frames of the articulated model
constexpr uint32_t kEndingTimer = 0x060D009C;
constexpr uint32_t kObjectModels = 0x0601EB74;  // u32 by kind
constexpr uint32_t kSoundLevels = 0x06016F3C;
constexpr int32_t kFadeFrame = 92, kTimerFrame = 103;
constexpr uint32_t kTimerEnd = 1800;
constexpr int32_t kQuarterTurn = 0x4000;

int32_t key_frame() { return int16_t(orv::Machine::instance().read32(kEndingFrame) >> 16); }
// An offset of -8.0 to just under 8.0.
uint32_t random_offset() { return (f_0601d6cc() & 0xFFFFF) - 0x80000; }

}  // namespace

void f_0601e6da() {
  if (key_frame() < kFadeFrame) return;
  orv::Machine::instance().write32(kFrameHook, 0x0601E708);
  f_0602253c(0, 255, 12);
  call_guest(kSoundLevels, 0, 0, 48);
}

void f_0601e708() {
  if (key_frame() < kTimerFrame) return;
  orv::Machine& m = orv::Machine::instance();
  m.write32(kEndingTimer, 0);
  m.write32(kFrameHook, 0x0601E726);
}

void f_0601e726() {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t timer = m.read32(kEndingTimer) - 1;
  m.write32(kEndingTimer, timer);
  if (timer >= kTimerEnd) m.write8(kSceneFlags, m.read8(kSceneFlags) | kSceneEnd);
}

uint32_t f_0601e970(uint32_t from, uint32_t to, uint32_t out) {
  orv::Machine& m = orv::Machine::instance();
  const uint32_t dx = m.read32(to) - m.read32(from);
  const uint32_t dy = m.read32(to + 4) - m.read32(from + 4);
  const uint32_t dz = m.read32(to + 8) - m.read32(from + 8);
  m.write32(out, f_0601b7c0(dx, dz) - kQuarterTurn);
  return f_0601b7c0(dz, dy);
}

void f_0601eab2() {
  orv::Machine& m = orv::Machine::instance();
  for (uint32_t o = EndingObject::kBase; o < EndingObject::kBase + EndingObject::kCount * EndingObject::kSize;
       o += EndingObject::kSize) {
    f_0601eade(o);
    const int32_t lift = (int32_t(int16_t(f_0601d6cc())) * 53687) >> 13;
    m.write32(o + EndingObject::kHeight, uint32_t(lift + 0x10000));
  }
}

void f_0601eade(uint32_t object) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(object + EndingObject::kX, m.read32(kPlayerCar1 + CarRecord::kX) + random_offset());
  m.write32(object + EndingObject::kZ, m.read32(kPlayerCar1 + CarRecord::kZ) + random_offset());
  for (uint32_t k = 0; k < 12; k += 4)
    m.write32(object + EndingObject::kSpins + k, uint32_t((uint64_t(f_0601d6cc() & 0x7FFFFFFF) * 103078) >> 32));
  for (uint32_t k = 0; k < 12; k += 4)
    m.write32(object + EndingObject::kAngles + k, uint32_t(orv::dmuls_hi(int32_t(f_0601d6cc()), 429496)));
  const uint32_t kind = f_0601d6cc() & 7;
  m.write32(object + EndingObject::kKind, kind);
  m.write32(object + EndingObject::kModel, m.read32(kObjectModels + 4 * kind));
}

}  // namespace kelvarn::game
