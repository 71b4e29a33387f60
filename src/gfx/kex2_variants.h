#pragma once
// The console-exact KEX2 picture's pipelines specialised for a field's set-up: the registers that say which layers
// are on and how each reads its dots, names, windows and colours (gfx/shaders/kex2_set_up.hlsli), and whether a
// sprite layer is drawn. A set-up's pipeline is made when the set-up is first drawn; the last few are kept.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gfx/shaders/kex2_set_up.hlsli"
#include "rhi/rhi_objects.h"

namespace kelvarn::gfx {

// A set-up's specialization constants: 1 (specialised), the sprite layer's presence and heap index, each set-up
// register.
using Kex2SetUp = std::array<uint32_t, KEX2_SET_UP_CONSTANTS>;
Kex2SetUp kex2_set_up(const uint8_t* regs, bool has_sprite, uint32_t sprite_index);

class Kex2Variants {
 public:
  // Pipelines kept: a picture's uploads wait for the one before, so one let go was drawn long ago.
  static constexpr size_t kKept = 8;
  using Make = std::function<std::shared_ptr<tovrel::rhi::Pipeline>(const Kex2SetUp&)>;

  // The set-up's pipeline: a kept one, else made by `make`, letting go of the least recently drawn when full.
  tovrel::rhi::Pipeline& get(const Kex2SetUp& set_up, const Make& make);
  size_t made() const { return made_; }
  void clear() { kept_.clear(); }

 private:
  struct Kept {
    Kex2SetUp set_up;
    std::shared_ptr<tovrel::rhi::Pipeline> pipeline;
    uint64_t drawn;
  };
  std::vector<Kept> kept_;
  uint64_t clock_ = 0;
  size_t made_ = 0;
};

}  // namespace kelvarn::gfx
