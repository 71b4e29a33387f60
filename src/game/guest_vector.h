#pragma once
// A vector of three s32 in guest memory, read and written whole.
#include <cstdint>

#include "game/guest_span.h"

namespace kelvarn::game {

struct Vec3 {
  int32_t x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

inline Vec3 read_vec3(uint32_t at) {
  const GuestRecord r = near_record(at, 12);
  return {int32_t(r.read32(0)), int32_t(r.read32(4)), int32_t(r.read32(8))};
}

inline void write_vec3(uint32_t at, Vec3 v) {
  const GuestRecord r = near_record(at, 12);
  r.write32(0, uint32_t(v.x));
  r.write32(4, uint32_t(v.y));
  r.write32(8, uint32_t(v.z));
}

}  // namespace kelvarn::game
