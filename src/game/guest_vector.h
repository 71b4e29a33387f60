#pragma once
// A vector of three s32 in guest memory, read and written whole.
#include <cstdint>

#include "machine/machine.h"

namespace kelvarn::game {

struct Vec3 {
  int32_t x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

inline Vec3 read_vec3(uint32_t at) {
  orv::Machine& m = orv::Machine::instance();
  return {int32_t(m.read32(at)), int32_t(m.read32(at + 4)), int32_t(m.read32(at + 8))};
}

inline void write_vec3(uint32_t at, Vec3 v) {
  orv::Machine& m = orv::Machine::instance();
  m.write32(at, uint32_t(v.x));
  m.write32(at + 4, uint32_t(v.y));
  m.write32(at + 8, uint32_t(v.z));
}

}  // namespace kelvarn::game
