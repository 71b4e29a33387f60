#pragma once
// Resource states of command lists: users declare the next use of a resource; the tracker turns it into a state,
// collects the transitions per device buffer and per texture mip, and hands them over in one batch at each flush.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "rhi/rhi_types.h"

namespace tovrel::rhi {

// Abstract resource states; each back end maps them to its own.
using ResourceState = uint32_t;
inline constexpr ResourceState StateCommon = 0;  // also the present state
inline constexpr ResourceState StateVertexConstant = 0x1;
inline constexpr ResourceState StateIndex = 0x2;
inline constexpr ResourceState StateRenderTarget = 0x4;
inline constexpr ResourceState StateStorage = 0x8;
inline constexpr ResourceState StateDepthWrite = 0x10;
inline constexpr ResourceState StateNonPixelRead = 0x40;
inline constexpr ResourceState StatePixelRead = 0x80;
inline constexpr ResourceState StateIndirect = 0x200;
inline constexpr ResourceState StateCopyDest = 0x400;
inline constexpr ResourceState StateCopySource = 0x800;

// The state a use asks for: storage, render target, depth and copy destination alone, else the OR of the reads.
ResourceState stateForUse(Use use);

inline constexpr int32_t kEveryMip = -1;

struct Barrier {
  bool storage = false;            // a storage barrier (resource null: every storage access), else a transition
  const void* resource = nullptr;
  int32_t mip = kEveryMip;
  ResourceState before = 0, after = 0;
};

class StateTracker {
 public:
  using Issue = std::function<void(std::span<const Barrier>)>;
  explicit StateTracker(Issue issue) : issue_(std::move(issue)) {}

  // A buffer in device memory: `state` is the buffer's own.
  void useBuffer(const void* buffer, ResourceState& state, Use use);
  // A texture's states, one per mip; `mip` is kEveryMip or below the count, else a rule error.
  void useTexture(const void* texture, std::span<ResourceState> mips, Use use, int32_t mip);
  void storageBarrier(const void* resource);
  // Issues the pending barriers, when any, in one batch.
  void flush();
  // Forgets pending barriers (a list given up).
  void clear() { pending_.clear(); }

 private:
  void append(const Barrier& barrier);

  Issue issue_;
  std::vector<Barrier> pending_;
};

}  // namespace tovrel::rhi
