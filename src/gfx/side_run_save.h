#pragma once
// What a side run puts back afterwards: both work RAM images, the memory the game shows from (sound
// RAM, KEX1 video RAM, KEX2 video and colour RAM), every device's register image, the port stack
// pointer and the length of the unmapped-access log. The copies are kept from save to save, and
// both the save and the restore copy only the 4 KB blocks of a memory image that differ: comparing
// costs less than copying, and a frame or a side run writes few of them.
#include <cstddef>
#include <array>
#include <cstdint>
#include <vector>

#include "machine/block_copy.h"
#include "machine/machine.h"

namespace kelvarn::gfx {

class SideRunSave {
 public:
  void save(const orv::Machine& m);
  // Puts the machine back as saved and says whether sound or KEX memory differed from the saved
  // copies.
  bool restore(orv::Machine& m) const noexcept;
  // The bytes save copies.
  size_t bytes() const;

 private:
  // The machine's memory images beside their copies here, both work RAMs first.
  template <typename M, typename Save>
  static auto image_pairs(M& m, Save& save);

  std::vector<uint8_t> wram_h_, wram_l_, sound_ram_, kex1_vram_, kex2_vram_, kex2_cram_;
  std::array<orv::CopyMark, 6> known_{};  // of each copy, in image_pairs' order
  std::vector<std::vector<uint8_t>> device_regs_;
  uint32_t port_stack_pointer_ = 0;
  size_t unmapped_ = 0;
};

}  // namespace kelvarn::gfx
