#include "gfx/side_run_save.h"

#include <array>
#include <utility>

#include "machine/block_copy.h"
#include "machine/written_pages.h"

namespace kelvarn::gfx {

namespace {

// The pairs after both work RAMs: the memory the game shows from.
constexpr size_t kFirstShown = 2;

}  // namespace

template <typename M, typename Save>
auto SideRunSave::image_pairs(M& m, Save& save) {
  return std::array{std::pair{&m.wram_h, &save.wram_h_},       std::pair{&m.wram_l, &save.wram_l_},
                    std::pair{&m.sound_ram, &save.sound_ram_}, std::pair{&m.kex1_vram, &save.kex1_vram_},
                    std::pair{&m.kex2_vram, &save.kex2_vram_}, std::pair{&m.kex2_cram, &save.kex2_cram_}};
}

void SideRunSave::save(const orv::Machine& m) {
  // The copies are kept from the last save, so only what the frames since changed is copied, and
  // only the blocks written since are compared where the system can tell.
  const uint64_t now = orv::next_write_mark();
  const auto copies = image_pairs(m, *this);
  for (size_t i = 0; i < copies.size(); ++i)
    known_[i] = orv::save_written(*copies[i].second, *copies[i].first, known_[i], now);
  device_regs_.resize(m.devices.size());
  for (size_t k = 0; k < m.devices.size(); ++k) device_regs_[k] = m.devices[k]->regs;
  port_stack_pointer_ = m.port_stack_pointer;
  unmapped_ = m.unmapped.size();
}

bool SideRunSave::restore(orv::Machine& m) const noexcept {
  const uint64_t now = orv::next_write_mark();
  const auto copies = image_pairs(m, *this);
  bool touched = false;
  for (size_t i = 0; i < copies.size(); ++i) {
    const bool changed = orv::restore_written(*copies[i].first, *copies[i].second, known_[i], now);
    if (i >= kFirstShown) touched |= changed;
  }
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
