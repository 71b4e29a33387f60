#include "gfx/far/visible_sections.h"

#include "gfx/host_readers.h"

namespace kelvarn::gfx {
namespace {

// Per view: the list's signed 16-bit count and its bytes of section (block) numbers.
constexpr uint32_t kVisibleCount[2] = {0x060AA002, 0x060AA022};
constexpr uint32_t kVisibleList[2] = {0x060AA140, 0x060AA1D4};

}  // namespace

std::array<uint8_t, kCourseBlocks> visible_sections(int view) {
  const int v = view & 1;
  std::array<uint8_t, kCourseBlocks> visible{};
  const int32_t count = int16_t(read_work16(kVisibleCount[v]));
  for (int32_t i = 0; i < count && i < int32_t(kCourseBlocks); ++i)
    visible[read_work8(kVisibleList[v] + uint32_t(i)) & 0x7F] = 1;
  return visible;
}

}  // namespace kelvarn::gfx
