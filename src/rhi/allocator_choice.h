#pragma once
// Which command allocator of the ring a new list records into.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace tovrel::rhi {

// An allocator's value: 0 free, this while a list records into it, else the fence value of its submission.
inline constexpr uint64_t kRecording = ~uint64_t(0);

// The first allocator whose value the fence has reached; one being recorded is never taken, even when a lost
// device's fence reads all ones. None: a new allocator is needed.
std::optional<size_t> chooseAllocator(std::span<const uint64_t> values, uint64_t completed);

}  // namespace tovrel::rhi
