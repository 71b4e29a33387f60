/*
 * Packs the registers a KEX2 shader depends on into an array of constants, and uses that whole
 * array as the key of a small pipeline cache searched entry by entry.
 */
#include "gfx/kex2_variants.h"

#include <algorithm>

namespace kelvarn::gfx {

Kex2SetUp kex2_set_up(const uint8_t* regs, bool has_sprite, uint32_t sprite_index) {
  Kex2SetUp set_up{};
  set_up[0] = 1;
  set_up[1] = has_sprite ? 1 : 0;
  set_up[2] = sprite_index;
  // Register n as the shader reads it: the big-endian halfword at offset n.
#define KEX2_SET_UP_VALUE(id, n) set_up[id] = uint32_t(regs[n]) << 8 | regs[(n) + 1];
  KEX2_SET_UP_REGISTERS(KEX2_SET_UP_VALUE)
#undef KEX2_SET_UP_VALUE
  return set_up;
}

tovrel::rhi::Pipeline& Kex2Variants::get(const Kex2SetUp& set_up, const Make& make) {
  ++clock_;
  for (Kept& kept : kept_) {
    if (kept.set_up == set_up) {
      kept.drawn = clock_;
      return *kept.pipeline;
    }
  }
  // Made before the eviction, so a `make` that throws leaves the kept pipelines as they were. The
  // reference returned below is held by kept_, and a later miss may drop it.
  std::shared_ptr<tovrel::rhi::Pipeline> pipeline = make(set_up);
  ++made_;
  if (kept_.size() == kKept) {
    kept_.erase(std::min_element(kept_.begin(), kept_.end(),
                                 [](const Kept& a, const Kept& b) { return a.drawn < b.drawn; }));
  }
  kept_.push_back({set_up, std::move(pipeline), clock_});
  return *kept_.back().pipeline;
}

}  // namespace kelvarn::gfx
