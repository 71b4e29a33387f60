/*
 * Picks the lowest-indexed allocator whose value the fence has reached; value 0 qualifies at any
 * `completed`.
 */
#include "rhi/allocator_choice.h"

namespace tovrel::rhi {

std::optional<size_t> chooseAllocator(std::span<const uint64_t> values, uint64_t completed) {
  for (size_t i = 0; i < values.size(); ++i)
    if (values[i] != kRecording && values[i] <= completed) return i;
  return std::nullopt;
}

}  // namespace tovrel::rhi
