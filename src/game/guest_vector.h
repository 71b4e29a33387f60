#pragma once
// A vector of three s32 in guest memory, read and written whole.
#include <cstdint>

#include "game/guest_span.h"

namespace kelvarn::game {

struct Vec3 {
  int32_t x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

// The vector at an offset of a record already taken: one test of where the record lies.
[[gnu::always_inline]] inline Vec3 read_vec3(const GuestRecord& r, uint32_t offset) {
  if (const uint8_t* h = r.host())
    return {int32_t(orv::load_be32(h + offset)), int32_t(orv::load_be32(h + offset + 4)),
            int32_t(orv::load_be32(h + offset + 8))};
  return {int32_t(r.read32(offset)), int32_t(r.read32(offset + 4)), int32_t(r.read32(offset + 8))};
}

[[gnu::always_inline]] inline void write_vec3(const GuestRecord& r, uint32_t offset, Vec3 v) {
  if (uint8_t* h = r.host()) {
    orv::store_be32(h + offset, uint32_t(v.x));
    orv::store_be32(h + offset + 4, uint32_t(v.y));
    orv::store_be32(h + offset + 8, uint32_t(v.z));
    return;
  }
  r.write32(offset, uint32_t(v.x));
  r.write32(offset + 4, uint32_t(v.y));
  r.write32(offset + 8, uint32_t(v.z));
}

inline Vec3 read_vec3(uint32_t at) { return read_vec3(near_record(at, 12), 0); }
inline void write_vec3(uint32_t at, Vec3 v) { write_vec3(near_record(at, 12), 0, v); }

}  // namespace kelvarn::game
