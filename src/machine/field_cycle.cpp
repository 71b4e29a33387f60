#include "machine/devices.h"
#include "machine/machine.h"

namespace kelvarn::orv {

namespace {

// 44,100 samples a second at 60000/1001 fields a second, in 1/60000 samples per field.
constexpr uint64_t kSamplesPerField60000 = 44144100;

bool unmasked(const Machine& m, uint32_t vector) {
  const uint32_t bit = vector - kVectorVblankIn;
  return m.vectors[vector] != 0 && (m.jov_mask >> bit & 1) == 0;
}

}  // namespace

void vblank_out(Machine& m) {
  if (m.vblank_out_done) vblank_in(m);
  if (JovDevice* jov = jov_device(m)) jov->run_factor(JovDevice::kFactorVblankOut);
  if (unmasked(m, kVectorVblankOut)) m.dispatch_call(m.vectors[kVectorVblankOut]);
  if (Kex1Device* kex1 = kex1_device(m)) kex1->frame_change();
  // The KEX2 state of the field about to be shown, which the host composes the picture from.
  if (Device* kex2 = m.device_at(kKex2RegsBase)) {
    m.kex2_regs_disp = kex2->regs;
  } else {
    m.kex2_regs_disp.clear();
  }
  m.kex2_vram_disp = m.kex2_vram;
  m.kex2_cram_disp = m.kex2_cram;
  m.vblank_out_done = true;
}

void vblank_in(Machine& m) {
  if (!m.vblank_out_done) vblank_out(m);
  m.vblank_out_done = false;
  if (JovDevice* jov = jov_device(m)) jov->run_factor(JovDevice::kFactorVblankIn);
  if (unmasked(m, kVectorVblankIn)) m.dispatch_call(m.vectors[kVectorVblankIn]);
  ++m.field;
  advance_cd_play(m.cd);
  m.sound.sound_driver_service();
  m.sample_fraction += kSamplesPerField60000;
  m.sound.sound_field_step(uint32_t(m.sample_fraction / 60000));
  m.sample_fraction %= 60000;
  if (m.per_field_hook) m.per_field_hook(m);
  if (m.field_limit != 0 && m.field >= m.field_limit) throw Machine::StopRun{};
}

}  // namespace kelvarn::orv
