#include "gfx/side_run_save.h"

#include "machine/block_copy.h"

namespace kelvarn::gfx {
void SideRunSave::save(const orv::Machine& m) {
  // The copies are kept from the last save, so only what the frames since changed is copied.
  orv::copy_changed(wram_h_, m.wram_h);
  orv::copy_changed(wram_l_, m.wram_l);
  orv::copy_changed(sound_ram_, m.sound_ram);
  orv::copy_changed(kex1_vram_, m.kex1_vram);
  orv::copy_changed(kex2_vram_, m.kex2_vram);
  orv::copy_changed(kex2_cram_, m.kex2_cram);
  device_regs_.resize(m.devices.size());
  for (size_t k = 0; k < m.devices.size(); ++k) device_regs_[k] = m.devices[k]->regs;
  port_stack_pointer_ = m.port_stack_pointer;
  unmapped_ = m.unmapped.size();
}

bool SideRunSave::restore(orv::Machine& m) const noexcept {
  orv::copy_changed(m.wram_h, wram_h_);
  orv::copy_changed(m.wram_l, wram_l_);
  bool touched = false;
  for (auto [image, saved] : {std::pair{&m.sound_ram, &sound_ram_}, {&m.kex1_vram, &kex1_vram_},
                              {&m.kex2_vram, &kex2_vram_}, {&m.kex2_cram, &kex2_cram_}})
    touched |= orv::copy_changed(*image, *saved);
  for (size_t k = 0; k < m.devices.size() && k < device_regs_.size(); ++k) m.devices[k]->regs = device_regs_[k];
  m.port_stack_pointer = port_stack_pointer_;
  m.unmapped.resize(unmapped_);
  return touched;
}

size_t SideRunSave::bytes() const {
  size_t n = wram_h_.size() + wram_l_.size() + sound_ram_.size() + kex1_vram_.size() + kex2_vram_.size() +
             kex2_cram_.size();
  for (const auto& regs : device_regs_) n += regs.size();
  return n;
}

}  // namespace kelvarn::gfx
