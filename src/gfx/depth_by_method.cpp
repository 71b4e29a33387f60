#include "gfx/depth_by_method.h"

#include <algorithm>

#include "gfx/host_readers.h"
#include "machine/guest_math.h"

namespace kelvarn::gfx {
namespace {

constexpr uint32_t kQuadMethods = 0x06018EAC, kTriangleMethods = 0x06018EB4;  // by attribute & 0xE
constexpr uint32_t kFarBias = 0x40000;

int32_t pushed_back(int32_t z) { return int32_t(uint32_t(z) + kFarBias); }

}  // namespace

int32_t depth_by_method(bool triangle, uint16_t attribute, const std::array<int32_t, 4>& z) {
  const uint32_t method = read_work16((triangle ? kTriangleMethods : kQuadMethods) + (attribute & 0x0E));
  // A triangle's fourth corner is left out by taking its third twice.
  const int32_t last = triangle ? z[2] : z[3];
  const int32_t nearest = std::min(std::min(z[0], z[1]), std::min(z[2], last));
  const int32_t farthest = std::max(std::max(z[0], z[1]), std::max(z[2], last));
  if (triangle) {
    switch (method) {
      case 12: return nearest;
      case 26: return farthest;
      case 40: return pushed_back(farthest);
      default: {
        // About a third of the wrapping sum: the high word of its product with 0x55555555.
        return orv::dmuls_hi(int32_t(uint32_t(z[0]) + uint32_t(z[1]) + uint32_t(z[2])), 0x55555555);
      }
    }
  }
  switch (method) {
    case 12:
    case 14: return nearest;
    case 38: return farthest;
    case 58: return pushed_back(farthest);
    default: return int32_t((uint32_t(z[0]) + uint32_t(z[1]) + uint32_t(z[2]) + uint32_t(z[3])) >> 2);
  }
}

}  // namespace kelvarn::gfx
