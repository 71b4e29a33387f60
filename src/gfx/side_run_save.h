#pragma once
// What a side run puts back afterwards: both work RAM images, the memory the game shows from (sound
// RAM, KEX1 video RAM, KEX2 video and colour RAM), every device's register image, the port stack
// pointer and the length of the unmapped-access log. The buffers are kept for reuse.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace kelvarn::gfx {

class SideRunSave {
 public:
  void save(const orv::Machine& m);
  // Whether sound or KEX memory differs from the saved copies.
  bool memory_touched(const orv::Machine& m) const;
  void restore(orv::Machine& m) const noexcept;
  // The bytes save copies.
  size_t bytes() const;

 private:
  std::vector<uint8_t> wram_h_, wram_l_, sound_ram_, kex1_vram_, kex2_vram_, kex2_cram_;
  std::vector<std::vector<uint8_t>> device_regs_;
  uint32_t port_stack_pointer_ = 0;
  size_t unmapped_ = 0;
};

}  // namespace kelvarn::gfx
